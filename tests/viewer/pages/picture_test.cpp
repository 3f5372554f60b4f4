// Picture pages: placement, the run-length rows, the mode choice, and the
// display loop on the headless machine, whose graphics screen is compared
// with the PNG pictures read by the database compiler.
#include "viewer/pages/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "picture.h"  // the compiler's PNG reader and picture coder
#include "platform/graphics.h"
#include "platform/headless.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// Packs the two letters as the header stores them, the first in the low byte: "CR" is 43h and 52h
// and gives 5243h.
uint16_t code(const char c[2]) { return static_cast<uint16_t>(static_cast<uint8_t>(c[0]) | c[1] << 8); }

// ---- Placement --------------------------------------------------------------

TEST(PicturePlace, FollowsTheCodeTheBarsAndTheRounding) {
  // The screen is given as height, height of a text row, title bar, prompt bar; the width is 640.
  // CR at 100 wide gives x = 640 - 100 = 540. BL at 40 high gives y = 480 - 16 - 40 = 424. NN with
  // row 2, column 3 gives x = 3 * 8 = 24 and y = 2 * 16 + 16 = 48, or 32 when no title bar pushes
  // it down. A code that is not known gives 0, 0 even under a title bar, where TL gives y = 16.
  const struct {
    const char* name;
    const char* where;
    int row, col, width, height;
    PictureScreen screen;
    int x, y;
  } cases[] = {
      {"CR at the right edge", "CR", 0, 0, 100, 100, {480, 16, true, true}, 540, 174},
      {"TT is the top right", "TT", 0, 0, 100, 50, {480, 16, true, true}, 540, 16},
      {"TT without a title bar", "TT", 0, 0, 100, 50, {480, 16, false, true}, 540, 0},
      {"TR is no code: top left", "TR", 0, 0, 100, 50, {480, 16, true, true}, 0, 0},
      {"CC between both bars", "CC", 0, 0, 100, 100, {480, 16, true, true}, 270, 174},
      {"CC with the title bar only", "CC", 0, 0, 100, 100, {480, 16, true, false}, 270, 198},
      {"CC on EGA", "CC", 0, 0, 100, 100, {350, 14, true, true}, 270, 111},
      {"TC", "TC", 0, 0, 64, 10, {480, 16, false, false}, 288, 0},
      {"TL", "TL", 0, 0, 64, 10, {480, 16, true, false}, 0, 16},
      {"BL above the prompt bar", "BL", 0, 0, 64, 40, {480, 16, true, true}, 0, 424},
      {"BC without bars", "BC", 0, 0, 64, 40, {480, 16, false, false}, 288, 440},
      {"BR", "BR", 0, 0, 64, 40, {350, 14, false, true}, 576, 296},
      {"NN by text row and column", "NN", 2, 3, 64, 40, {480, 16, true, true}, 24, 48},
      {"NN without title", "NN", 2, 3, 64, 40, {480, 16, false, true}, 24, 32},
      {"an x below 8 becomes 0", "NN", 0, 0, 64, 40, {480, 16, false, false}, 0, 0},
      {"a wide CC starts below 8: 0", "CC", 0, 0, 630, 40, {480, 16, false, false}, 0, 220},
      {"CC at x 270 stays 270 (rounded when written)", "CC", 0, 0, 100, 40, {480, 16, false, false}, 270, 220},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The words the cases vary are, in order, the placement code, text row, text column, width and
    // height. Row and column count only for NN; the other cases leave them at 0.
    const uint16_t header[8] = {code(c.where), static_cast<uint16_t>(c.row), static_cast<uint16_t>(c.col),
                                static_cast<uint16_t>(c.width), static_cast<uint16_t>(c.height), 1, 8, 0};
    const PicturePos p = picturePlace(header, c.screen);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
  }
}

// ---- Run-length rows ----------------------------------------------------------

TEST(PictureRows, RunsAndLiteralsFillOneRowAtATime) {
  // A byte of C0 or more is a count, by as much as it exceeds C0, for the byte after it: C5 00 is
  // five zeros. A literal of C0 or above therefore needs a run of one, as in C1 FF. The run C3 AA
  // in a row of two bytes loses its third AA, and the next row starts with 05.
  const struct {
    const char* name;
    std::vector<uint8_t> data;
    size_t rowSize;
    std::vector<std::vector<uint8_t>> rows;  // decoded one after the other
  } cases[] = {
      {"C5 00 is five zero bytes", {0xC5, 0x00, 0x07}, 6, {{0, 0, 0, 0, 0, 7}}},
      {"C0 12 is nothing", {0xC0, 0x12, 0x07}, 1, {{0x07}}},
      {"bytes below C0 stand for themselves", {0x01, 0xBF, 0x80}, 3, {{0x01, 0xBF, 0x80}}},
      {"a run does not spill into the next row", {0xC3, 0xAA, 0x05, 0x06}, 2, {{0xAA, 0xAA}, {0x05, 0x06}}},
      {"C1 FF is one FF byte", {0xC1, 0xFF}, 1, {{0xFF}}},
      {"missing bytes are zero", {0x09}, 3, {{0x09, 0, 0}, {0, 0, 0}}},
      {"a count at the very end repeats zero", {0xC2}, 2, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The position is passed on from row to row, because the data has no row index: each row
    // starts where the one before it stopped reading.
    size_t pos = 0;
    for (const auto& want : c.rows) {
      // Filled with EE so that a byte the decoder fails to write is noticed. Missing data has to
      // be written as zeros, not left as it was.
      std::vector<uint8_t> row(c.rowSize, 0xEE);
      pictureDecodeRow(c.data, pos, row);
      EXPECT_EQ(row, want);
    }
  }
}

// ---- Mode choice ----------------------------------------------------------------

TEST(PictureMode, ByAdapterAndPlanes) {
  // On adapter 5 a single four-plane picture among several is enough for mode 12h, and a page
  // without pictures gets 11h. Adapter 4 uses 10h for one plane and four alike, and 0 says that
  // the adapter cannot show pictures.
  const struct {
    int adapter;
    std::vector<int> planes;
    int mode;
  } cases[] = {
      {5, {1}, 0x11}, {5, {1, 1}, 0x11}, {5, {}, 0x11}, {5, {1, 4}, 0x12},
      {5, {4}, 0x12}, {4, {1}, 0x10},    {4, {4}, 0x10}, {3, {4}, 0},
      {1, {1}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(pictureMode(c.adapter, c.planes), c.mode) << c.adapter;
}

// ---- The display on the headless machine -----------------------------------------

// A picture record made by the compiler's coder.
std::vector<uint8_t> record(const tb::Pixels& px, const char where[2]) {
  tb::Placement place;
  place.code[0] = where[0];
  place.code[1] = where[1];
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_TRUE(tb::pictureEncode(px, place, out, error)) << error;
  return out;
}

// A flat picture of one colour index.
tb::Pixels flat(int width, int height, int planes, uint8_t index) {
  tb::Pixels px;
  px.width = width;
  px.height = height;
  px.planes = planes;
  // One byte for each pixel, row after row, even for a picture of one plane; shown() reads it in
  // the same order. The width is widened before the multiplication so that the product is not
  // formed as an int.
  px.index.assign(static_cast<size_t>(width) * height, index);
  return px;
}

tb::Pixels png(const std::string& name) {
  tb::Pixels px;
  std::string error;
  // The directory comes from a macro that the build must define, so these tests depend on the
  // picture files of the manual being there.
  EXPECT_TRUE(tb::pngRead(std::string(TAMBO_MANUAL_DIR) + "/pictures/" + name, px, error)) << error;
  return px;
}

// The colour a picture's pixel has in the graphics mode: a one-plane
// picture's 1 sets plane 0 alone (white in mode 11h, colour 1 in 12h).
int shown(const tb::Pixels& px, int x, int y, int mode) {
  const int index = px.index[static_cast<size_t>(y) * px.width + x];
  // A four-plane index is already the colour number; only one-plane pixels depend on the mode.
  if (px.planes == 4) return index;
  return index ? (mode == gfxModeVga2 ? 15 : 1) : 0;
}

// Builds databases around picture pages and reads back what the headless machine recorded: the log
// of mode changes and the kept graphics screens. A test writes its database, queues all its keys
// and runs to the end, so the picture is examined after the viewer has left it.
class Pictures : public ViewerLoop {
 protected:
  // Home links to page 1; the pages given follow.
  DbwDatabase database(std::vector<DbwPage> pages) {
    DbwDatabase db;
    // Home is page 0 and its link is the first thing Enter follows, so the first page given is
    // page 1, the second page 2. Tests that map further topics rely on these numbers.
    db.pages.push_back(Page("Home").line("Welcome.").link("Pictures", 1).page);
    for (auto& p : pages) db.pages.push_back(std::move(p));
    db.topics.push_back({dbTopicHome, 0});
    return db;
  }
  DbwPage picturePage(const std::string& title, std::vector<std::vector<uint8_t>> pictures,
                      std::vector<std::string> lines = {}) {
    DbwPage p = Page(title, dbwPagePicture).page;
    p.lines = std::move(lines);
    p.pictures = std::move(pictures);
    return p;
  }
  // Lists the mode numbers in the order they were set, in decimal as the log has them: mode 11h is
  // "17", 12h is "18" and the text mode is "3".
  std::vector<std::string> modes() {
    std::vector<std::string> out;
    std::string log = headlessBiosLog(s.pc);
    // Each entry runs from "mode " to the end of its line. Stepping on by the 5 characters of that
    // word keeps the search from finding the same entry again.
    for (size_t at = 0; (at = log.find("mode ", at)) != std::string::npos; at += 5)
      out.push_back(log.substr(at + 5, log.find('\n', at) - at - 5));
    return out;
  }
  // The text a row of a shot's character grid holds.
  static std::string gridRow(const GfxAdapter& g, int row) {
    std::string out;
    // The cells are stored row after row, gfxCols to a row.
    for (int c = 0; c < gfxCols; ++c) out += static_cast<char>(g.cells[static_cast<size_t>(row) * gfxCols + c].ch);
    return out;
  }
};

// Compares every pixel outside the bars with the decoded PNG, so planes, bit order, row order and
// position are all covered at once.
TEST_F(Pictures, ThePlanarScreenIsThePngPixelForPixel) {
  const struct {
    const char* name;
    const char* file;
    const char* where;
    int mode;
  } cases[] = {
      {"sixteen colours, centred", "logo.png", "CC", gfxModeVga16},
      {"two colours, bottom right", "screen.png", "BR", gfxModeVga2},
      {"two colours, centred", "screen.png", "CC", gfxModeVga2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    const tb::Pixels px = png(c.file);
    write(database({picturePage("Picture", {record(px, c.where)})}));
    screen.key(keyEnter);  // to the picture page
    screen.key('x');       // back
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    ASSERT_EQ(headlessGraphicsShots(s.pc), 1);
    const GfxAdapter& g = headlessGraphicsShot(s.pc, 0);
    EXPECT_EQ(g.mode, c.mode);
    // The position is worked out with picturePlace(), which has its own test, so that what is
    // checked here is the drawing at that position.
    const uint16_t header[8] = {code(c.where), 0, 0, static_cast<uint16_t>(px.width),
                                static_cast<uint16_t>(px.height), 1, 0, 0};
    const PicturePos at = picturePlace(header, {480, 16, true, true});
    // Video memory holds eight pixels to a byte, and drawing starts on a whole byte. An x of 270
    // becomes 277 / 8 = 34, times 8 = 272.
    const int left = (at.x + 7) / 8 * 8;  // rounded up to a whole byte
    int wrong = 0;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < gfxWidth; ++x) {
        const bool inside = x >= left && x < left + px.width && y >= at.y && y < at.y + px.height;
        // The bars are left out of the comparison because they hold text; they are checked through
        // the character grid below.
        const bool bar = y < 16 || y >= g.height - 16;
        if (bar) continue;
        // Outside the picture the screen must be black, which also shows that nothing is drawn
        // past its edges.
        const int want = inside ? shown(px, x - left, y - at.y, c.mode) : 0;
        // The counter goes up for each wrong pixel, but only the first four are printed, so a
        // shifted picture does not flood the output.
        if (gfxPixel(g, x, y) != want && ++wrong < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << gfxPixel(g, x, y) << " not " << want;
      }
    EXPECT_EQ(wrong, 0);
    // The title bar is the title, dark on white; the prompt bar likewise.
    EXPECT_NE(gridRow(g, 0).find("Picture"), std::string::npos);
    EXPECT_NE(gridRow(g, g.rows - 1).find(" Press any key to continue... "), std::string::npos);
    // A position found in row 0 is also an index into the cells, because that row comes first.
    const GfxCell& t = g.cells[static_cast<size_t>(gridRow(g, 0).find("Picture"))];
    EXPECT_EQ(t.fg, 0);
    EXPECT_EQ(t.bg, 15);
    EXPECT_EQ(gfxPixel(g, 0, 0), 15);  // the bar's block
  }
}

TEST_F(Pictures, TheTextLinesAndBarsByTheFlags) {
  // Without a title bar the text moves up to row 0; without a prompt bar the picture moves down by
  // the bar's 16 pixel rows. The two flags act independently of each other.
  const struct {
    const char* name;
    uint32_t flags;
    int firstTextRow;  // -1: not shown
    bool title, prompt;
  } cases[] = {
      {"both bars", 0, 1, true, true},
      {"no title", dbwPageNoTitle, 0, false, true},
      {"no prompt", dbwPageNoPrompt, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    DbwPage p = picturePage("Bars", {record(flat(16, 16, 1, 1), "BL")}, {"first line", "second"});
    // Added to the page's flags, not assigned, so that whatever picturePage() has set remains.
    p.flags |= c.flags;
    write(database({p}));
    screen.key(keyEnter);
    screen.key('x');
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    ASSERT_EQ(headlessGraphicsShots(s.pc), 1);
    const GfxAdapter& g = headlessGraphicsShot(s.pc, 0);
    EXPECT_EQ(gridRow(g, c.firstTextRow).substr(0, 10), "first line");
    EXPECT_EQ(gridRow(g, c.firstTextRow + 1).substr(0, 6), "second");
    EXPECT_EQ(gridRow(g, 0).find("Bars") != std::string::npos, c.title);
    EXPECT_EQ(gridRow(g, g.rows - 1).find("Press any key") != std::string::npos, c.prompt);
    // The picture sits on the last row above the prompt bar, or on the
    // screen's last pixel row.
    const int bottom = g.height - 1 - (c.prompt ? 16 : 0);
    // These three pixels pin down the lower edge and the right edge of the 16 by 16 square. With
    // both bars on a screen of 480 rows the bottom row is 463, so the square fills rows 448 to
    // 463, row 447 is black, and so is column 16.
    EXPECT_EQ(gfxPixel(g, 0, bottom), 15);
    EXPECT_EQ(gfxPixel(g, 0, bottom - 16), 0);
    EXPECT_EQ(gfxPixel(g, 16, bottom), 0);
  }
}

TEST_F(Pictures, BrowsingKeepsTheModeAndTextPagesEndIt) {
  // Browsing with + or - goes from picture to picture without text mode between them, and a page
  // that needs the same mode sets none: two one-plane pages log a single 17. Going back with
  // another key returns to text first, hence the 3 before each further picture. A + that leads
  // nowhere also restores the text screen, beeps, and then sets the picture's mode again.
  const struct {
    const char* name;
    std::vector<DbwPage> pages;
    std::vector<int> keys;
    std::vector<std::string> modes;  // set from the first picture page on
    const char* endTitle;
    int bells;
  } cases[] = {
      {"+ to another one-plane page keeps mode 11h",
       {picturePage("One", {record(flat(8, 8, 1, 1), "TL")}), picturePage("Two", {record(flat(8, 8, 1, 1), "TL")}),
        Page("Text").line("plain").page},
       {keyEnter, '+', '+', keyF10},
       {"17", "3"},
       "Text",
       0},
      {"+ to a four-plane page changes to 12h",
       {picturePage("One", {record(flat(8, 8, 1, 1), "TL")}),
        picturePage("Four", {record(flat(8, 8, 4, 9), "TL")}), Page("Text").line("plain").page},
       {keyEnter, '+', '+', keyF10},
       {"17", "18", "3"},
       "Text",
       0},
      {"- from the second picture page back to the first",
       {picturePage("One", {record(flat(8, 8, 1, 1), "TL")}), picturePage("Two", {record(flat(8, 8, 4, 2), "TL")})},
       {keyEnter, '+', '-', 'x', 'x', 'x', keyF10},
       // Back from One leads through the pages browsed: Two, One, Home.
       {"17", "18", "17", "3", "18", "3", "17", "3"},
       "Home",
       0},
      {"+ on the last page beeps and shows it again",
       {picturePage("Last", {record(flat(8, 8, 1, 1), "TL")})},
       {keyEnter, '+', 'x', keyF10},
       {"17", "3", "17", "3"},
       "Home",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(database(c.pages));
    for (int k : c.keys) screen.key(k);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    std::vector<std::string> m = modes();
    // Drops whatever was logged before the first picture, such as modes set at the start. Were
    // there no 17 at all, the list would become empty and the comparison would fail.
    m.erase(m.begin(), std::find(m.begin(), m.end(), "17"));
    EXPECT_EQ(m, c.modes);
    EXPECT_NE(titleRow().find(c.endTitle), std::string::npos) << titleRow();
    EXPECT_EQ(screen.bells(), c.bells);
  }
}

TEST_F(Pictures, BrowsingOnToATextPageShowsItThere) {
  fresh();
  write(database({picturePage("One", {record(flat(8, 8, 1, 1), "TL")}), Page("Text").line("plain").page}));
  screen.key(keyEnter);
  screen.key('+');
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_NE(titleRow().find("Text"), std::string::npos) << titleRow();
  // The picture page was visited and is on the history under the text page.
  const std::vector<std::string> visited = visitedTitles();
  EXPECT_NE(std::find(visited.begin(), visited.end(), "One"), visited.end());
  // The picture page is on the history below the text page (which F10
  // pushed).
  const std::vector<int> codes = historyCodes();
  // Guards the index below: with fewer than two entries the subtraction would wrap around.
  ASSERT_GE(codes.size(), 2u);
  // The history holds the page number for an ordinary page, and One is page 1.
  EXPECT_EQ(codes[codes.size() - 2], 1);
}

TEST_F(Pictures, AClickGoesBack) {
  fresh();
  // Clears only the flag that makes the viewer ignore the mouse and leaves the others alone. The
  // cast is needed because ~ works on an int.
  start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
  write(database({picturePage("One", {record(flat(8, 8, 1, 1), "TL")})}));
  screen.key(keyEnter);
  // The click comes once the picture is shown (the page before it looks at
  // the mouse while it waits, too).
  headlessPushPause(s.pc, 1);
  screen.click(40, 12);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0) << headlessBiosLog(s.pc) << headlessChars(s.pc);
  EXPECT_EQ(headlessGraphicsShots(s.pc), 1);
  EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
}

TEST_F(Pictures, AResizeIsNoAnswer) {
  fresh();
  write(database({picturePage("One", {record(flat(8, 8, 1, 1), "TL")}), Page("Text").line("plain").page}));
  screen.key(keyEnter);
  // If this word counted as a key, it would leave the picture, and the + after it would be given
  // on Home. The single picture and the title Text show that the page went on waiting.
  headlessPushBiosWord(s.pc, pcResizeKeyWord);  // the terminal changed size
  screen.key('+');  // still on the picture page: on to the text page
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(headlessGraphicsShots(s.pc), 1);
  EXPECT_NE(titleRow().find("Text"), std::string::npos) << titleRow();
}

TEST_F(Pictures, WithoutEgaOrVgaTheGraphicsNeededPageIsShown) {
  const struct {
    const char* name;
    int adapter;
    bool mapped;
    const char* title;
    int bells;
  } cases[] = {
      {"CGA, -14 mapped", pcClassCga, true, "Graphics needed", 0},
      {"monochrome, -14 mapped", pcClassMono, true, "Graphics needed", 0},
      {"CGA, -14 not mapped: home with a beep", pcClassCga, false, "Home", 1},
      {"EGA shows the picture", pcClassEga, true, "Home", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    // The machine is started again with the adapter of the case, and the video module is reset
    // after it so that it does not go on with what it knew of the previous adapter.
    headlessStart(s.pc, 25, 80, c.adapter);
    vidResetModule(s.ui);
    DbwDatabase db = database({picturePage("One", {record(flat(8, 8, 1, 1), "TL")}),
                               Page("Graphics needed").line("Sorry.").page});
    // Page 2 is the "Graphics needed" page, after Home and One. Without this mapping there is
    // nothing to show in place of the picture.
    if (c.mapped) db.topics.push_back({-14, 2});
    write(db);
    screen.key(keyEnter);
    // Only the picture page needs a key to be left. In the other cases no picture is waiting, and
    // F10 is given on the text page that is shown instead.
    if (c.adapter == pcClassEga) screen.key('x');
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_NE(titleRow().find(c.title), std::string::npos) << titleRow();
    EXPECT_EQ(screen.bells(), c.bells);
    EXPECT_EQ(headlessGraphicsShots(s.pc), c.adapter == pcClassEga ? 1 : 0);
    if (c.adapter == pcClassEga) {
      // EGA shows even this one-plane picture in its sixteen-colour mode.
      EXPECT_EQ(headlessGraphicsShot(s.pc, 0).mode, gfxModeEga16);
    }
  }
}

TEST_F(Pictures, TheTextScreenIsBackAfterwards) {
  fresh();
  write(database({picturePage("One", {record(flat(8, 8, 1, 1), "TL")})}));
  screen.key(keyEnter);
  screen.key('x');
  screen.key(keyF10);
  // The screen just before F10: Home again, as before the picture page.
  EXPECT_EQ(run(dbTopicHome), 0);
  // The mode and the row count come from the machine, the title and the link text from the screen:
  // both the mode and its contents have to be restored.
  EXPECT_EQ(pcVideoInfo(s.pc).mode, 3);
  EXPECT_EQ(pcVideoInfo(s.pc).rows, 25);
  EXPECT_NE(titleRow().find("Home"), std::string::npos);
  EXPECT_TRUE(screenHas("Pictures"));
}

// The picture title page (-10): chosen at start on EGA and VGA when the
// database has one (else the text title page, -9), shown as an
// announcement without a title bar; timed (while installing) without the
// prompt bar either.
TEST_F(Pictures, ThePictureTitlePageAtStart) {
  // The expected title page is the number of the page its topic is mapped to: 1 is the text page
  // Words, 2 the picture page. The prompt column matters only where a picture is shown.
  const struct {
    const char* name;
    int adapter;
    bool mapped;
    bool installing;
    int titlePage;  // viewerTitlePage
    bool prompt;
  } cases[] = {
      {"VGA with -10", pcClassVga, true, false, 2, true},
      {"VGA with -10, timed", pcClassVga, true, true, 2, false},
      {"EGA with -10", pcClassEga, true, false, 2, true},
      {"CGA: the text title page", pcClassCga, true, false, 1, false},
      {"VGA without -10", pcClassVga, false, false, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    headlessStart(s.pc, 25, 80, c.adapter);
    vidResetModule(s.ui);
    DbwDatabase db;
    db.pages.push_back(Page("Home").line("Welcome.").page);
    db.pages.push_back(Page("Words", dbwPageAnnounce).line("   WORDS").page);
    DbwPage title = picturePage("Picture title", {record(flat(16, 8, 1, 1), "CC")}, {"  the subtitle"});
    title.flags |= dbwPageAnnounce;
    db.pages.push_back(title);
    db.topics = {{dbTopicHome, 0}, {dbTopicTitle1, 1}};
    if (c.mapped) db.topics.push_back({dbTopicTitle2, 2});
    write(db);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(viewerTitlePage(s), c.titlePage);
    // Set after init() and before viewerRun(), which reads it while showing the page. A timed
    // title page ends by itself, so no key is queued for it.
    s.view.installing = c.installing;
    if (!c.installing) screen.key('x');  // past the title page
    // A key already waiting after a picture announcement is discarded:
    // F10 comes later.
    headlessPushPause(s.pc, 1);
    screen.key(keyF10);
    EXPECT_EQ(viewerRun(s, viewerTitlePage(s)), 0);
    const bool picture = c.titlePage == 2;
    ASSERT_EQ(headlessGraphicsShots(s.pc), picture ? 1 : 0);
    // The text title page leaves no graphics screen behind, so there is nothing further to
    // examine.
    if (!picture) continue;
    const GfxAdapter& g = headlessGraphicsShot(s.pc, 0);
    // The page's own text starts in the top row, where the title bar would otherwise stand.
    EXPECT_EQ(gridRow(g, 0).substr(0, 14), "  the subtitle");  // no title bar
    EXPECT_EQ(gridRow(g, g.rows - 1).find("Press any key") != std::string::npos, c.prompt);
    if (!c.installing) {
      EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
      EXPECT_NE(titleRow().find("Home"), std::string::npos) << titleRow();
    }
  }
}

}  // namespace
