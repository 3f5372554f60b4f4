// Sources compiled and read back through the kernel: every directive ends
// up where the viewer looks for it, compressed or not.
#include <gtest/gtest.h>

#include "cp437.h"
#include "picture.h"
#include "tb_testutil.h"

namespace {

using tbtest::fileValue;
using tbtest::line;
using tbtest::pageValue;

const char kSource[] =
    "@# A small manual that uses most directives.\n"
    "@name Sample Manual\n"
    "@set ShortName=Sample\n"
    "@set Colors=1f,1e,7f\n"
    "@set DisableBeep=1\n"
    "@set (c)=(c) the authors\n"
    "@button -8 F2 F2:C&ontents\n"
    "@button help '+'  &+>> \n"
    "@menu &Manual\n"
    "@item help 'h' &Help page\n"
    "@separator\n"
    "@item -2 F10 E&xit\n"
    "@about First About line \xE2\x80\xA2 caf\xC3\xA9\n"
    "@about Second\n"
    "@topic -13 help\n"
    "\n"
    "@page home\n"
    "@topic -8\n"
    "@title Home \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n"
    "@flags columns\n"
    "Hello {world|help} and {2:bright} text.\n"
    "{{braces}} and {5:kind five|-4} @ end\n"
    "@@at the start\n"
    "\n"
    "   indented\n"
    "\n"
    "\n"
    "@page help\n"
    "@topic -11\n"
    "@title Help\n"
    "@flags popup 0x100\n"
    "@tag 7\n"
    "@value Fill=\xE2\x96\x91\n"
    "@run Q echo hi\n"
    "@run P ls\n"
    "Help text\n"
    "\n"
    "@end\n";

class CompileRead : public ::testing::TestWithParam<bool> {
 protected:
  tbtest::TempDir dir_;
};

TEST_P(CompileRead, EverythingReachesTheKernel) {
  tbtest::Compiled c = tbtest::compileText(kSource);
  ASSERT_TRUE(c.parsed) << c.parseError.text();
  ASSERT_TRUE(c.resolved);
  for (const tb::Finding& f : c.findings) ADD_FAILURE() << f.diag.text();
  tbtest::OpenDb db(dir_, tbtest::build(c.db, GetParam()));
  ASSERT_EQ(db.rc(), dbOk);

  DbInfo info{};
  ASSERT_EQ(dbGetInfo(db.kernel, &info), dbOk);
  EXPECT_STREQ(info.name, "Sample Manual");
  EXPECT_EQ(info.pageCount, 2);

  // Settings, in the fixed-column forms the viewer reads.
  EXPECT_EQ(fileValue(db.kernel, "shortname"), "Sample");
  EXPECT_EQ(fileValue(db.kernel, "Colors"), "1f,1e,7f");
  EXPECT_EQ(fileValue(db.kernel, "DisableBeep"), "1");
  EXPECT_EQ(fileValue(db.kernel, "(c)"), "(c) the authors");
  EXPECT_EQ(fileValue(db.kernel, "_bA"), "fff8 ffc4 4f 04 F2:Contents");
  EXPECT_EQ(fileValue(db.kernel, "_bB"), "0001 002b 2b 01  +>> ");
  EXPECT_EQ(fileValue(db.kernel, "_mA"), "    0    0 77  0Manual");
  EXPECT_EQ(fileValue(db.kernel, "_mB"), "    1  104 72  0Help page");
  EXPECT_EQ(fileValue(db.kernel, "_mC"), "    0    0  0  0-");
  EXPECT_EQ(fileValue(db.kernel, "_mD"), "6553465468 88  1Exit");  // -2 and F10 in 5 columns each
  EXPECT_EQ(fileValue(db.kernel, "_cA"), "First About line \x07 caf\x82");
  EXPECT_EQ(fileValue(db.kernel, "_cB"), "Second");
  EXPECT_EQ(fileValue(db.kernel, "_cC"), "<missing>");

  // Topic map.
  int page = -1;
  EXPECT_EQ(dbMapTopic(db.kernel, -8, &page), dbOk);
  EXPECT_EQ(page, 0);
  EXPECT_EQ(dbMapTopic(db.kernel, -11, &page), dbOk);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(dbMapTopic(db.kernel, -13, &page), dbOk);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(dbMapTopic(db.kernel, -7, &page), dbNotFound);

  // Page 0: title in code page 437, lines, links and highlights.
  ASSERT_EQ(dbLoadPage(db.kernel, 0), dbOk);
  PageInfo pi{};
  ASSERT_EQ(dbGetPageInfo(db.kernel, &pi), dbOk);
  EXPECT_STREQ(pi.title, "Home \xDA\xC4\xBF");
  EXPECT_EQ(pi.flags & 0xFF, dbPageColumns);
  EXPECT_EQ(pi.lineCount, 5) << "trailing blank lines are dropped without @end";
  EXPECT_EQ(line(db.kernel, 0), "Hello world and bright text.");
  EXPECT_EQ(line(db.kernel, 1), "{braces} and kind five @ end");
  EXPECT_EQ(line(db.kernel, 2), "@at the start");
  EXPECT_EQ(line(db.kernel, 3), "");
  EXPECT_EQ(line(db.kernel, 4), "   indented");
  EXPECT_EQ(pi.linkCount, 2);
  LinkRec l{};
  ASSERT_EQ(dbGetLink(db.kernel, 0, &l), dbOk);
  EXPECT_EQ(l.line, 0);
  EXPECT_EQ(l.column, 6);
  EXPECT_EQ(l.length, 5);
  EXPECT_EQ(l.style, 1);
  EXPECT_EQ(l.target, 1);
  ASSERT_EQ(dbGetLink(db.kernel, 1, &l), dbOk);
  EXPECT_EQ(l.line, 1);
  EXPECT_EQ(l.column, 13);
  EXPECT_EQ(l.length, 9);
  EXPECT_EQ(l.style, 6) << "a link of colour kind 5";
  EXPECT_EQ(l.target, -4);
  // The highlight of kind 2 colours "bright" (columns 16..21) with colours[3].
  const std::uint8_t colours[8] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
  std::uint16_t cells[140] = {};
  int width = 80;
  ASSERT_EQ(dbGetLineCells(db.kernel, 0, &width, cells, colours), dbOk);
  EXPECT_EQ(width, 28);
  EXPECT_EQ(cells[15] >> 8, 0x10);
  for (int i = 16; i < 22; ++i) EXPECT_EQ(cells[i] >> 8, 0x13) << i;
  EXPECT_EQ(cells[22] >> 8, 0x10);
  for (int i = 6; i < 11; ++i) EXPECT_EQ(cells[i] >> 8, 0x11) << i;

  // Page 1: raw flag bits, tag, values and command records, kept blank line.
  ASSERT_EQ(dbLoadPage(db.kernel, 1), dbOk);
  ASSERT_EQ(dbGetPageInfo(db.kernel, &pi), dbOk);
  EXPECT_EQ(pi.flags, dbPagePopup | 0x100u);
  EXPECT_EQ(pi.w0, 7);
  EXPECT_EQ(pi.lineCount, 2) << "@end keeps the blank line";
  EXPECT_EQ(pageValue(db.kernel, "Fill"), "\xB0");
  EXPECT_EQ(pageValue(db.kernel, "_rA"), "Q echo hi");
  EXPECT_EQ(pageValue(db.kernel, "_rB"), "P ls");
}

INSTANTIATE_TEST_SUITE_P(Compression, CompileRead, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "compressed" : "plain"; });

// Every character of code page 437 written in UTF-8 comes back as its byte.
TEST(CompileText, EveryCodePage437CharacterConverts) {
  std::string utf8, expected;
  for (int b = 1; b < 256; ++b) {
    if (b == '{' || b == '}' || b == '\t' || b == '\n' || b == '\r') continue;
    tb::utf8Append(utf8, tb::cp437ToUnicode(static_cast<std::uint8_t>(b)));
    expected += static_cast<char>(b);
  }
  tbtest::Compiled c = tbtest::compileText("@page a\nx" + utf8 + "\n");
  ASSERT_TRUE(c.parsed) << c.parseError.text();
  ASSERT_EQ(c.db.pages.size(), 1u);
  ASSERT_EQ(c.db.pages[0].lines.size(), 1u);
  EXPECT_EQ(c.db.pages[0].lines[0], "x" + expected);
}

// Pictures: two colours give one plane, more give four with the 16-colour
// palette; the placement code and position are kept.
TEST(CompilePictures, PlanesFollowTheColours) {
  tbtest::TempDir dir;
  tb::Pixels two{8, 2, 1, {0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0}};
  tb::Pixels many{3, 1, 4, {1, 14, 15}};
  std::string why;
  ASSERT_TRUE(tb::pngWrite(dir.path("two.png"), two, why)) << why;
  ASSERT_TRUE(tb::pngWrite(dir.path("many.png"), many, why)) << why;
  std::string src =
      "@name Pictures\n@page p\n@topic -8\n@flags picture\n@picture two.png TT\n@picture many.png NN 3 10\ncaption\n";
  tbtest::Compiled c = tbtest::compileText(src, dir.write("p.tbs", src));
  ASSERT_TRUE(c.parsed) << c.parseError.text();
  ASSERT_TRUE(c.resolved);
  for (const tb::Finding& f : c.findings) ADD_FAILURE() << f.diag.text();
  {
    tbtest::OpenDb db(dir, tbtest::build(c.db, true));
    ASSERT_EQ(db.rc(), dbOk);
    ASSERT_EQ(dbLoadPage(db.kernel, 0), dbOk);
    PageInfo pi{};
    ASSERT_EQ(dbGetPageInfo(db.kernel, &pi), dbOk);
    ASSERT_EQ(pi.pictureCount, 2);
    PictureInfo pic{};
    ASSERT_EQ(dbGetPicture(db.kernel, 0, &pic), dbOk);
    EXPECT_EQ(pic.header[0], 'T' | ('T' << 8));
    EXPECT_EQ(pic.header[3], 8);  // width
    EXPECT_EQ(pic.header[4], 2);  // height
    EXPECT_EQ(pic.header[5], 1);  // planes
    EXPECT_EQ(pic.header[6], 1);  // bytes per plane per row
    // Row 0 is 0110 0110 (0x66); row 1 is 1111 0000, a byte of 0xC0 or more,
    // which is written as a run of one (0xC1 0xF0).
    ASSERT_EQ(pic.dataSize, 3);
    EXPECT_EQ(pic.data[0], 0x66);
    EXPECT_EQ(pic.data[1], 0xC1);
    EXPECT_EQ(pic.data[2], 0xF0);
    ASSERT_EQ(dbGetPicture(db.kernel, 1, &pic), dbOk);
    EXPECT_EQ(pic.header[0], 'N' | ('N' << 8));
    EXPECT_EQ(pic.header[1], 3);
    EXPECT_EQ(pic.header[2], 10);
    EXPECT_EQ(pic.header[5], 4);
    // Colours 1 (0001), 14 (1110), 15 (1111): plane 0 = 101, plane 1 = 011,
    // plane 2 = 011, plane 3 = 011, each in the top bits of one byte; the
    // three equal bytes are one run: A0 C3 60.
    ASSERT_EQ(pic.dataSize, 3);
    EXPECT_EQ(pic.data[0], 0xA0);
    EXPECT_EQ(pic.data[1], 0xC3);
    EXPECT_EQ(pic.data[2], 0x60);
  }
}

}  // namespace
