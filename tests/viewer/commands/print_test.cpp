// Print topic: the bytes that reach a printer file or the print command for
// a page, with and without page breaks, footer and filter.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "dos/fault.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"
#include "support/small_disk.h"
#include "viewer/commands/print.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// The printer name holds at most 13 characters: the tests print to a name
// in the current directory, the scratch directory while the case runs.
class CwdGuard {
 public:
  explicit CwdGuard(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~CwdGuard() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class Print : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    ASSERT_TRUE(files_.ok());
  }

  // A page titled title with count lines "Line 0", "Line 1", ... then extra.
  void writePage(const std::string& title, int count, const std::vector<std::string>& extra = {},
                 const std::vector<DbwKeyValue>& settings = {}) {
    Page p(title);
    for (int i = 0; i < count; ++i) p.line("Line " + std::to_string(i));
    for (const std::string& e : extra) p.line(e);
    DbwDatabase db;
    db.pages.push_back(p.page);
    db.topics.push_back({dbTopicHome, 0});
    db.settings = settings;
    write(db);
  }

  // F5 on the page (then the answers keys), then F10; what reached OUT.PRN.
  std::string print(int lines, const char* setup = "", const std::vector<int>& answers = {}) {
    CwdGuard cwd(files_.path());
    strCopy(start.prnName, "OUT.PRN");
    strCopy(start.prnSetup, setup);
    start.prnLines = static_cast<std::uint8_t>(lines);
    screen.key(keyF5);
    for (int k : answers) screen.key(k);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    return files_.read("OUT.PRN");
  }

  // text centred in the window's text width as the printout has it.
  std::string centred(const std::string& text) const {
    const std::size_t w = s.winLayout.textWidth;
    const std::size_t before = (w - text.size()) / 2;
    return std::string(before, ' ') + text + std::string(w - text.size() - before, ' ');
  }
  static std::string lines(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += "Line " + std::to_string(i) + "\r\n";
    return out;
  }
  static std::string crlf(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "\r\n";
    return out;
  }

  tsupport::ScratchDir files_{"tprint"};
};

TEST_F(Print, AHundredLinesAtSixtyLinesAPage) {
  writePage("Topic", 100);
  const std::string got = print(60, "\x1B@");
  // Setup and a space, the title block, 56 lines; the break; the
  // continuation title block and the other 44 lines; line ends up to 60.
  const std::string expected = "\x1B@ " + centred("Topic") + "\r\n \r\n" + lines(0, 55) + "\r\n\f" +
                               "Topic (continued...)" + "\r\n \r\n" + lines(56, 99) + crlf(12) +
                               "\r\n\f";
  EXPECT_EQ(got, expected);
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_NE(titleRow().find("Topic"), std::string::npos);
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Print, PageBreaksAndFooter) {
  const struct {
    const char* name;
    int pageLines, prnLines;
    bool footer;
    std::string expected;  // after the setup's space and the title block
  } cases[] = {
      {"no page breaks", 3, 0, false, lines(0, 2)},
      {"exactly L - 4 lines: one printed page", 6, 10, false, lines(0, 5) + "\r\n\f"},
      {"one more: a second page", 7, 10, false,
       lines(0, 5) + "\r\n\f" + "Topic (continued...)\r\n \r\n" + lines(6, 6) + crlf(5) + "\r\n\f"},
      {"footer, no page breaks", 2, 0, true, lines(0, 1) + "\r\n" + "FOOT"},
      {"footer takes two lines of each page", 5, 10, true,
       lines(0, 3) + "\r\n" + "FOOT" + "\r\n\f" + "Topic (continued...)\r\n \r\n" + lines(4, 4) +
           crlf(3) + "\r\n" + "FOOT" + "\r\n\f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(files_.file("OUT.PRN"));
    std::vector<DbwKeyValue> settings;
    if (c.footer) settings.push_back({"(c)", "(c) Maker"});
    writePage("Topic", c.pageLines, {}, settings);
    const std::string got = print(c.prnLines);
    std::string expected = c.expected;
    if (c.footer) {
      const std::string foot = centred("(c) Maker");
      for (std::size_t at; (at = expected.find("FOOT")) != std::string::npos;) expected.replace(at, 4, foot);
    }
    EXPECT_EQ(got, " " + centred("Topic") + "\r\n \r\n" + expected);
    EXPECT_EQ(got.find('\f') == std::string::npos, c.prnLines == 0);
  }
}

TEST_F(Print, TheFilterAndTheCharacters) {
  const struct {
    const char* name;
    bool filter;
    std::string line;
    std::string printed;
  } cases[] = {
      {"filter: box top, tee, bullet", true, "\xDA\xC4\xC4\xBF \xC3 \x07", "/--\\ * o"},
      {"filter: double box, arrows, shade", true, "\xC9\xCD\xBB\xBC\xC8 \x18\x19\x1A\x1B \xB0", "/=\\/\\ ^v>< *"},
      {"no filter: a tab prints as a space", false, "a\tb", "a b"},
      {"no filter: code page 437 as UTF-8", false, "caf\x82 \xC4\xB3", "caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x82"},
      {"no filter: Esc and the right arrow as spaces", false, "x\x1B\x1Ay", "x  y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    std::filesystem::remove(files_.file("OUT.PRN"));
    std::vector<DbwKeyValue> settings;
    if (c.filter) settings.push_back({"FilterBoxChars", "1"});
    writePage("T", 0, {c.line}, settings);
    const std::string got = print(0);
    EXPECT_EQ(got, " " + centred("T") + "\r\n \r\n" + c.printed + "\r\n");
  }
}

TEST_F(Print, ALongTitleIsCutWithDots) {
  const std::string title(100, 'T');
  writePage(title, 1);
  const std::string got = print(0);
  const std::size_t w = s.winLayout.textWidth;
  EXPECT_EQ(got, " " + std::string(w - 3, 'T') + "...\r\n \r\n" + lines(0, 0));
}

TEST_F(Print, EachTopicIsAppendedToTheFile) {
  writePage("Topic", 1);
  files_.write("OUT.PRN", "before\r\n");
  const std::string got = print(0);
  EXPECT_EQ(got, "before\r\n " + centred("Topic") + "\r\n \r\n" + lines(0, 0));
}

// A print file in a folder others share: a link she planted under the
// name (to a file of the victim's, or dangling, to make one of her choosing),
// or in a sticky folder a file of hers made first, gets nothing.
TEST_F(Print, ThePrintFileIsNeverALinkNorAnotherUsersFileInAStickyFolder) {
  const bool root = geteuid() == 0;
  const struct {
    const char* name;
    bool sticky;       // the folder has mode 1777 (sticky, open to all)
    const char* link;  // OUT.PRN is a link to this name in the scratch folder
    int owner;         // OUT.PRN exists with "hers\r\n" and this owner (-1: none)
    bool written;
  } cases[] = {
      {"a link to the victim's file", false, "victim", -1, false},
      {"a dangling link", false, "planted", -1, false},
      {"a link in a sticky folder", true, "victim", -1, false},
      {"another user's file in a sticky folder", true, nullptr, 65534, false},
      {"another user's file in a folder of ours", false, nullptr, 65534, true},
      {"our own file in a sticky folder", true, nullptr, static_cast<int>(geteuid()), true},
      {"no file yet in a sticky folder", true, nullptr, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner >= 0 && c.owner != static_cast<int>(geteuid()) && !root) {
      std::printf("[  SKIPPED ] %s: only the super-user can make another user's file\n", c.name);
      continue;
    }
    fresh();
    std::filesystem::remove_all(files_.file("shared"));
    for (const char* f : {"victim", "planted"}) std::filesystem::remove(files_.file(f));
    files_.write("victim", "precious\n");
    ASSERT_EQ(mkdir(files_.file("shared").c_str(), 0700), 0);
    if (c.sticky) ASSERT_EQ(chmod(files_.file("shared").c_str(), 01777), 0);
    const std::string out = files_.file("shared/OUT.PRN");
    if (c.link) ASSERT_EQ(symlink(files_.file(c.link).c_str(), out.c_str()), 0);
    if (c.owner >= 0) {
      files_.write("shared/OUT.PRN", "hers\r\n");
      ASSERT_EQ(chown(out.c_str(), static_cast<uid_t>(c.owner), static_cast<gid_t>(c.owner)), 0);
    }
    writePage("Topic", 1);
    {
      CwdGuard cwd(files_.file("shared"));
      strCopy(start.prnName, "OUT.PRN");
      start.prnLines = 0;
      screen.key(keyF5);
      screen.key(keyF10);
      EXPECT_EQ(run(dbTopicHome), 0);
    }
    EXPECT_EQ(files_.read("victim"), "precious\n");
    EXPECT_FALSE(std::filesystem::exists(files_.file("planted")));
    std::string expected = c.owner >= 0 ? "hers\r\n" : "";
    if (c.written) expected += " " + centred("Topic") + "\r\n \r\n" + lines(0, 0);
    if (c.link) {
      EXPECT_TRUE(std::filesystem::is_symlink(out));
    } else {
      EXPECT_EQ(files_.read("shared/OUT.PRN"), expected);
    }
    EXPECT_EQ(screen.bells(), c.written ? 0 : 1);
  }
}

// A write that fails (the disk full) takes the topic back out of the print
// file: it ends with the last whole topic, never with a part of one.
TEST_F(Print, AFailedWriteLeavesThePrintFileAsItWas) {
  for (const int skip : {0, 1, 40, 90, 95}) {
    SCOPED_TRACE("the write after " + std::to_string(skip) + " fails");
    fresh();
    files_.write("OUT.PRN", "before\r\n");
    writePage("Topic", 3);
    DosFaultScope faults;
    dosFaultInject(DosOp::Write, ENOSPC, 1, skip);
    // 'c' cancels at the critical-error prompt.
    EXPECT_EQ(print(10, "", {'c'}), "before\r\n");
    // The prompt's beep; a failure before the page's text, the failure's.
    EXPECT_EQ(screen.bells(), skip == 0 ? 2 : 1);
    EXPECT_GT(dosFaultCalls(DosOp::Write), skip);
  }
}

// The same on a real file system that fills up during the topic.
TEST_F(Print, AFullDiskLeavesThePrintFileAsItWas) {
  const std::string disk = files_.file("disk");
  const tsupport::SmallDisk small(disk, "8k");
  if (!small.ok()) GTEST_SKIP() << small.why();
  // Both pages of the file system are taken: 500 bytes are left, enough
  // for the title but not for the ten lines of 130 characters.
  const std::string old(8192 - 500, 'o');
  files_.write("disk/OUT.PRN", old);
  writePage("Topic", 0, std::vector<std::string>(10, std::string(130, 'w')));
  {
    CwdGuard cwd(disk);
    strCopy(start.prnName, "OUT.PRN");
    start.prnLines = 0;
    screen.key(keyF5);
    screen.key('c');  // cancels at the critical-error prompt
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
  }
  const std::string got = files_.read("disk/OUT.PRN");
  EXPECT_EQ(got.size(), old.size());
  EXPECT_TRUE(got == old) << "the old text changed";
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
}

TEST_F(Print, PrintingDisabledByTheDatabaseDoesNothing) {
  // The command itself, as a link or a button of the database issues it
  // (the menu's F5 is disabled then).
  writePage("Topic", 1, {}, {{"DisablePrint", "1"}});
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  CwdGuard cwd(files_.path());
  strCopy(s.view.live.prnName, "OUT.PRN");
  const std::string before = screen.chars();
  EXPECT_EQ(printTopicCommand(s), viewCmdBack);
  EXPECT_FALSE(std::filesystem::exists(files_.file("OUT.PRN")));
  EXPECT_EQ(screen.bells(), 0);
  EXPECT_EQ(screen.chars(), before);
}

// The printer: PRN through the print command found on PATH, here a stand-in
// that keeps what it was given.
TEST_F(Print, PrnGoesToThePrintCommand) {
  writePage("Topic", 2);
  const std::string bin = files_.dir() + "bin";
  std::filesystem::create_directories(bin);
  const std::string lp = bin + "/lp";
  files_.write("bin/lp", "#!/bin/sh\nexec /bin/cat > '" + lp + ".out'\n");
  ASSERT_EQ(chmod(lp.c_str(), 0755), 0);
  tsupport::EnvGuard path("PATH", bin.c_str());
  strCopy(start.prnName, "PRN");
  start.prnLines = 0;
  screen.key(keyF5);
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(files_.read("bin/lp.out"), " " + centred("Topic") + "\r\n \r\n" + lines(0, 1));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Print, APrinterWithoutItsPrintCommandIsNotReady) {
  writePage("Topic", 2);
  tsupport::EnvGuard path("PATH", files_.path().c_str());  // no lp, no lpr
  strCopy(start.prnName, "LPT1");
  screen.key(keyF5);
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_NE(titleRow().find("Topic"), std::string::npos);
}

TEST_F(Print, APrintFileNamedByItsFullPath) {
  writePage("Topic", 2);
  const std::string file = files_.dir() + "sub/dir/print.txt";
  std::filesystem::create_directories(files_.dir() + "sub/dir");
  ASSERT_GT(file.size(), 13u);
  strCopy(start.prnName, file.c_str());
  start.prnLines = 0;
  screen.key(keyF5);
  screen.key(keyF10);
  ASSERT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(files_.read("sub/dir/print.txt"), " " + centred("Topic") + "\r\n \r\n" + lines(0, 1));
  EXPECT_EQ(screen.bells(), 0);
}

TEST(PrintFilter, EveryByteOfTheTable) {
  const struct {
    unsigned char from;
    char to;
  } table[] = {{7, 'o'},    {16, '>'},   {17, '<'},   {24, '^'},   {25, 'v'},  {26, '>'},  {27, '<'},
               {30, '^'},   {31, 'v'},   {179, '|'},  {186, '|'},  {201, '/'}, {188, '/'}, {218, '/'},
               {217, '/'},  {187, '\\'}, {200, '\\'}, {191, '\\'}, {192, '\\'}, {174, '<'}, {175, '>'},
               {196, '-'},  {205, '='},  {254, 'o'},  {249, '.'},  {250, '.'}};
  int other = 0;
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    char want = b < 32 || b >= 128 ? '*' : static_cast<char>(b);
    for (const auto& e : table)
      if (e.from == byte) want = e.to;
    EXPECT_EQ(prnFilterByte(byte, true), static_cast<unsigned char>(want)) << b;
    const bool blank = (b >= 7 && b <= 15) || b == 26 || b == 27;
    EXPECT_EQ(prnFilterByte(byte, false), blank ? ' ' : byte) << b;
    other += want == '*' ? 1 : 0;
  }
  EXPECT_EQ(other, 255 - 95 - 26);  // the controls and high bytes not in the table
  EXPECT_EQ(prnOutputBytes("\x1B(s3B\r\n", prnRaw), "\x1B(s3B\r\n");  // the setup as it is
}

}  // namespace
