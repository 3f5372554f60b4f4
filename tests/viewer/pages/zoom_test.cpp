// The page transition: the cells each kind leaves, that nothing outside the
// text area is touched, and the step delays.
#include <gtest/gtest.h>

#include <string>

#include "layout_fixture.h"
#include "platform/pc.h"
#include "viewer/pages/zoom.h"

namespace {

using vtest::PageBuilder;

constexpr uint8_t kBlank = 0x47;

class Zoom : public vtest::ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    openPage(PageBuilder(30).page);
    // Every cell of the screen holds an 'x' so that blanked cells show.
    vidFillRect(s.ui, VidRect{0, 0, 79, 24}, vidCell('x', 0x07));
  }

  // The whole screen with the text rectangle's cells as blanks of kBlank and
  // every other cell as it was.
  std::string expectedChars() const {
    std::string chars;
    const VidRect t = s.winLayout.text;
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; ++c) chars += vidInRect(t, c, r) ? ' ' : 'x';
      chars += '\n';
    }
    return chars;
  }
};

TEST_F(Zoom, EveryKindBlanksTheTextAreaOnly) {
  const VidRect text = s.winLayout.text;  // 1..76, 2..22
  const VidRect link{10, 5, 20, 7};
  struct {
    const char* name;
    int kind;
    VidRect from, to;
  } cases[] = {
      {"clear", 0, {}, text},
      {"wipe left to right", 1, {}, text},
      {"wipe right to left", 2, {}, text},
      {"zoom out of a link", 3, link, text},
      {"zoom into a link", 3, text, link},
      {"zoom from a rectangle reaching past the text", 3, VidRect{0, 0, 30, 3}, text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vidFillRect(s.ui, VidRect{0, 0, 79, 24}, vidCell('x', 0x07));
    zoomEffect(s, c.kind, c.from, c.to, kBlank);
    EXPECT_EQ(screen.chars(), expectedChars());
    std::string blanks;
    for (int i = text.left; i <= text.right; ++i) blanks += "47";
    EXPECT_EQ(screen.attrRow(12, text.left, text.right), blanks);
  }
}

TEST_F(Zoom, OutlineLeavesItsTrailBetweenTheRectangles) {
  // The moving outline crosses cells outside both rectangles; only the wider
  // one (the target here) is cleared at the end, so the trail stays visible.
  const VidRect from{5, 5, 7, 6}, to{40, 15, 60, 20};
  zoomEffect(s, 3, from, to, kBlank);
  // Step 17: top-left (5,5)->(40,15) is at (22,10), bottom-right
  // (7,6)->(60,20) at (24,10).
  EXPECT_EQ(screen.row(10, 22, 24), "   ");
  EXPECT_EQ(screen.row(5, 30, 30), "x");   // the top row is left at once
  EXPECT_EQ(screen.row(20, 5, 5), "x");   // far from the path
  EXPECT_EQ(screen.row(5, 5, 5), "x");    // the start itself is never drawn
  for (int r = to.top; r <= to.bottom; ++r) EXPECT_EQ(screen.row(r, 40, 60), std::string(21, ' '));
}

TEST_F(Zoom, UnknownKindDoesNothing) {
  zoomEffect(s, 4, VidRect{}, s.winLayout.text, kBlank);
  EXPECT_EQ(screen.row(12, 0, 9), "xxxxxxxxxx");
}

TEST_F(Zoom, NoDelayWithSnowControl) {
  live().flags |= cfgFlagCgaSnow;
  const uint32_t before = tmrTicks(s.ui);
  zoomEffect(s, 1, VidRect{}, s.winLayout.text, kBlank);
  zoomEffect(s, 3, VidRect{10, 5, 20, 7}, s.winLayout.text, kBlank);
  EXPECT_EQ(tmrTicks(s.ui), before);
  EXPECT_EQ(zoomStepDelay(s), 0);

  live().flags &= ~cfgFlagCgaSnow;
  vidSetSnow(s.ui, 1);  // the screen layer's own snow flag counts too
  EXPECT_EQ(zoomStepDelay(s), 0);
  vidSetSnow(s.ui, 0);
}

TEST_F(Zoom, StepsWaitWithoutSnowControl) {
  // 76 columns of 4 ms each on a fast machine: time passes.
  tmrCalibrate(s.ui);
  ASSERT_EQ(zoomStepDelay(s), 4);
  const uint32_t before = tmrTicks(s.ui);
  zoomEffect(s, 1, VidRect{}, s.winLayout.text, kBlank);
  EXPECT_GT(tmrTicks(s.ui) - before, 1u);
}

// A step that changes no cell (the window already shows the blanks it
// draws: an empty window, a page left blank) has nothing to show and is not
// waited for; the steps that do draw still wait.
TEST_F(Zoom, StepsWithNothingToDrawAreNotWaitedFor) {
  tmrCalibrate(s.ui);
  ASSERT_EQ(zoomStepDelay(s), 4);
  const VidRect text = s.winLayout.text;
  const VidRect link{10, 5, 20, 7};
  struct {
    const char* name;
    int kind;
    VidRect from, to;
  } cases[] = {
      {"wipe left to right", 1, {}, text},
      {"wipe right to left", 2, {}, text},
      {"zoom out of a link", 3, link, text},
      {"zoom into a link", 3, text, link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vidFillRect(s.ui, text, vidCell(' ', kBlank));
    uint32_t before = tmrTicks(s.ui);
    zoomEffect(s, c.kind, c.from, c.to, kBlank);
    EXPECT_EQ(tmrTicks(s.ui), before) << "nothing to draw";
    EXPECT_EQ(screen.chars(), expectedChars());
    vidFillRect(s.ui, text, vidCell('x', 0x07));
    before = tmrTicks(s.ui);
    zoomEffect(s, c.kind, c.from, c.to, kBlank);
    EXPECT_GT(tmrTicks(s.ui) - before, 0u) << "every step draws";
  }
}

TEST_F(Zoom, StepDelayFollowsTheCalibration) {
  // One keyboard look costs this many nanoseconds; the calibration counts
  // looks per millisecond.
  struct {
    uint32_t lookNs;
    int ms;
  } cases[] = {{1000, 4}, {5000, 3}, {10000, 1}, {20000, 0}};
  for (auto c : cases) {
    tmrResetModule(s.ui);
    headlessSetLookCost(s.pc, c.lookNs);
    EXPECT_EQ(zoomStepDelay(s), c.ms) << c.lookNs << " ns a look, " << tmrPollsPerMs(s.ui) << " looks/ms";
  }
  headlessSetLookCost(s.pc, 1000);
}

}  // namespace
