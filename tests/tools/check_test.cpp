// --check reports problems without writing anything; the tool's exit status
// and messages as a user sees them. Also the compile's own failure paths.
#include <gtest/gtest.h>

#include "picture.h"
#include "tb_testutil.h"

namespace {

struct CheckCase {
  const char* what;
  std::string source;
  // The marker "warning-" inside a report stands for a warning. ReportsAndFails cuts it out and
  // puts "warning: " in front of the path.
  const char* report;  // "file:line:column: ..." with FILE for the source path
};

// Each line holds 100 letters and digits from a fixed seed, so every run gets the same text, and a
// longer page begins with the whole of a shorter one. No character can be taken for markup.
std::string bigPage(int lines) {
  std::string s = "@name Big\n@topic -8 a\n@page a\n";
  std::uint32_t x = 12345;
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < 100; ++i) {
      // The multiplication wraps modulo 2^32 by the rules of unsigned arithmetic. The pick below
      // uses the bits from 16 up, because the low bits of such a generator repeat after short
      // periods.
      x = x * 1103515245u + 12345u;
      s += "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"[(x >> 16) % 62];
    }
    s += '\n';
  }
  return s;
}

std::string ninePlus(int pictures) {
  std::string s = "@name P\n@page a\n@topic -8\n@flags picture\n";
  for (int i = 0; i < pictures; ++i) s += "@picture dot.png CC\n";
  return s;
}

const std::string kHead = "@name Check\n@topic -8 home\n@page home\n";

// Lines and columns in the reports count from 1, but the numbers given to @link and @highlight
// count from 0. On "short", five characters long, a link at column 3 of length 5 would end at 8.
std::vector<CheckCase> checkCases() {
  return {
      {"link to a missing page", kHead + "go {there|elsewhere}\n",
       "FILE:4:11: link to a missing page 'elsewhere'"},
      {"link to a page number that does not exist", kHead + "go {there|7}\n",
       "FILE:4:11: warning-link to page number 7, which does not exist"},
      {"link crossing the end of its line", kHead + "short\n@link 0 3 5 home\n",
       "FILE:5:1: warning-link crosses the end of its line"},
      {"highlight crossing the end of its line", kHead + "short\n@highlight 0 4 2 3\n",
       "FILE:5:1: warning-highlight crosses the end of its line"},
      {"line longer than 132 characters", kHead + "x\n" + std::string(133, 'y') + "\n",
       "FILE:5:133: warning-line of 133 characters"},
      {"more than 9 pictures on a page", ninePlus(10), "FILE:14:10: page 'a' has 10 pictures"},
      {"no home page", "@name N\n@page a\ntext\n", "FILE: warning-no home page"},
      {"heap need over 65,500", bigPage(640), "FILE:3:7: the heap need of"},
      {"link on a line the page does not have", kHead + "one\n@link 4 0 1 home\n",
       "FILE:5:1: link on line 4 of page 'home', which has 1 lines"},
      // Findings about the whole database name the file even when it has
      // no page.
      {"no page at all", "@name N\n", "FILE: warning-no home page"},
      {"an empty source", "", "FILE: warning-the database has no @name"},
  };
}

// The parameter is an index into checkCases().
class Check : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Check, ReportsAndFails) {
  // The row is copied because the vector is a temporary that dies at the end of this statement; a
  // reference to the element would dangle.
  const CheckCase c = checkCases()[GetParam()];
  tbtest::TempDir dir;
  std::string why;
  // ninePlus names dot.png without a directory, so a picture of one pixel is put beside the
  // source. A missing picture file would otherwise be a problem of its own.
  tb::Pixels dot{1, 1, 1, {1}};
  ASSERT_TRUE(tb::pngWrite(dir.path("dot.png"), dot, why)) << why;
  std::string path = dir.write("src.tbs", c.source);
  tbtest::Run r = tbtest::runTool({"--check", path}, dir);
  // Under --check a warning alone is enough for status 1, as the row without a home page shows.
  EXPECT_EQ(r.status, 1) << c.what << "\n" << r.err;
  std::string expected = c.report;
  expected.replace(expected.find("FILE"), 4, path);
  // The search comes after the path is filled in, since that moves the marker. "FILE:4:11:
  // warning-link" becomes "warning: <path>:4:11: link"; the 8 is the length of the marker.
  if (std::size_t w = expected.find("warning-"); w != std::string::npos) {
    // Warnings carry their word in front of the place.
    expected = "warning: " + expected.substr(0, w) + expected.substr(w + 8);
  }
  // A search rather than a comparison, so a source may have further findings, and a row may give
  // just the start of a message, as the heap need row does.
  EXPECT_NE(r.err.find(expected), std::string::npos) << c.what << "\nwanted: " << expected << "\ngot: " << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(std::filesystem::exists(dir.path("src.tmb")));
}

// The upper bound is exclusive: indices 0 to 10 cover the eleven rows. A row added to the table
// runs only if this bound grows with it.
INSTANTIATE_TEST_SUITE_P(Table, Check, ::testing::Range<std::size_t>(0, 11));

TEST(CheckTool, CleanSourcePasses) {
  tbtest::TempDir dir;
  std::string path = dir.write("ok.tbs", kHead + "fine {self|home}\n");
  tbtest::Run r = tbtest::runTool({"--check", path}, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("no problems found"), std::string::npos) << r.out;
}

TEST(CheckTool, BundledManualPasses) {
  tbtest::TempDir dir;
  std::vector<std::string> args = {"--check"};
  for (const char* f : {"tambo.tbs", "viewing.tbs", "starting.tbs", "writing.tbs", "glossary.tbs"})
    args.push_back(std::string(TAMBO_MANUAL_DIR) + "/" + f);
  tbtest::Run r = tbtest::runTool(args, dir);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A failed compile names the place, exits with 1 and leaves no file, not
// even one that was there before.
TEST(CompileTool, FailureLeavesNoOutput) {
  tbtest::TempDir dir;
  // The three bytes are the UTF-8 form of U+20AC. Four characters precede it on the fourth line,
  // hence the place 4:5.
  std::string src = dir.write("bad.tbs", "@name B\n@page a\nok\nbad \xE2\x82\xAC sign\n");
  std::string out = dir.write("bad.tmb", "an older file");
  tbtest::Run r = tbtest::runTool({src, "-o", out}, dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, src + ":4:5: character U+20AC has no code page 437 form\n");
  EXPECT_FALSE(std::filesystem::exists(out));
  // A leftover whose name continues after the ending, such as "bad.tmb.1", is found here; the
  // check above sees only the exact output name.
  for (const auto& e : std::filesystem::directory_iterator(dir.path("")))
    EXPECT_EQ(e.path().string().find(".tmb."), std::string::npos) << "temporary left: " << e.path();
}

TEST(CompileTool, CompressionIsTheDefault) {
  tbtest::TempDir dir;
  std::string text = kHead;
  // Lines that differ only in their number leave much to compress, so the size comparison at the
  // end has a clear margin.
  for (int i = 0; i < 200; ++i) text += "the same words over and over again, line " + std::to_string(i) + "\n";
  std::string src = dir.write("s.tbs", text);
  ASSERT_EQ(tbtest::runTool({src, "-o", dir.path("c.tmb")}, dir).status, 0);
  ASSERT_EQ(tbtest::runTool({"--no-compress", src, "-o", dir.path("p.tmb")}, dir).status, 0);
  tbtest::Run ci = tbtest::runTool({"--info", dir.path("c.tmb")}, dir);
  EXPECT_NE(ci.out.find("Compressed:  yes"), std::string::npos) << ci.out;
  tbtest::Run pi = tbtest::runTool({"--info", dir.path("p.tmb")}, dir);
  EXPECT_NE(pi.out.find("Compressed:  no"), std::string::npos) << pi.out;
  EXPECT_LT(std::filesystem::file_size(dir.path("c.tmb")), std::filesystem::file_size(dir.path("p.tmb")));
}

TEST(CompileTool, UsageAndConventions) {
  tbtest::TempDir dir;
  tbtest::Run help = tbtest::runTool({"--help"}, dir);
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 can match only at the very start, so this tests for a prefix.
  EXPECT_EQ(help.out.rfind("Usage: tambo-build", 0), 0u) << help.out;
  tbtest::Run version = tbtest::runTool({"--version"}, dir);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tambo-build ", 0), 0u);
  tbtest::Run bad = tbtest::runTool({"--frobnicate"}, dir);
  // Status 2 means a wrong command line; status 1 means that the input itself failed.
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown option '--frobnicate'"), std::string::npos);
  // x.tbs does not exist, yet the status is 2 and not 1: the missing output name is a usage error.
  tbtest::Run noOut = tbtest::runTool({"x.tbs"}, dir);
  EXPECT_EQ(noOut.status, 2);
  tbtest::Run notDb = tbtest::runTool({"--info", dir.write("x.txt", "hello\r\n")}, dir);
  EXPECT_EQ(notDb.status, 1);
  EXPECT_NE(notDb.err.find("not a hypertext database"), std::string::npos) << notDb.err;
}

// --info on the bundled manual shows what its source says.
TEST(InfoTool, BundledManual) {
  tbtest::TempDir dir;
  tbtest::Run r = tbtest::runTool({"--info", TAMBO_MANUAL_FILE}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* want : {"Name:        TAMBO User's Guide\n", "Compressed:  yes\n",
                           "      -8 -> page 0  TAMBO User's Guide - Contents\n",
                           "      -7 -> page 1  Index\n", "     -11 -> page 2  Using this Viewer\n",
                           "     -10 -> page 4  TAMBO User's Guide\n", "announcement,picture",
                           "popup"})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
}

// File names in the reports of --info and --decompile show their control
// characters, never send them.
TEST(InfoTool, FileNamesShowTheirControlCharacters) {
  tbtest::TempDir dir;
  std::string src = dir.write("one.tbs", kHead + "first page\n");
  // ESC ] 0 ; text BEL is the sequence that sets a terminal's title. The reports must show ESC as
  // the four characters \033 and BEL as \007.
  const std::string db = dir.path("x\x1b]0;PWNED\a.tmb");
  ASSERT_EQ(tbtest::runTool({src, "-o", db}, dir).status, 0);
  tbtest::Run info = tbtest::runTool({"--info", db}, dir);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("x\\033]0;PWNED\\007.tmb"), std::string::npos) << info.out;
  tbtest::Run dec = tbtest::runTool({"--decompile", db}, dir);
  EXPECT_EQ(dec.status, 0) << dec.err;
  EXPECT_NE(dec.out.find("x\\033]0;PWNED\\007.tmb"), std::string::npos) << dec.out;
  // This file is never created, so the name passes through the error messages. ESC [2J would clear
  // a terminal's screen.
  const std::string missing = dir.path("gone\x1b[2J.tmb");
  for (const char* mode : {"--info", "--decompile"}) {
    tbtest::Run r = tbtest::runTool({mode, missing}, dir);
    EXPECT_EQ(r.status, 1) << mode;
    EXPECT_NE(r.err.find("gone\\033[2J.tmb"), std::string::npos) << mode << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << mode;
  }
  for (const tbtest::Run* r : {&info, &dec}) {
    EXPECT_EQ(r->out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r->err.find('\x1b'), std::string::npos);
  }
}

// --info on a database one of whose pages cannot be loaded reports that page
// and fails.
TEST(InfoTool, PageThatCannotBeLoadedFails) {
  tbtest::TempDir dir;
  std::string src = dir.write("two.tbs", kHead + "first page\n@page second\nsecond page\n");
  // Without compression the bytes of the page's record can be found and overwritten in place.
  ASSERT_EQ(tbtest::runTool({"--no-compress", src, "-o", dir.path("two.tmb")}, dir).status, 0);
  tbtest::Bytes f = tbtest::readBytes(dir.path("two.tmb"));
  // Reads a 16-bit number, low byte first. at() throws past the end, so a layout that does not fit
  // ends the test instead of reading stray memory.
  auto get16 = [&](std::size_t at) { return static_cast<std::size_t>(f.at(at) | (f.at(at + 1) << 8)); };
  // The page table (header chunk FD) gives the second page's record.
  std::size_t fd = 6;
  while (f.at(fd + 1) != 'D') fd += 4 + get16(fd + 2);
  // The loop steps over each chunk by its 4-byte head plus the size stored at offset 2. The
  // record's file offset is two 16-bit halves, low half first: 0x1234 and 0x0001 give 0x11234.
  const std::size_t second = get16(fd + 10) | (get16(fd + 12) << 16);
  // Overwrites bytes 2 to 9 of the record and stops at the end of the file if that comes first.
  for (std::size_t i = second + 2; i < second + 10 && i < f.size(); ++i) f[i] = 0xFF;
  const std::string bad = dir.writeBytes("bad.tmb", f);
  tbtest::Run r = tbtest::runTool({"--info", bad}, dir);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Pages are numbered from 0, so the second page is listed as 1.
  EXPECT_NE(r.out.find("    1  cannot be loaded"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("cannot be loaded"), std::string::npos) << r.err;
}

}  // namespace

// The format takes a heap need up to 65,500 bytes; the viewer opens only
// what fits its 65,280-byte kernel block. A database between the two is
// written, with a warning that the viewer will refuse it; one within the
// block gets no warning.
TEST(CompileTool, WarnsOfAHeapNeedAboveTheViewersKernelBlock) {
  tbtest::TempDir dir;
  // Takes the figure from the output of --check, or 0 if none is printed. The 10 skips "heap need
  // ", and stoul stops at the first character that is not a digit.
  auto heapNeed = [&](const std::string& path) {
    tbtest::Run r = tbtest::runTool({"--check", path}, dir);
    std::size_t at = r.out.find("heap need ");
    return at == std::string::npos ? 0UL : std::stoul(r.out.substr(at + 10));
  };
  std::string between, within;
  // The exact need is not known beforehand, so the page grows one line at a time until it falls
  // between 65,281 and 65,500. within is overwritten on the way and ends as the last page that
  // fitted.
  for (int lines = 600; lines < 660 && between.empty(); ++lines) {
    std::string path = dir.write("big" + std::to_string(lines) + ".tbs", bigPage(lines));
    unsigned long need = heapNeed(path);
    if (need > 65280 && need <= 65500) between = path;
    else if (need > 0 && need <= 65280) within = path;
  }
  ASSERT_FALSE(between.empty()) << "no page size gave a heap need between 65,280 and 65,500";
  ASSERT_FALSE(within.empty());
  tbtest::Run big = tbtest::runTool({between, "-o", dir.path("between.tmb")}, dir);
  EXPECT_EQ(big.status, 0) << big.err;
  EXPECT_TRUE(std::filesystem::exists(dir.path("between.tmb")));
  EXPECT_NE(big.err.find("warning: "), std::string::npos) << big.err;
  EXPECT_NE(big.err.find("kernel block holds 65280"), std::string::npos) << big.err;
  tbtest::Run small = tbtest::runTool({within, "-o", dir.path("within.tmb")}, dir);
  EXPECT_EQ(small.status, 0) << small.err;
  EXPECT_EQ(small.err, "");
}
