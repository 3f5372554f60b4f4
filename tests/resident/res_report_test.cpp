// The reports of installing and removing.
#include <gtest/gtest.h>

#include <string>

#include "resident/res_report.h"

namespace {

// Fixes the exact texts reported when the resident copy is installed, removed or found already
// present. Each test hands figures, key names and a program name to a report function and compares
// the returned string, so nothing is installed or printed here. The box and the line below it are
// checked in UTF-8 and, for the top edge, in ASCII.
TEST(ResReport, TheFiguresLineOfEachSwapKind) {
  const struct {
    int kind;
    long kept, foreground;
    const char* line;
  } cases[] = {
      {0, 3012, 900, "Using 3012K memory, 0K other swapping storage."},
      {'D', 2100, 1480, "Using 2100K memory, 1480K disk swapping storage."},
      {'E', 2100, 1480, "Using 2100K memory, 1480K EMS swapping storage."},
      {'X', 7, 0, "Using 7K memory, 0K XMS swapping storage."},
  };
  for (const auto& c : cases) {
    ResFigures f;
    f.swapKind = c.kind;
    f.keptK = c.kept;
    f.foregroundK = c.foreground;
    const std::string text = resInstallReport(f, "/docs/guide.tmb", "<Alt>+<H>", "<Ctrl>+<L>", "tambo", true);
    // The line ends on both sides make this a match of the whole line. With kind 0 the foreground
    // figure is ignored: 900 goes in and 0K comes out.
    EXPECT_NE(text.find(std::string("\n") + c.line + "\n"), std::string::npos) << text;
  }
}

TEST(ResReport, TheWholeReport) {
  ResFigures f;
  f.keptK = 64;
  const std::string rule = "─────────────────────────────────────────────";
  EXPECT_EQ(resInstallReport(f, "/docs/guide.tmb", "<Alt>+<H>", "(not used)", "tambo", true),
            "┌" + rule + "┐\n" +
            "│ RAM-resident hypertext viewer is now active.│\n"
            "└" + rule + "┘\n" +
            "Using 64K memory, 0K other swapping storage.\n"
            "Initial hypertext manual: /docs/guide.tmb\n"
            "\n"
            "Use <Alt>+<H> or (not used) to pop up.\n"
            "Use tambo /U to remove from memory.\n");
  // Without UTF-8 the box is drawn in ASCII.
  const std::string ascii = resInstallReport(f, "/g", "<F1>", "<F2>", "tambo", false);
  // 45 dashes span the message between the side bars, its leading space included.
  EXPECT_EQ(ascii.substr(0, ascii.find('\n')), "+" + std::string(45, '-') + "+");
}

TEST(ResReport, RemovalAndAlreadyInstalled) {
  EXPECT_EQ(resRemovedText("tambo"), "tambo removed from memory.\n");
  EXPECT_EQ(resAlreadyText("tb", "<Alt>+<F10>", "<Ctrl>+<L>"),
            "tb already installed.  Use <Alt>+<F10> or <Ctrl>+<L> to pop up.\n\n");
}

}  // namespace
