// Copy text and View paste file: lines marked with the keyboard land in the
// paste file in page order, as the host's text; the marking is drawn in the
// selection colour between the two triangles.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "dos/fault.h"
#include "support/scratch_dir.h"
#include "support/small_disk.h"
#include "viewer/commands/copy.h"
#include "viewer/window/layout.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// A file's content by its full name ("" when it cannot be read).
std::string readPath(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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

// In a folder others share, the name may be a link she planted (to a file
// of the victim's, or dangling, to make a file of her choosing), or in a
// sticky folder a file of hers made first: nothing is written through it.
TEST_F(Copy, ThePasteFileIsNeverALinkNorAnotherUsersFileInAStickyFolder) {
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    const char* folder;  // made with mode 1777 (sticky, open to all)
    const char* link;    // PASTE.TXT is a link to this name in the scratch folder
    int owner;           // PASTE.TXT exists with "hers\n" and this owner (-1: none)
    bool written;
  } cases[] = {
      {"a link to the victim's file", "", "victim", -1, false},
      {"a dangling link", "", "planted", -1, false},
      {"a link in a sticky folder", "shared", "victim", -1, false},
      {"another user's file in a sticky folder", "shared", nullptr, 65534, false},
      {"another user's file in a folder of ours", "", nullptr, 65534, true},
      {"our own file in a sticky folder", "shared", nullptr, static_cast<int>(geteuid()), true},
      {"no file yet in a sticky folder", "shared", nullptr, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner >= 0 && c.owner != static_cast<int>(geteuid()) && !root) {
      std::printf("[  SKIPPED ] %s: only the super-user can make another user's file\n", c.name);
      continue;
    }
    fresh();
    std::filesystem::remove_all(files_.file("shared"));
    for (const char* f : {"PASTE.TXT", "victim", "planted"}) std::filesystem::remove(files_.file(f));
    files_.write("victim", "precious\n");
    std::string folder = files_.path();
    if (c.folder[0] != '\0') {
      folder = files_.file(c.folder);
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    }
    paste_ = folder + "/PASTE.TXT";
    if (c.link) ASSERT_EQ(symlink(files_.file(c.link).c_str(), paste_.c_str()), 0);
    if (c.owner >= 0) {
      files_.write(std::string(c.folder[0] ? c.folder : ".") + "/PASTE.TXT", "hers\n");
      ASSERT_EQ(chown(paste_.c_str(), static_cast<uid_t>(c.owner), static_cast<gid_t>(c.owner)), 0);
    }
    writePage(3);
    std::vector<int> keys{keyShiftF5, keyEnter, keyEnter, keyEnter};
    if (!c.written) keys.push_back('x');  // closes the error box
    runKeys(keys);
    EXPECT_EQ(files_.read("victim"), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(files_.file("planted")));
    std::string expected = c.owner >= 0 ? "hers\n" : "";
    if (c.written) expected += "Line 0\n";
    if (c.link) {
      EXPECT_TRUE(std::filesystem::is_symlink(paste_));
    } else {
      EXPECT_EQ(readPath(paste_), expected);
    }
    // Refused: the error beep, then the box's.
    EXPECT_EQ(screen.bells(), c.written ? 0 : 2);
  }
}

// A write that fails part of the way (the disk full) takes the block back
// out: the file ends with the last whole block, never a part of one.
TEST_F(Copy, AFailedWriteLeavesThePasteFileAsItWas) {
  for (int skip = 0; skip < 3; ++skip) {
    SCOPED_TRACE("write " + std::to_string(skip + 1) + " of 3 fails");
    fresh();
    files_.write("PASTE.TXT", "old block\n");
    writePage(3);
    DosFaultScope faults;
    dosFaultInject(DosOp::Write, ENOSPC, 1, skip);
    // 'c' cancels at the critical-error prompt, 'x' closes the error box.
    const std::string got = runKeys({keyShiftF5, keyEnter, keyDown, keyDown, keyEnter, keyEnter, 'c', 'x'});
    EXPECT_EQ(got, "old block\n");
    EXPECT_EQ(screen.bells(), 2);  // the prompt's beep, then the box's
  }
}

// The same on a real file system that fills up during the block.
TEST_F(Copy, AFullDiskLeavesThePasteFileAsItWas) {
  const std::string disk = files_.file("disk");
  const tsupport::SmallDisk small(disk, "8k");
  if (!small.ok()) GTEST_SKIP() << small.why();
  // Both pages of the file system are taken: 500 bytes are left, and the
  // block of lines of 130 characters does not fit in them.
  const std::string old(8192 - 500, 'o');
  files_.write("disk/PASTE.TXT", old);
  paste_ = disk + "/PASTE.TXT";
  writePage(0, std::vector<std::string>(40, std::string(130, 'w')));
  strCopy(s.config.strings.manPasteFile, paste_.c_str());
  for (int k : std::vector<int>{keyShiftF5, keyEnter, keyCtrlEnd, keyEnter, keyEnter, 'c', 'x', keyF10})
    screen.key(k);
  EXPECT_EQ(run(dbTopicHome), 0);
  const std::string got = readPath(paste_);
  EXPECT_EQ(got.size(), old.size());
  EXPECT_TRUE(got == old) << "the old text changed";
  EXPECT_EQ(screen.bells(), 2);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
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
