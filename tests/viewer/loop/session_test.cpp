// Two sessions in one process: each has its own machine, heap, kernel,
// configuration, feature records, toolkit and viewer state, so that running
// one viewer leaves everything of the other as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "features/history.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "support/headless_screen.h"
#include "support/scratch_dir.h"
#include "text/str.h"
#include "ui/kbdkeys.h"
#include "ui/vid.h"
#include "viewer/loop/cmd.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace {

// One viewer with its own headless screen and start record, on a database
// of two pages: "<name> home" with a link to "<name> second".
struct World {
  explicit World(const std::string& name, const tsupport::ScratchDir& dir) {
    sessionReset(s);
    strCopy(s.config.strings.iniPath, dir.file(name + ".ini").c_str());
    DbwDatabase db;
    db.name = name;
    DbwPage home;
    home.title = name + " home";
    home.lines = {"Welcome to " + name + ".", "  " + name + " second"};
    home.links.push_back({1, 2, static_cast<int>(name.size()) + 7, 1, 0});
    DbwPage second;
    second.title = name + " second";
    second.lines = {"The second page of " + name + "."};
    db.pages = {home, second};
    db.topics.push_back({dbTopicHome, 0});
    const std::string path = dir.file(name + ".tmb");
    DbwError err;
    EXPECT_EQ(dbwWriteFile(db, path.c_str(), err), dbwOk) << err.message;

    kernelBlock.assign(65280, 0);
    cfgInitRecord(start);
    start.kernelMem = kernelBlock.data();
    start.kernelMemSize = static_cast<std::uint16_t>(kernelBlock.size());
    std::memcpy(start.colors, cfgColorDefaults, kColorCount);
    start.flags = cfgFlagNoShadow | cfgFlagMouseIgnore;
    start.window = CfgWindow{0, 0, 25, 80};
    strCopyMax(start.manStartupFile, path.c_str(), kStartupFileRoom);
  }
  ~World() {
    viewerDone(s);
    sessionReset(s);
  }

  int init() {
    const int rc = viewerInit(s, start);
    if (rc == 0) {
      histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0);
      histPush(s.features, s.heap, dbTopicHome, 0, -1, 0);
    }
    return rc;
  }
  bool shows(const std::string& text) const {
    return screen.chars().find(text) != std::string::npos;
  }
  std::string openName() const {
    DbInfo info{};
    if (dbGetInfo(s.kernel, &info) != dbOk || info.name == nullptr) return "";
    return info.name;
  }

  std::unique_ptr<Session> owner = std::make_unique<Session>();
  Session& s = *owner;
  HeadlessScreen screen{s.ui};
  Settings start;
  std::vector<std::uint8_t> kernelBlock;
};

TEST(Sessions, TwoViewersInOneProcessKeepTheirOwnState) {
  tsupport::ScratchDir dir("tsess");
  ASSERT_TRUE(dir.ok());
  World a("Alpha", dir);
  World b("Beta", dir);
  ASSERT_EQ(a.init(), 0);
  ASSERT_EQ(b.init(), 0);
  EXPECT_EQ(a.openName(), "Alpha");
  EXPECT_EQ(b.openName(), "Beta");

  // Alpha follows its link to the second page and leaves from there.
  a.screen.key(keyEnter);
  a.screen.key(keyF10);
  viewerRun(a.s, dbTopicHome);
  EXPECT_EQ(headlessExhaustedReads(a.s.pc), 0);
  EXPECT_TRUE(a.shows("Alpha second"));

  // Beta, run afterwards, shows its own home page and nothing of Alpha's;
  // Alpha's screen and open database stay as they were.
  const std::string alphaScreen = a.screen.chars();
  b.screen.key(keyF10);
  viewerRun(b.s, dbTopicHome);
  EXPECT_EQ(headlessExhaustedReads(b.s.pc), 0);
  EXPECT_TRUE(b.shows("Welcome to Beta."));
  EXPECT_FALSE(b.shows("Alpha"));
  EXPECT_EQ(a.screen.chars(), alphaScreen);
  EXPECT_EQ(a.openName(), "Alpha");

  // Each history holds only its own way: Alpha went through two pages,
  // Beta through one.
  EXPECT_EQ(histCount(a.s.features.history) - histCount(b.s.features.history), 1);

  // Alpha again, after Beta ran: its kernel still reads its own pages.
  a.screen.key(keyF10);
  viewerRun(a.s, 1);
  EXPECT_TRUE(a.shows("The second page of Alpha."));
  EXPECT_FALSE(a.shows("Beta"));
}

}  // namespace
