// Copy text and View paste file: lines marked with the keyboard land in the
// paste file in page order, as the host's text; the marking is drawn in the
// selection colour between the two triangles.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "support/scratch_dir.h"
#include "viewer/commands/copy.h"
#include "viewer/window/layout.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

std::string vidHex(int attr) {
  char buf[3];
  std::snprintf(buf, sizeof buf, "%02X", attr & 0xFF);
  return buf;
}

class Copy : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    ASSERT_TRUE(files_.ok());
    paste_ = files_.file("PASTE.TXT");
  }

  // A page of `count` lines "Line 0", "Line 1", ... plus the extra lines.
  void writePage(int count, const std::vector<std::string>& extra = {},
                 const std::vector<DbwKeyValue>& settings = {}) {
    Page p("Lines");
    for (int i = 0; i < count; ++i) p.line("Line " + std::to_string(i));
    for (const std::string& e : extra) p.line(e);
    DbwDatabase db;
    db.pages.push_back(p.page);
    db.topics.push_back({dbTopicHome, 0});
    db.settings = settings;
    write(db);
  }

  // Runs the viewer on the page with the keys, then F10; the paste file's
  // text afterwards.
  std::string runKeys(const std::vector<int>& keys) {
    strCopy(s.config.strings.manPasteFile, paste_.c_str());
    for (int k : keys) screen.key(k);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return files_.read("PASTE.TXT");
  }

  tsupport::ScratchDir files_{"tcopy"};
  std::string paste_;
};

TEST_F(Copy, MarkedLinesReachThePasteFile) {
  const std::string long140(140, 'w');
  const struct {
    const char* name;
    std::vector<int> keys;
    std::string expected;
  } cases[] = {
      {"last line first: page order", {keyShiftF5, keyDown, keyDown, keyDown, keyEnter, keyUp, keyUp, keyEnter, keyEnter},
       "Line 1\nLine 2\nLine 3\n"},
      {"one line as first and last", {keyShiftF5, keyEnter, keyEnter, keyEnter}, "Line 0\n"},
      {"two copies append", {keyShiftF5, keyEnter, keyEnter, keyEnter, keyShiftF5, '2', '2', keyEnter, '2', keyEnter, 'y'},
       "Line 0\nLine 2\nLine 3\n"},
      {"keypad End and Home", {keyShiftF5, '1', keyEnter, '7', keyEnter, keyEnter},
       "Line 0\nLine 1\nLine 2\nLine 3\na> b \xE2\x94\x80\n" + std::string(130, 'w') + "\n"},
      {"a long line is cut to 130", {keyShiftF5, keyCtrlEnd, keyEnter, keyEnter, keyEnter}, std::string(130, 'w') + "\n"},
      {"the right-arrow glyph becomes >", {keyShiftF5, keyCtrlEnd, keyUp, keyEnter, keyEnter, keyEnter}, "a> b \xE2\x94\x80\n"},
      {"Esc in the box writes nothing", {keyShiftF5, keyEnter, keyEnter, keyEsc}, ""},
      {"Esc at the last line writes nothing", {keyShiftF5, keyEnter, keyEsc}, ""},
      {"Backspace at the first line writes nothing", {keyShiftF5, keyBackspace}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(paste_);
    writePage(4, {"a\x1A b \xC4", long140});
    EXPECT_EQ(runKeys(c.keys), c.expected);
    EXPECT_NE(titleRow().find("Lines"), std::string::npos) << titleRow();
    EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
    EXPECT_EQ(screen.bells(), 0);
  }
}

TEST_F(Copy, TheMarkedLinesAlsoGoToTheTerminalsClipboardUnlessTurnedOff) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on ? "on" : "off");
    fresh();
    writePage(3);
    s.config.strings.pasteClipboard = on;
    runKeys({keyShiftF5, keyDown, keyEnter, keyDown, keyEnter, keyEnter});
    EXPECT_EQ(headlessClipboard(s.pc), on ? "Line 1\nLine 2\n" : "");
  }
}

TEST_F(Copy, MovingPastTheWindowScrollsThePage) {
  // 40 lines in a window that shows fewer: Down at the last row scrolls.
  writePage(40);
  const std::string got = runKeys({keyShiftF5, keyCtrlEnd, keyDown, keyDown, keyEnter, keyEnter, keyEnter});
  ASSERT_GT(s.winLayout.visibleLines, 0);
  EXPECT_EQ(got, "Line " + std::to_string(s.winLayout.visibleLines + 1) + "\n");
}

TEST_F(Copy, AMouseDragMarksTheBlock) {
  // A press on a line picks the first line; dragging with the button held
  // moves the last line with the pointer; the release picks it.
  writePage(6);
  start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
  const int top = 2;  // the text area's first row: below the menu bar and the frame
  screen.key(keyShiftF5);
  screen.pause(1);  // the hand goes to the mouse after the key
  screen.mouse(10, top + 1, 1);
  screen.mouse(10, top + 2, 1);
  screen.mouse(10, top + 3, 1);
  screen.mouse(10, top + 3, 0);
  screen.key(keyEnter);
  EXPECT_EQ(runKeys({}), "Line 1\nLine 2\nLine 3\n");
  EXPECT_EQ(s.winLayout.textTop, top);
}

TEST_F(Copy, ThePointerMovesTheFirstLine) {
  const int top = 2;  // the text area's first row
  const struct {
    const char* name;
    std::vector<int> rows;  // the pointer's rows after the key, one move each
    std::string expected;
  } cases[] = {
      {"resting below the text is no move", {}, "Line 0\n"},
      {"onto a line", {top + 3}, "Line 3\n"},
      {"onto a line and back up", {top + 3, top + 1}, "Line 1\n"},
      // The move below is Down (line 4); the pass after it, the pointer still
      // there, Down again (line 5); then the waiting Enter ends it.
      {"onto a line, then below the text: Down while it stays", {top + 3, 24}, "Line 5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(paste_);
    writePage(40);
    start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
    screen.mouse(10, 24, 0);  // the pointer rests on the button bar
    screen.key(keyShiftF5);
    screen.pause(1);
    for (int r : c.rows) {
      screen.mouse(10, r, 0);
      screen.pause(1);
    }
    // The first line by Enter, then the same line as the last.
    screen.pause(20);
    screen.key(keyEnter);
    screen.key(keyEnter);
    screen.key(keyEnter);
    EXPECT_EQ(runKeys({}), c.expected);
  }
}

TEST_F(Copy, CopyingDisabledByTheDatabaseOnlyBeeps) {
  // The command itself, as a link or a button of the database issues it
  // (the menu's Shift+F5 is disabled then).
  writePage(3, {}, {{"DisableCopy", "1"}});
  EXPECT_EQ(runKeys({}), "");
  sndSetBeepDisable(s.ui, 1);  // the plain beep sounds even so
  const std::string before = screen.chars();
  EXPECT_EQ(copyTextCommand(s), viewCmdBack);
  EXPECT_FALSE(std::filesystem::exists(paste_));
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.chars(), before);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(Copy, APasteFileThatCannotBeWrittenShowsTheError) {
  writePage(3);
  paste_ = files_.file("no-such-dir/PASTE.TXT");
  runKeys({keyShiftF5, keyEnter, keyEnter, keyEnter, 'x'});
  EXPECT_EQ(screen.bells(), 2);  // the error beep, then the box's
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);  // 'x' closed the box
  EXPECT_FALSE(screenHas("Unable to save"));
}

TEST_F(Copy, AMarkedLineIsDrawnBetweenTheTrianglesInTheSelectionColour) {
  writePage(5);
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  pageLayout(s);
  const WinLayout& lay = s.winLayout;
  const int row = lay.textTop + 2;
  const int left = lay.textLeft, right = lay.textLeft + lay.textWidth - 1;
  copyPaintLine(s, 2, true);
  const std::string sel = vidHex(winColor(s.ui, clrSelect));
  EXPECT_EQ(screen.row(row, left, left + 7), "►ine 2  ");
  EXPECT_EQ(screen.row(row, right, right), "◄");
  std::string attrs;
  for (int i = 0; i < lay.textWidth; ++i) attrs += sel;
  EXPECT_EQ(screen.attrRow(row, left, right), attrs);
  copyPaintLine(s, 2, false);
  EXPECT_EQ(screen.row(row, left, left + 7), "Line 2  ");
  EXPECT_EQ(screen.attrRow(row, left, left), vidHex(winColor(s.ui, clrText)));
  const std::string before = screen.chars();
  copyPaintLine(s, lay.visibleLines + 3, true);  // not in the window: nothing drawn
  EXPECT_EQ(screen.chars(), before);
}

TEST_F(Copy, ViewPasteFileShowsItAsATextPage) {
  writePage(3);
  strCopy(s.config.strings.manPasteFile, paste_.c_str());
  ASSERT_EQ(init(), 0);
  EXPECT_EQ(viewPasteCommand(s), dbTopicNotFound);  // not there yet
  files_.write("PASTE.TXT", "Copied line\n\xE2\x94\x80 box\n");
  EXPECT_EQ(viewPasteCommand(s), viewCmdTextFile);
  EXPECT_EQ(s.features.current.kind, fileKindText);
  EXPECT_STREQ(s.features.current.name, "PASTE.TXT (text)");
  files_.write("PASTE.TXT", std::string("bin\0ary", 7));
  EXPECT_EQ(viewPasteCommand(s), dbTopicNotFound);  // not a text file
}

}  // namespace
