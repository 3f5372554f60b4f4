// The viewer's own pages: the panel the builder draws, the file list and the
// text file page, driven through the main loop with scripted keys.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "viewer_fixture.h"

#include "platform/pc.h"
#include "text/cp437.h"
#include "viewer/pages/genpage.h"
#include "viewer/window/layout.h"
#include "viewer/pages/ownpages.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// The code page 437 bytes of the panel.
const std::string kShade = "\xB1", kLight = "\xB0", kFull = "\xDB";

// Repeats a string rather than a char, so one call can build a run such as the 68 half blocks of a
// panel edge. A count of 0 or less gives an empty string.
std::string times(int n, const std::string& c) {
  std::string s;
  for (int i = 0; i < n; ++i) s += c;
  return s;
}

// Display text (code page 437 bytes) as the headless screen shows it.
std::string shown(const std::string& bytes) {
  std::string out;
  // The bytes are taken as unsigned char because a plain char may be signed, and a byte such as B1
  // would then index the table with a negative number.
  for (unsigned char b : bytes) utf8Append(out, cp437Unicode[b]);
  return out;
}

// Gives each test a small database whose Home page links to the file list, and the directory that
// database lies in. Tests add further files there, point the file list's search at it, queue keys,
// run the viewer to its end and then examine the screen and the kernel's current page.
class Special : public ViewerLoop {
 protected:
  void SetUp() override {
    ViewerLoop::SetUp();
    DbwDatabase db;
    db.name = "Special test";
    db.pages.push_back(Page("Home").line("Welcome home.").link("Files", viewCmdFileList).page);
    db.topics.push_back({dbTopicHome, 0});
    path_ = write(db);
    // The slash is kept, so a file name can be appended directly to give a full path. If the path
    // had no slash, rfind would give npos, npos + 1 wraps to 0, and the directory would be the
    // empty string.
    dirName_ = path_.substr(0, path_.rfind('/') + 1);
  }
  void textFile(const std::string& name, const std::string& bytes) {
    // Binary mode keeps "\r\n" and bytes above 7F exactly as given, which the conversion tests
    // depend on. The temporary stream is closed at the end of the statement, so the file is
    // complete before the viewer looks for it.
    std::ofstream(dirName_ + name, std::ios::binary) << bytes;
  }
  // Starts the viewer with the scratch directory as the file list's search
  // path and runs it from home with the keys queued, ending with F10.
  int runKeys(std::initializer_list<int> keys) {
    // All keys are queued before the viewer starts, as viewerRun() does not return between them.
    // The closing F10 ends the run on whatever page the last key led to, so that page can still be
    // examined afterwards.
    for (int k : keys) screen.key(k);
    screen.key(keyF10);
    // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be used
    // in a function returning int.
    EXPECT_EQ(init(), 0);
    // Set after init() and before viewerRun(), so that the list opened by F9 is made from the
    // test's own directory.
    fileSearchListSet(s.features.fileList, dirName_.c_str());
    return viewerRun(s, dbTopicHome);
  }
  // The lines of the current page as expanded text.
  std::vector<std::string> pageLines() {
    // Asks the kernel, not the screen, so the result also holds lines scrolled out of the window
    // and has neither frame nor title row. The bytes remain code page 437; use shown() to print
    // them.
    PageInfo info{};
    EXPECT_EQ(dbGetPageInfo(s.kernel, &info), dbOk);
    std::vector<std::string> lines;
    for (int i = 0; i < info.lineCount; ++i) {
      // A fresh, zeroed buffer for each line: if dbGetLine() wrote nothing, the entry would be
      // empty and not a repeat of the line before.
      char line[dbLineMax] = "";
      dbGetLine(s.kernel, i, sizeof line, line);
      lines.emplace_back(line);
    }
    return lines;
  }
  std::string path_, dirName_;
};

// Checks the whole drawing byte by byte. Six body lines become eleven: a shade line and the
// panel's top edge come before them, and the bottom edge, the shadow and another shade line after
// them. Each line is 78 wide: 3 at the left, 68 inside and 7 at the right.
TEST_F(Special, ThePanelLinesOfAnEightyColumnWindow) {
  ASSERT_EQ(init(), 0);
  pageLayout(s);
  GenPage g;
  ASSERT_EQ(genStart(s, g, 2, 1, 1000), dbOk);
  EXPECT_EQ(g.w, 68);
  genLine(g, "Left", genLeft);
  genLine(g, "Mid", genCentre);
  genLine(g, "-", genLeft);
  genLine(g, "", genCentre);
  genLink(g, "<< Go Back >>", genCentre, viewCmdBack);
  genHighlight(g, "Head", genLeft, 1);
  ASSERT_EQ(genFinish(s, g, viewCmdFileList, std::string(70, 't').c_str(), false), dbOk);
  const std::vector<std::string> lines = pageLines();
  ASSERT_EQ(lines.size(), 11u);
  for (const std::string& l : lines) EXPECT_EQ(l.size(), 78u) << shown(l);
  const std::string panel = kShade + kShade + kFull, right = kFull + kLight + kLight + times(4, kShade);
  EXPECT_EQ(lines[0], times(78, kShade));
  // The shadow at the right starts one line below the top edge, so here six shade characters
  // follow the corner where the body lines have two light ones and four shades.
  EXPECT_EQ(lines[1], panel + times(68, "\xDF") + kFull + times(6, kShade));
  EXPECT_EQ(lines[2], panel + "Left" + std::string(64, ' ') + right);
  // Centring leaves an odd column on the right: 68 - 3 = 65 spare columns become 32 and 33. In the
  // same way the 13 characters of << Go Back >> leave 55, split into 27 and 28.
  EXPECT_EQ(lines[3], panel + std::string(32, ' ') + "Mid" + std::string(33, ' ') + right);
  // A body text of just "-" is drawn as a rule across the full inner width, not as a hyphen.
  EXPECT_EQ(lines[4], panel + times(68, "\xC4") + right);
  EXPECT_EQ(lines[5], panel + std::string(68, ' ') + right);
  EXPECT_EQ(lines[6], panel + std::string(27, ' ') + "<< Go Back >>" + std::string(28, ' ') + right);
  EXPECT_EQ(lines[8], panel + times(68, "\xDC") + right);
  // The bottom shadow begins one column to the right of the panel's left edge. Its 71 columns are
  // the 68 inside, the right edge and the two shadow columns beside it.
  EXPECT_EQ(lines[9], times(3, kShade) + times(71, kLight) + times(4, kShade));
  EXPECT_EQ(lines[10], times(78, kShade));
  LinkRec link{};
  ASSERT_EQ(dbGetLink(s.kernel, 0, &link), dbOk);
  EXPECT_EQ(link.line, 6);
  EXPECT_EQ(link.column, 4);
  // The link covers 66 of the 68 inner columns, not only the 13 characters of its text, and its
  // line number counts from the top of the page with the first shade line as 0.
  EXPECT_EQ(link.length, 66);
  EXPECT_EQ(link.target, viewCmdBack);
  PageInfo info{};
  ASSERT_EQ(dbGetPageInfo(s.kernel, &info), dbOk);
  // A title that is too long is cut and marked: of the 70 letters 58 remain, and three dots bring
  // it to 61 characters.
  EXPECT_EQ(std::string(info.title), std::string(58, 't') + "...");
}

TEST_F(Special, FillAddsShadeLinesToTheWindowsHeight) {
  ASSERT_EQ(init(), 0);
  pageLayout(s);
  GenPage g;
  ASSERT_EQ(genStart(s, g, 0, 0, 100), dbOk);
  ASSERT_EQ(genFinish(s, g, viewCmdFileList, "t", true), dbOk);
  EXPECT_EQ(pageLines().size(), s.winLayout.visibleLines);
  // An empty panel has five lines of its own, as the six-line panel of eleven shows. A window of
  // more than five lines is therefore needed for the size check above to prove that lines were
  // added.
  EXPECT_GT(s.winLayout.visibleLines, 5u);
}

TEST_F(Special, ThreeEntriesOnTwentyOneLinesAreDoubleSpacedNineAreNot) {
  for (int entries : {3, 9}) {
    SCOPED_TRACE(entries);
    fresh();
    // The database itself is one of the entries, so the loop writes one text file fewer than the
    // count: two files for three entries, eight for nine.
    for (int i = 1; i < entries; ++i) textFile("n" + std::to_string(i) + ".txt", "x\n");
    // A window 23 rows high leaves 21 visible lines, the height on which the spacing is judged.
    start.window = CfgWindow{0, 0, 23, 80};
    screen.key(keyF9);
    screen.key(keyF10);
    ASSERT_EQ(init(), 0);
    fileSearchListSet(s.features.fileList, dirName_.c_str());
    ASSERT_EQ(s.winLayout.visibleLines, 21u);
    EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
    // The F10 was given on the file list: it is still the current page.
    const std::vector<std::string> lines = pageLines();
    ASSERT_GT(lines.size(), 4u);
    EXPECT_NE(lines[3].find("Special test"), std::string::npos) << shown(lines[3]);
    EXPECT_NE(lines[3].find("\xFB"), std::string::npos) << shown(lines[3]);  // the open one
    const std::string second = lines[entries == 3 ? 5 : 4];
    EXPECT_NE(second.find(".txt (text)"), std::string::npos) << shown(second);
    if (entries == 3) {
      EXPECT_EQ(lines[4].find(".txt"), std::string::npos);
    }
    EXPECT_EQ(lines.size(), 21u);
  }
}

TEST_F(Special, ATextFileIsChosenShownAndLeftWithEsc) {
  // Each line tests one conversion: plain text, a tab that becomes eight spaces, UTF-8 characters
  // that code page 437 also has, and a control byte that becomes a space.
  textFile("notes.txt", "Hello notes\n\tTabbed\ncaf\xC3\xA9 \xE2\x94\x80 end\nb\x02y\n");
  // Down to the text file's link, Enter, Esc back to the list.
  const int rc = runKeys({keyF9, keyDown, keyEnter});
  EXPECT_EQ(rc, 0);
  // F10 on the text page: it is the current page.
  EXPECT_NE(titleRow().find("<< File: " + dirName_ + "notes.txt >>"), std::string::npos)
      << titleRow();
  EXPECT_TRUE(screenHas("Text File: " + dirName_ + "notes.txt"));
  const int hello = rowOf("Hello notes");
  // Fatal, because the rows checked next are counted from this one.
  ASSERT_GE(hello, 0);
  // The length is in bytes, not columns: the frame character takes 3 bytes in UTF-8, then come 8
  // spaces from the tab and the 6 letters of "Tabbed".
  EXPECT_EQ(screen.row(hello + 1).substr(0, 3 + 8 + 6), "\u2502        Tabbed");
  EXPECT_NE(screen.row(hello + 2).find("café ─ end"), std::string::npos) << screen.row(hello + 2);
  EXPECT_NE(screen.row(hello + 3).find("b y"), std::string::npos) << screen.row(hello + 3);
  EXPECT_TRUE(screenHas("End of File"));
  EXPECT_FALSE(screenHas("(partial file)"));
  EXPECT_EQ(s.features.current.kind, fileKindText);
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Special, EscFromTheTextFileGoesBackToTheListOfTheDatabase) {
  textFile("notes.txt", "Hello notes\n");
  EXPECT_EQ(runKeys({keyF9, keyDown, keyEnter, keyEsc}), 0);
  EXPECT_NE(titleRow().find("<< File List >>"), std::string::npos) << titleRow();
  // Going back returns to the file the list was shown from.
  EXPECT_EQ(s.features.current.kind, fileKindDatabase);
  const std::vector<std::string> lines = pageLines();
  ASSERT_GT(lines.size(), 5u);
  // The mark of the open file takes the place of one of four leading spaces, so marked and
  // unmarked names line up in the same column. The text file has lost the mark it would have had
  // while it was open.
  EXPECT_NE(lines[3].find(" \xFB  Special test"), std::string::npos) << shown(lines[3]);
  EXPECT_NE(lines[5].find("    notes.txt (text)"), std::string::npos) << shown(lines[5]);
}

TEST_F(Special, ChoosingTheDatabaseGivesItsHomePage) {
  EXPECT_EQ(runKeys({keyF9, keyEnter}), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  // Choosing an entry goes forward instead of back. The same list left through << Go Back >> ends
  // with the first three of these codes; here two more follow them.
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8, -17, -8}));
}

TEST_F(Special, GoBackOnTheFileListIsTheBackCommand) {
  // Down from the only entry past the directory's to << Go Back >>.
  EXPECT_EQ(runKeys({keyF9, keyDown, keyDown, keyEnter}), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Special, ANonUtf8FileIsShownByteForByte) {
  // E9 would start a three-byte UTF-8 sequence, but a space follows it, so the file is not UTF-8
  // and its bytes are taken as code page 437. E9 then appears as the Greek capital theta and not
  // as an accented e.
  textFile("latin.txt", "caf\xE9 \xC4\xC4 \xFF!\r\n");
  EXPECT_EQ(runKeys({keyF9, keyDown, keyEnter}), 0);
  EXPECT_TRUE(screenHas(shown("caf\xE9 \xC4\xC4 \xFF!"))) << screen.chars();
}

TEST_F(Special, ALongFileIsShownPartlyWithinThreeQuartersOfTheKernelHeap) {
  // Each line carries its own byte offset in the file, so the number on the last line shown tells
  // how much of the file was used.
  std::string text;
  while (text.size() < 30000) text += "line " + std::to_string(text.size()) + "\r\n";
  text.resize(30000);
  textFile("long.txt", text);
  // Three quarters of 32,000 is 24,000, which is less than the 30,000 bytes of the file, so the
  // page has to stop early.
  start.kernelMemSize = 32000;
  // The End key brings the closing line of the page into view, where the remark about a partial
  // file stands.
  EXPECT_EQ(runKeys({keyF9, keyDown, keyEnter, keyEnd}), 0);
  EXPECT_TRUE(screenHas("(partial file)")) << screen.chars();
  EXPECT_FALSE(screenHas("End of File"));
  // At most 24,000 bytes were shown: the last line shown starts before that.
  std::vector<std::string> lines = pageLines();
  int lastNumber = -1;
  for (const std::string& l : lines)
    if (l.rfind("line ", 0) == 0) lastNumber = std::stoi(l.substr(5));
  // The lower bound guards against a page that stops far too early. The upper one follows from the
  // limit, as a line that starts at offset 24,000 or later could not have been read.
  EXPECT_GT(lastNumber, 20000);
  EXPECT_LT(lastNumber, 24000);
}

TEST_F(Special, AMissingTextFileBeepsAndGoesBack) {
  textFile("gone.txt", "x\n");
  // The keys are queued by hand instead of with runKeys(), because the list must be built and the
  // file removed between init() and viewerRun().
  screen.key(keyF9);
  screen.key(keyDown);
  screen.key(keyEnter);
  screen.key(keyF10);
  ASSERT_EQ(init(), 0);
  fileSearchListSet(s.features.fileList, dirName_.c_str());
  // The list is built with the file there; it is gone when it is opened.
  fileListBuild(s.features.fileList, s.config, s.heap, s.ui, false);
  std::remove((dirName_ + "gone.txt").c_str());
  EXPECT_EQ(viewerRun(s, dbTopicHome), 0);
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_NE(titleRow().find("<< File List >>"), std::string::npos) << titleRow();
}

TEST_F(Special, AboutWithoutValuesShowsTheNameTheVersionAndTheLink) {
  EXPECT_EQ(runKeys({keyF6}), 0);
  EXPECT_NE(titleRow().find("<< About This Hypertext Database >>"), std::string::npos) << titleRow();
  const std::vector<std::string> lines = pageLines();
  ASSERT_GT(lines.size(), 7u);
  EXPECT_NE(lines[2].find("Special test"), std::string::npos) << shown(lines[2]);
  EXPECT_NE(lines[3].find(times(68, "\xC4")), std::string::npos) << shown(lines[3]);
  EXPECT_NE(lines[4].find("Quillon System Version 2.01"), std::string::npos) << shown(lines[4]);
  // Checks that the line is empty inside the panel: counting from column 3, just past the left
  // edge, the first character that is not a space must be the right edge.
  EXPECT_EQ(lines[5].find_first_not_of(' ', 3), lines[5].find(kFull, 3)) << shown(lines[5]);
  EXPECT_NE(lines[6].find("Press Enter to continue..."), std::string::npos) << shown(lines[6]);
  EXPECT_EQ(lines.size(), s.winLayout.visibleLines);
}

TEST_F(Special, AboutShowsTheValuesToTheFirstMissingOneAndEnterGoesBack) {
  DbwDatabase db;
  db.name = "Valued";
  // There is no _cC, and the values are taken in letter order up to the first gap, so _cD must not
  // appear although it is set.
  db.settings = {{"_cA", "First line"}, {"_cB", "Second line"}, {"_cD", "Not shown"}};
  db.pages.push_back(Page("Home").line("Welcome.").page);
  db.topics.push_back({dbTopicHome, 0});
  write(db, "valued.tmb");
  EXPECT_EQ(runKeys({keyF6}), 0);
  std::vector<std::string> lines = pageLines();
  ASSERT_GT(lines.size(), 6u);
  EXPECT_NE(lines[2].find("Valued"), std::string::npos) << shown(lines[2]);
  EXPECT_NE(lines[3].find("First line"), std::string::npos) << shown(lines[3]);
  EXPECT_NE(lines[4].find("Second line"), std::string::npos) << shown(lines[4]);
  EXPECT_NE(lines[6].find("Quillon System Version 2.01"), std::string::npos) << shown(lines[6]);
  EXPECT_FALSE(screenHas("Not shown"));
  fresh();
  write(db, "valued.tmb");
  EXPECT_EQ(runKeys({keyF6, keyEnter}), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST_F(Special, AHistoryEntryOfAnotherDatabaseOpensItAndItsPage) {
  DbwDatabase other;
  other.name = "Other base";
  other.pages.push_back(Page("Other home").line("Elsewhere.").page);
  other.topics.push_back({dbTopicHome, 0});
  // Both databases lie in the directory that is searched, so the file list offers them both. The
  // run starts in test.tmb, which is written last, and reaches this one with one Down.
  write(other, "zother.tmb");
  write(DbwDatabase{"Special test", {}, {{dbTopicHome, 0}},
                    {Page("Home").line("Welcome home.").page}, {}},
        "test.tmb");
  // F9, the second database (Other home); F8 and the history list.
  EXPECT_EQ(runKeys({keyF9, keyDown, keyEnter, keyF8}), 0);
  EXPECT_NE(titleRow().find("<< History List >>"), std::string::npos) << titleRow();
  EXPECT_EQ(s.features.current.name, std::string("Other base"));
  std::vector<std::string> lines = pageLines();
  ASSERT_GT(lines.size(), 8u);
  // The header as a highlight, a rule, then the newest entry first.
  EXPECT_EQ(lines[3].substr(3, 1 + 42 + 23), " Topic" + std::string(37, ' ') + "Hypertext Database Name");
  EXPECT_EQ(lines[5].substr(3, 1 + 42 + 10), " Other home" + std::string(32, ' ') + "Other base");
  EXPECT_EQ(lines[6].substr(3, 1 + 42), " << File List >>" + std::string(27, ' '));
  EXPECT_EQ(lines[7].substr(3, 1 + 42 + 12), " Home" + std::string(38, ' ') + "Special test");
  // Choosing Home opens its database again.
  fresh();
  write(other, "zother.tmb");
  write(DbwDatabase{"Special test", {}, {{dbTopicHome, 0}},
                    {Page("Home").line("Welcome home.").page}, {}},
        "test.tmb");
  // The history list has Other home, the file list and Home in this order, so two Downs from the
  // first entry reach Home. Enter must then open test.tmb again before its page can be shown.
  EXPECT_EQ(runKeys({keyF9, keyDown, keyEnter, keyF8, keyDown, keyDown, keyEnter}), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(titleRow().find("Other"), std::string::npos) << titleRow();
  EXPECT_EQ(s.features.current.name, std::string("Special test"));
  EXPECT_EQ(screen.bells(), 0);
}

TEST_F(Special, GoBackOnTheHistoryListIsTheBackCommand) {
  // The list holds Home: down from it to << Go Back >>.
  EXPECT_EQ(runKeys({keyF8, keyDown, keyEnter}), 0);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
  EXPECT_EQ(historyCodes(), (std::vector<int>{-2, -8, -8}));
}

TEST(TextConvert, LinesBytesAndTheCutOfLongLines) {
  // One input with each kind of line end: CR LF after a, a lone CR after b, a lone LF after c,
  // then a line of 204 characters and a last line without an end.
  const std::string in = "a\r\nb\rc\nlong" + std::string(200, 'x') + "\ntail";
  TextLines out;
  const auto* p = reinterpret_cast<const std::uint8_t*>(in.data());
  // Not the last piece: the tail waits for the next one.
  EXPECT_EQ(textConvert(p, in.size(), false, true, 78, out), in.size() - 4);
  EXPECT_EQ(out.lines, 3);
  // Lines are stored one after the other, each closed by a zero byte; a lone CR ends no line and
  // stays in the text. The long line is cut at 78: "long" and 74 of the 200 x. The explicit length
  // 10 is needed because the literal contains zero bytes.
  EXPECT_EQ(out.text, std::string("a\0b\rc\0long", 10) + std::string(74, 'x') + '\0');
  TextLines last;
  // As the last piece, the same input is used up completely and "tail" becomes a fourth line.
  EXPECT_EQ(textConvert(p, in.size(), true, true, 78, last), in.size());
  EXPECT_EQ(last.lines, 4);
  // Ctrl-Z at the end of an old DOS text file is an end mark and must not show up as a character.
  const std::string z = "end\x1A";
  TextLines ctrlZ;
  textConvert(reinterpret_cast<const std::uint8_t*>(z.data()), z.size(), true, false, 78, ctrlZ);
  EXPECT_EQ(ctrlZ.text, std::string("end\0", 4));
}

// UTF-8 text shows every character code page 437 has as that byte, and
// the punctuation it lacks as readable stand-ins, as imported manuals do.
TEST(TextConvert, Utf8CharactersWithoutAGlyphGetStandIns) {
  const struct {
    const char* in;
    const char* shown;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4"},                 // é and ─ as they are
      {"don\xE2\x80\x99t \xE2\x80\x9Cso\xE2\x80\x9D", "don't \"so\""},  // curly quotes
      {"a \xE2\x80\x94 b \xE2\x80\x93 c", "a - b - c"},                // dashes
      {"5 \xE2\x82\xAC\xE2\x80\xA6", "5 EUR..."},                     // euro, ellipsis
      {"\xE2\x80\xA2 item", "\x07 item"},                              // bullet
      {"\xE4\xB8\xAD", "?"},                                           // no stand-in
  };
  for (const auto& c : cases) {
    const std::string in = std::string(c.in) + "\r\n";
    TextLines out;
    textConvert(reinterpret_cast<const std::uint8_t*>(in.data()), in.size(), true, true, 78, out);
    EXPECT_EQ(out.lines, 1) << c.in;
    EXPECT_EQ(out.text, std::string(c.shown) + '\0') << c.in;
  }
}

TEST(TextConvert, Utf8IsRecognised) {
  // The flag tells that the text may stop in the middle of a character because only part of the
  // file was read.
  auto utf8 = [](const std::string& t, bool cut) {
    return textIsUtf8(reinterpret_cast<const std::uint8_t*>(t.data()), t.size(), cut);
  };
  EXPECT_TRUE(utf8("plain", false));
  EXPECT_TRUE(utf8("caf\xC3\xA9", false));
  EXPECT_FALSE(utf8("caf\xE9", false));
  EXPECT_FALSE(utf8("\xC0\x80", false));  // an overlong form
  // E2 94 are the first two of three bytes. At the real end of a file that is an error, but the
  // same bytes pass when the text was cut there.
  EXPECT_FALSE(utf8("ab\xE2\x94", false));
  EXPECT_TRUE(utf8("ab\xE2\x94", true));  // cut by the amount read
}

}  // namespace
