// The reports of installing and removing.
#include <gtest/gtest.h>

#include <string>

#include "resident/res_report.h"

namespace {

TEST(ResReport, WhatEachSwapKindKeepsAndWhere) {
  const struct {
    int kind;
    long kept, stored;
    const char* swapFile;
    const char* lines;  // the lines after the box, up to the manual's
  } cases[] = {
      {0, 3012, 900, "", "Using 3012K memory, 0K other swapping storage.\n"},
      // The disk kind keeps the start-up state in its file: its real size.
      {'D', 2100, 5, "/run/user/7/tambo/{tb}swap.tsr",
       "Using 2100K memory, 5K disk swapping storage.\n"
       "Swap file: /run/user/7/tambo/{tb}swap.tsr\n"},
      // There is no expanded or extended memory: what the kinds keep instead.
      {'E', 2100, 1480, "",
       "Using 2100K memory; each terminal session's viewer goes on in a process of its own.\n"},
      {'X', 7, 0, "",
       "Using 7K memory; each pop-up starts a process afresh from the state at installation.\n"},
  };
  for (const auto& c : cases) {
    ResFigures f;
    f.swapKind = c.kind;
    f.keptK = c.kept;
    f.foregroundK = c.stored;
    f.swapFile = c.swapFile;
    const std::string text = resInstallReport(f, "/docs/guide.tmb", "<Alt>+<H>", "<Ctrl>+<L>", "tambo", true);
    const std::size_t from = text.find("┘\n");
    ASSERT_NE(from, std::string::npos) << text;
    const std::size_t to = text.find("Initial hypertext manual:");
    EXPECT_EQ(text.substr(from + 4, to - from - 4), c.lines) << text;
    EXPECT_EQ(text.find("EMS"), std::string::npos) << text;
    EXPECT_EQ(text.find("XMS"), std::string::npos) << text;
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
