// Starting, running and closing the viewer: the result codes of each entry.
#include <gtest/gtest.h>

#include "viewer_fixture.h"
#include "kernel/kernel.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// Builds the smallest database the start tests need: one page, number 0. With mapHome false the
// page is still there, but topic -8 leads nowhere, which is how viewNoHome is provoked. A window
// string becomes the "Window" setting in the order top, left, height, width, so "0,0,7,80" asks
// for 7 rows.
DbwDatabase oneHome(bool mapHome = true, const char* window = nullptr) {
  DbwDatabase db;
  if (window) db.settings.push_back({"Window", window});
  db.pages.push_back(Page("Home").line("Home text.").page);
  if (mapHome) db.topics.push_back({dbTopicHome, 0});
  return db;
}

TEST_F(ViewerLoop, InitResultCodes) {
  const struct {
    const char* name;
    int expected;
    // Runs after the default database is written, so a case can either change the start record or
    // write another database over it. Here s is the start record, not the fixture's session. The
    // lambdas capture nothing, as a plain function pointer requires, and so get the fixture as t.
    void (*prepare)(ViewerLoop& t, Settings& s);
  } cases[] = {
      {"a database with a home page", viewOk, [](ViewerLoop&, Settings&) {}},
      {"no start database named", viewNoDatabase,
       [](ViewerLoop&, Settings& s) { s.manStartupFile[0] = '\0'; }},
      {"start database missing", dbFileError,
       [](ViewerLoop&, Settings& s) { strCopy(s.manStartupFile, "/tmp/no-such-dir-x/a.tmb"); }},
      {"kernel heap smaller than the need", viewNoMemory,
       [](ViewerLoop&, Settings& s) { s.kernelMemSize = 200; }},
      {"database window of 7 rows", viewSmallWindow,
       [](ViewerLoop& t, Settings&) { t.write(oneHome(true, "0,0,7,80")); }},
      {"database window of 8 rows", viewOk,
       [](ViewerLoop& t, Settings&) { t.write(oneHome(true, "0,0,8,80")); }},
      {"no page for the home code", viewNoHome,
       [](ViewerLoop& t, Settings&) { t.write(oneHome(false)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(oneHome());
    c.prepare(*this, start);
    EXPECT_EQ(viewerInit(s, start), c.expected);
    // Closing reports viewOk only after a start that succeeded; a failed viewerInit must leave the
    // session as not started.
    EXPECT_EQ(viewerDone(s), c.expected == viewOk ? viewOk : viewNotStarted);
  }
}

// A failed start leaves one line saying what is wrong.
TEST_F(ViewerLoop, InitFailuresSayWhatIsWrong) {
  const struct {
    const char* name;
    void (*prepare)(ViewerLoop& t, Settings& s);
    // Only part of the message is compared: the heap case begins at "bytes", so the amount the
    // kernel asks for may change without breaking the test.
    std::string detail;
  } cases[] = {
      {"a database with a home page", [](ViewerLoop&, Settings&) {}, ""},
      {"start database missing",
       [](ViewerLoop&, Settings& s) { strCopy(s.manStartupFile, "/tmp/no-such-dir-x/a.tmb"); },
       "It cannot be read, or it is not a hypertext database."},
      {"kernel heap smaller than the need", [](ViewerLoop&, Settings& s) { s.kernelMemSize = 200; },
       "bytes of memory; 200 are there."},
      {"database window of 7 rows", [](ViewerLoop& t, Settings&) { t.write(oneHome(true, "0,0,7,80")); },
       "The window needs 8 rows and has 7."},
      {"no page for the home code", [](ViewerLoop& t, Settings&) { t.write(oneHome(false)); },
       "The database has no contents page (topic -8)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    write(oneHome());
    c.prepare(*this, start);
    viewerInit(s, start);
    // An empty detail needs its own comparison, because find("") succeeds at position 0 of
    // whatever message is there.
    if (c.detail.empty())
      EXPECT_EQ(s.view.failureDetail, "");
    else
      EXPECT_NE(s.view.failureDetail.find(c.detail), std::string::npos) << s.view.failureDetail;
    viewerDone(s);
  }
}

// Walks one session through its states. The refused second viewerInit must not disturb the first
// start, which is why the viewerDone after it still returns viewOk.
TEST_F(ViewerLoop, EntriesBeforeAndAfterInit) {
  write(oneHome());
  EXPECT_EQ(viewerRun(s, dbTopicHome), viewNotStarted);
  EXPECT_EQ(viewerDone(s), viewNotStarted);
  EXPECT_EQ(viewerInit(s, start), viewOk);
  EXPECT_EQ(viewerInit(s, start), viewStartedTwice);
  EXPECT_EQ(viewerDone(s), viewOk);
  EXPECT_EQ(viewerDone(s), viewNotStarted);
  EXPECT_EQ(viewerInit(s, start), viewOk);  // started again after closing
}

// Page 3 cannot be loaded, and neither can the home page the loop falls back to. It has to give up
// with 5 after a single bell instead of trying home again and again.
TEST_F(ViewerLoop, TheLoopEndsWithFiveWhenNotEvenHomeLoads) {
  write(oneHome());
  ASSERT_EQ(init(), 0);
  dbClose(s.kernel);  // no page can be loaded any more
  EXPECT_EQ(cmdLoop(s, 3), 5);
  EXPECT_EQ(screen.bells(), 1);
}

TEST_F(ViewerLoop, TheLiveRecordIsACopyOfTheStartRecord) {
  write(oneHome());
  start.flags |= cfgFlagTrackOff;
  ASSERT_EQ(viewerInit(s, start), viewOk);
  // Changed after the start on purpose: if the viewer still looked at the caller's record, the
  // flag would be gone from the live one.
  start.flags = 0;
  EXPECT_TRUE(s.view.live.flags & cfgFlagTrackOff);
  // Compares addresses, not contents: the window toolkit has to read the live record itself, so
  // that later changes to it are seen there too.
  EXPECT_EQ(&winSettings(s.ui), &s.view.live);
}

TEST(CommandCodes, CommandsAndTopicCodes) {
  // Commands fill -2 to -6, -16 to -24 and -26 to -30; the codes between these runs are not
  // commands.
  for (int code : {-2, -3, -4, -5, -6, -16, -17, -18, -19, -20, -21, -22, -23, -24, -26, -27, -28,
                   -29, -30})
    EXPECT_TRUE(cmdIsCommand(code)) << code;
  // Page numbers, the gaps between the runs, and both neighbours of the last run's outer ends: -25
  // and -31.
  for (int code : {0, 5, -1, -7, -8, -9, -10, -11, -12, -13, -14, -15, -25, -31})
    EXPECT_FALSE(cmdIsCommand(code)) << code;
  for (int code : {-3})
    EXPECT_TRUE(cmdIsUnimplemented(code)) << code;
  // The other commands, plus -8, which is a topic code: not being a command does not make a code
  // unimplemented.
  for (int code : {-2, -4, -5, -6, -16, -17, -18, -19, -20, -21, -22, -23, -24, -26, -27, -28, -29, -30, -8})
    EXPECT_FALSE(cmdIsUnimplemented(code)) << code;
}

// A window as wide as the old screen takes the new width, and one that touched the bottom row
// keeps touching it: top 13 with height 12 ends at row 25, so on 20 rows the top becomes 20 - 12 =
// 8, and on 30 rows 18. In the last case 22 rows do not fit into 16, so the height is cut and the
// top moves to 0.
TEST(WindowFit, FollowsTheScreen) {
  const struct {
    const char* name;
    CfgWindow before;
    int oldRows, oldCols, rows, cols;
    CfgWindow after;
  } cases[] = {
      {"full screen grows", {0, 0, 25, 80}, 25, 80, 40, 120, {0, 0, 40, 120}},
      {"full screen shrinks", {0, 0, 40, 120}, 40, 120, 24, 80, {0, 0, 24, 80}},
      {"top half keeps its size", {0, 0, 12, 80}, 25, 80, 40, 100, {0, 0, 12, 100}},
      {"bottom half moves up on a smaller screen", {13, 0, 12, 80}, 25, 80, 20, 80,
       {8, 0, 12, 80}},
      {"bottom half stays at the bottom of a taller screen", {13, 0, 12, 80}, 25, 80, 30, 100,
       {18, 0, 12, 100}},
      {"a small window stays where it is", {5, 10, 10, 40}, 25, 80, 50, 132, {5, 10, 10, 40}},
      {"a window larger than the new screen is cut", {2, 0, 22, 80}, 30, 90, 16, 80,
       {0, 0, 16, 80}},
  };
  for (const auto& c : cases) {
    CfgWindow w = c.before;
    viewFitWindow(w, c.oldRows, c.oldCols, c.rows, c.cols);
    EXPECT_EQ(w.top, c.after.top) << c.name;
    EXPECT_EQ(w.left, c.after.left) << c.name;
    EXPECT_EQ(w.height, c.after.height) << c.name;
    EXPECT_EQ(w.width, c.after.width) << c.name;
  }
}

}  // namespace
