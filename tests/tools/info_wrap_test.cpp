// Info manuals fitted to the page window's width: long lines wrapped at
// spaces with their links where the words went, the pointer line broken so
// that every pointer is on screen, and a node too large for one page cut at
// a paragraph's end, its parts naming each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "dbread.h"
#include "info_wrap.h"
#include "tb_testutil.h"

namespace {

std::vector<std::string> piecesOf(const std::string& text, std::size_t width,
                                  const std::vector<std::pair<int, int>>& keep = {}, std::size_t hang = 0) {
  std::vector<std::string> out;
  for (const tb::InfoPiece& p : tb::infoWrapLine(text, width, keep, hang)) out.push_back(tb::infoPieceText(text, p));
  return out;
}

TEST(InfoWrap, LinesAreBrokenAtSpacesAndIndentedAsTheyAre) {
  const std::string wide(140, 'x');
  struct Case {
    std::string text;
    std::size_t width;
    std::vector<std::string> want;
    std::size_t hang = 0;
  } cases[] = {
      {"short line", 20, {"short line"}},
      {"", 20, {""}},
      {"exactly twenty chars", 20, {"exactly twenty chars"}},
      {"one two three four five six", 20, {"one two three four", "five six"}},
      // The continuation takes the line's own indent.
      {"   alpha beta gamma delta epsilon", 20, {"   alpha beta gamma", "   delta epsilon"}},
      // Several spaces at the break are dropped.
      {"aaaa bbbb cccc dddd    eeee", 20, {"aaaa bbbb cccc dddd", "eeee"}},
      // No space inside the width: the piece runs on to the next space.
      {"  abcdefghijklmnopqrstuvwxyz tail", 20, {"  abcdefghijklmnopqrstuvwxyz", "  tail"}},
      // No space at all: whole up to the 132 characters a line holds.
      {wide, 20, {wide.substr(0, 132), wide.substr(132)}},
      // Unwrapped: cut every 132 characters, as the manual's lines always were.
      {wide, 0, {wide.substr(0, 132), wide.substr(132)}},
      {"one two three four five six", 0, {"one two three four five six"}},
      // An indent wider than half the width is kept for the first piece only.
      {std::string(15, ' ') + "aaa bbb ccc ddd", 20, {std::string(15, ' ') + "aaa", std::string(10, ' ') + "bbb ccc", std::string(10, ' ') + "ddd"}},
      // A menu entry's description goes on under itself.
      {"* Item::  the description of it", 20, {"* Item::  the", "          description", "          of it"}, 10},
      // A hanging column past half the width is not taken.
      {"* Item::      the description", 20, {"* Item::      the", "description"}, 14},
  };
  for (const Case& c : cases)
    EXPECT_EQ(piecesOf(c.text, c.width, {}, c.hang), c.want) << '"' << c.text << "\" at " << c.width;
}

TEST(InfoWrap, ABreakAvoidsTheInsideOfALink) {
  // "see the Big Node for more": the link "Big Node" spans the space at
  // column 16, which is the last one inside 20 columns.
  const std::string text = "read more see Big Node now";
  EXPECT_EQ(piecesOf(text, 20), (std::vector<std::string>{"read more see Big", "Node now"}));
  EXPECT_EQ(piecesOf(text, 20, {{14, 22}}), (std::vector<std::string>{"read more see", "Big Node now"}));
}

// A manual of a few nodes written to a file, imported by the tool.
class InfoWidthImport : public ::testing::Test {
 protected:
  static std::string node(const std::string& name, const std::string& pointers, const std::string& body) {
    return "\x1f\nFile: t.info,  Node: " + name + pointers + "\n\n" + body;
  }

  // Imports `text` at `width` (0: no --width) and opens the database.
  void import(const std::string& text, int width) {
    const std::string info = dir_.path("t.info");
    std::ofstream(info, std::ios::binary) << "This is t.info, produced by hand.\n\n" << text;
    std::vector<std::string> args = {"--from-info", info, "-o", dir_.path("t.tmb")};
    if (width > 0) args.insert(args.end(), {"--width", std::to_string(width)});
    const tbtest::Run r = tbtest::runTool(args, dir_);
    ASSERT_EQ(r.status, 0) << r.err;
    db_ = std::make_unique<tbtest::OpenDb>(dir_, tbtest::readBytes(dir_.path("t.tmb")), "open.tmb");
  }

  Kernel& kernel() { return db_->kernel; }

  std::string title() {
    PageInfo pi{};
    dbGetPageInfo(kernel(), &pi);
    return pi.title;
  }

  // The text under each link of the current page.
  std::vector<std::string> linkTexts() {
    std::vector<std::string> out;
    const std::vector<std::string> lines = tb::dbrLines(kernel());
    for (const LinkRec& l : tb::dbrLinks(kernel()))
      out.push_back(lines.at(static_cast<std::size_t>(l.line)).substr(static_cast<std::size_t>(l.column),
                                                                       static_cast<std::size_t>(l.length)));
    return out;
  }

  tbtest::TempDir dir_{"tambo-infowrap"};
  std::unique_ptr<tbtest::OpenDb> db_;
};

TEST_F(InfoWidthImport, LongLinesAreWrappedWithTheirLinksInPlace) {
  const std::string para =
      "   This paragraph is one long line of the manual, and its reference to *note "
      "The Second Node:: sits far beyond the fortieth column of it.\n";
  const std::string example = "     " + std::string(60, '=') + "\n";
  import(node("Top", ",  Next: The Second Node,  Up: (dir)", para + "\n" + example) +
             node("The Second Node", ",  Prev: Top,  Up: Top", "Second.\n"),
         40);
  ASSERT_EQ(dbLoadPage(kernel(), 0), dbOk);
  ASSERT_EQ(title(), "Top");
  const std::vector<std::string> lines = tb::dbrLines(kernel());
  std::string words;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l.find("====") != std::string::npos) {
      // The rule has no space to break at: kept whole.
      EXPECT_EQ(l, example.substr(0, example.size() - 1));
      continue;
    }
    EXPECT_LE(l.size(), 40u) << l;
    if (!l.empty()) {
      EXPECT_EQ(l.rfind("   ", 0), 0u) << "continuations keep the indent: " << l;
      words += (words.empty() ? "" : " ") + l.substr(l.find_first_not_of(' '));
    }
  }
  EXPECT_EQ(words + "\n", para.substr(3));
  EXPECT_EQ(tbtest::fileValue(kernel(), "MarkWideLines"), "1");
  // The reference and the pointers are links on exactly their words.
  const std::vector<std::string> texts = linkTexts();
  // The Next pointer and the reference.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "The Second Node"), 2) << ::testing::PrintToString(texts);
  for (const LinkRec& l : tb::dbrLinks(kernel())) EXPECT_LE(l.column + l.length, 40) << l.line;
}

TEST_F(InfoWidthImport, ThePointerLineIsBrokenSoThatEveryPointerIsOnScreen) {
  const std::string next = "Controlling the Output of Long Commands";
  const std::string prev = "An Introduction to Everything Here";
  const std::string up = "Command Line Options";
  import(node("Top", ",  Next: " + next + ",  Prev: " + prev + ",  Up: " + up, "Body.\n") +
             node(next, ",  Up: Top", "x\n") + node(prev, ",  Up: Top", "y\n") + node(up, ",  Up: Top", "z\n"),
         60);
  ASSERT_EQ(dbLoadPage(kernel(), 0), dbOk);
  const std::vector<std::string> lines = tb::dbrLines(kernel());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Next: " + next);
  EXPECT_EQ(lines[1], "Prev: " + prev);
  EXPECT_EQ(lines[2], "Up: " + up);
  EXPECT_EQ(linkTexts(), (std::vector<std::string>{next, prev, up}));
  for (const LinkRec& l : tb::dbrLinks(kernel())) EXPECT_LE(l.column + l.length, 60);
}

TEST_F(InfoWidthImport, ALargeNodeIsCutAtParagraphEndsAndItsPartsNameEachOther) {
  // Paragraphs of five numbered lines; 400 of them are far more than one
  // page holds.
  std::string body;
  for (int p = 0; p < 400; ++p) {
    for (int l = 0; l < 5; ++l)
      body += "Paragraph " + std::to_string(p) + " line " + std::to_string(l) + " goes on with some words.\n";
    body += "\n";
  }
  import(node("Top", ",  Up: (dir)", body), 76);
  DbInfo info{};
  dbGetInfo(kernel(), &info);
  int parts = 0;
  std::vector<std::string> seen;
  for (int page = 0; page < info.pageCount; ++page) {
    ASSERT_EQ(dbLoadPage(kernel(), page), dbOk);
    if (page > 0 && title().rfind("Top (part ", 0) != 0) break;
    ++parts;
    std::vector<std::string> body;
    for (const std::string& l : tb::dbrLines(kernel()))
      if (l.rfind("Paragraph ", 0) == 0) body.push_back(l);
    ASSERT_FALSE(body.empty());
    EXPECT_NE(body.front().find(" line 0 "), std::string::npos) << "part " << page << " opens mid-paragraph";
    EXPECT_NE(body.back().find(" line 4 "), std::string::npos) << "part " << page << " ends mid-paragraph";
    seen.insert(seen.end(), body.begin(), body.end());
    // The page values that let scrolling run on.
    EXPECT_EQ(tbtest::pageValue(kernel(), "PrevPart"), page > 0 ? std::to_string(page - 1) : "<missing>") << page;
    const bool last = seen.size() == 2000;
    EXPECT_EQ(tbtest::pageValue(kernel(), "NextPart"), last ? "<missing>" : std::to_string(page + 1)) << page;
  }
  EXPECT_GT(parts, 1);
  EXPECT_EQ(seen.size(), 2000u);
}

// A paragraph larger than a page, or one that would leave the next part no
// room, is cut where the part is full: no line is lost and none is too many.
TEST_F(InfoWidthImport, AParagraphLargerThanAPageIsCutWhereThePartIsFull) {
  std::string body = "A short paragraph first.\n\n";
  for (int i = 0; i < 3000; ++i) body += "Line " + std::to_string(i) + " of one paragraph that never ends.\n";
  import(node("Top", ",  Up: (dir)", body), 76);
  DbInfo info{};
  dbGetInfo(kernel(), &info);
  std::vector<std::string> seen;
  int parts = 0;
  for (int page = 0; page < info.pageCount; ++page) {
    ASSERT_EQ(dbLoadPage(kernel(), page), dbOk);
    if (page > 0 && title().rfind("Top (part ", 0) != 0) break;
    ++parts;
    for (const std::string& l : tb::dbrLines(kernel()))
      if (l.rfind("Line ", 0) == 0) seen.push_back(l);
  }
  EXPECT_GT(parts, 1);
  ASSERT_EQ(seen.size(), 3000u);
  for (int i = 0; i < 3000; ++i) EXPECT_EQ(seen[i].substr(0, seen[i].find(' ', 5)), "Line " + std::to_string(i));
}

TEST_F(InfoWidthImport, WithoutAWidthTheLinesAndPartsStayAsTheManualHasThem) {
  const std::string longLine = "   " + std::string(50, 'a') + " " + std::string(50, 'b');
  import(node("Top", ",  Up: (dir)", longLine + "\n"), 0);
  ASSERT_EQ(dbLoadPage(kernel(), 0), dbOk);
  const std::vector<std::string> lines = tb::dbrLines(kernel());
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[2], longLine);
  // No part values (the node is one page); the node's pointers may stand.
  for (const std::string& v : tb::dbrPageValues(kernel()))
    EXPECT_TRUE(v.rfind("PrevPart=", 0) != 0 && v.rfind("NextPart=", 0) != 0) << v;
  EXPECT_EQ(tb::dbrPageValues(kernel()), std::vector<std::string>{"Up=2"});
  EXPECT_EQ(tbtest::fileValue(kernel(), "MarkWideLines"), "<missing>");
}

// The text export of a manual fitted to a width gives its text back: the
// characters of every node in order, as the unfitted import has them; only
// the spaces and line ends between them, and the lines that join the parts
// and carry the pointers, differ.
class InfoWidthExport : public ::testing::TestWithParam<const char*> {};

std::string textCharacters(const std::string& exported) {
  std::string out;
  std::size_t at = 0;
  bool afterHeading = false;
  while (at < exported.size()) {
    std::size_t end = exported.find('\n', at);
    if (end == std::string::npos) end = exported.size();
    const std::string line = exported.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line[0] == '\f') {
      afterHeading = true;
      continue;
    }
    const bool pointers = line.rfind("Next: ", 0) == 0 || line.rfind("Prev: ", 0) == 0 || line.rfind("Up: ", 0) == 0;
    if (afterHeading && pointers) continue;
    afterHeading = false;
    if (line == "<< Continued from the previous page" || line == "Continued on the next page >>" ||
        line == "More index terms >>")
      continue;
    for (const char c : line)
      if (c != ' ') out += c;
  }
  return out;
}

TEST_P(InfoWidthExport, TheTextComesBackAfterWrapping) {
  const std::string path = std::string("/usr/share/info/") + GetParam();
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not on this machine";
  tbtest::TempDir dir{"tambo-infowrap"};
  std::string text[2];
  const char* widths[2] = {nullptr, "40"};
  for (int i = 0; i < 2; ++i) {
    std::vector<std::string> args = {"--from-info", path, "-o", dir.path("m.tmb")};
    if (widths[i]) args.insert(args.end(), {"--width", widths[i]});
    tbtest::Run r = tbtest::runTool(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    r = tbtest::runTool({"--text", dir.path("m.tmb")}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    text[i] = textCharacters(r.out);
  }
  ASSERT_GT(text[0].size(), 10000u);
  EXPECT_TRUE(text[0] == text[1]) << "the text at 40 columns differs from the manual's at offset "
                                  << std::distance(text[0].begin(), std::mismatch(text[0].begin(), text[0].end(),
                                                                                  text[1].begin(), text[1].end()).first);
}

INSTANTIATE_TEST_SUITE_P(Machine, InfoWidthExport,
                         ::testing::Values("grep.info.gz", "sed.info.gz", "find.info.gz", "gzip.info.gz",
                                           "bash.info.gz", "gettext.info.gz"));

}  // namespace
