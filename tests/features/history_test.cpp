// The history stack: overflow keeping start-up's two entries, popping at the
// bottom, the newest entry, the database of each entry and going back into
// another database.
#include <string>
#include <vector>

#include "features_testutil.h"
#include "kernel/kernel_default.h"

namespace {

using ftest::FeatureTest;

std::vector<int> codes() {
  std::vector<int> out;
  for (int i = 0; i < histCount(); ++i) out.push_back(histEntry(i)->code);
  return out;
}

struct HistoryTest : FeatureTest {
  std::string guide;
  void SetUp() override {
    FeatureTest::SetUp();
    guide = writeDb(dir("d"), "guide.tmb", "Guide");
    ASSERT_EQ(databaseOpen(view_, guide.c_str()), 0);
  }
};

TEST_F(HistoryTest, OverflowKeepsEntriesZeroAndOneAndTheNewest) {
  histPush(-2, 0, -1, 0);
  histPush(-8, 0, -1, 0);
  for (int code = 1; code <= 18; ++code) histPush(code, code % 3, code * 2, 0);
  ASSERT_EQ(histCount(), kHistMax);
  std::vector<int> expected = {-2, -8};
  for (int code = 5; code <= 18; ++code) expected.push_back(code);
  EXPECT_EQ(codes(), expected);
  EXPECT_EQ(histNewest().code, 18);
  EXPECT_EQ(histNewest().topLine, 36);
}

TEST_F(HistoryTest, PopGivesTheLastPushedThenGoesDownToEntryZeroAndStays) {
  const VidRect link{10, 4, 20, 6};
  histPush(-2, 0, -1, 0);
  histPush(-8, 0, -1, 0);
  histPush(7, 3, 12, 3, &link);
  EXPECT_EQ(histNewest().kind, 3);

  EXPECT_EQ(histPop(view_), 0);
  const HistRec& e = histNewest();
  EXPECT_EQ(e.code, 7);
  EXPECT_EQ(e.link, 3);
  EXPECT_EQ(e.topLine, 12);
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.rect.left, 10);
  EXPECT_EQ(e.rect.bottom, 6);
  EXPECT_EQ(histCount(), 2);

  histPop(view_);
  EXPECT_EQ(histNewest().code, -8);
  histPop(view_);
  EXPECT_EQ(histNewest().code, -2);
  EXPECT_EQ(histCount(), 0);
  histPop(view_);  // at the bottom: entry 0 again
  EXPECT_EQ(histNewest().code, -2);
  EXPECT_EQ(histNewest().topLine, -1);
  EXPECT_EQ(histCount(), 0);
}

TEST_F(HistoryTest, EntryWithoutRectangleHasZeroBytesAndNamesTheOpenDatabase) {
  histPush(4, -1, 0, 1);
  const HistRec& e = *histEntry(0);
  EXPECT_EQ(e.rect.left + e.rect.top + e.rect.right + e.rect.bottom, 0);
  // The database was not listed: it is added under its name and path.
  ASSERT_EQ(fileListCount(), 1);
  EXPECT_EQ(e.database, 0);
  EXPECT_STREQ(fileListTitle(0), "Guide");
  EXPECT_STREQ(fileListPath(0), guide.c_str());
  EXPECT_EQ(fileListKind(0), fileKindDatabase);
}

TEST_F(HistoryTest, PushWithoutAListableDatabaseLeavesTheViewerWhenPopped) {
  fileOpenReset();  // nothing current
  histPush(5, 1, 2, 0);
  EXPECT_EQ(histEntry(0)->database, -1);
  EXPECT_EQ(histEntry(0)->code, -2);
  EXPECT_EQ(histPop(view_), 0);
  EXPECT_EQ(histNewest().code, -2);
}

TEST_F(HistoryTest, PopWithoutTableAndPushWithoutMemoryDoNothing) {
  EXPECT_EQ(histPop(view_), 0);
  EXPECT_EQ(histCount(), 0);
  EXPECT_EQ(histEntry(0), nullptr);
  ftest::HeapHog hog;
  histPush(1, 0, 0, 0);
  EXPECT_EQ(histCount(), 0);
  EXPECT_EQ(histEntry(0), nullptr);
  EXPECT_EQ(fileListCount(), 0);
}

TEST_F(HistoryTest, PoppingIntoAnotherDatabaseReopensItFirst) {
  const std::string other = writeDb(dir("e"), "other.tmb", "Other");
  histPush(-2, 0, -1, 0);
  histPush(2, 1, 5, 0);  // a page of Guide
  ASSERT_EQ(fileListAdd("Other", other.c_str(), fileListNeed(0), fileKindDatabase), 1);
  ASSERT_EQ(fileListAdd("Guide", guide.c_str(), 0, fileKindDatabase), 0);
  ASSERT_EQ(fileOpenEntry(view_, 1), 0);
  EXPECT_STREQ(fileCurrent().name, "Other");
  const int changes = fileChanges_;
  histPush(1, 0, 0, 0);  // a page of Other

  EXPECT_EQ(histPop(view_), 0);
  EXPECT_EQ(histNewest().code, 1);
  EXPECT_STREQ(fileCurrent().name, "Other");  // same database: not reopened
  EXPECT_EQ(fileChanges_, changes);

  EXPECT_EQ(histPop(view_), 0);
  EXPECT_EQ(histNewest().code, 2);
  EXPECT_EQ(histNewest().database, 0);
  EXPECT_STREQ(fileCurrent().name, "Guide");
  EXPECT_STREQ(fileCurrent().path, guide.c_str());
  EXPECT_EQ(fileChanges_, changes + 1);
  PageInfo info{};
  ASSERT_EQ(dbLoadPage(kernelDefault(), 2), dbOk);
  ASSERT_EQ(dbGetPageInfo(kernelDefault(), &info), dbOk);
  EXPECT_STREQ(info.title, "Guide page 2");
}

TEST_F(HistoryTest, PopReportsAFailedReopen) {
  const std::string other = writeDb(dir("e"), "other.tmb", "Other");
  histPush(3, 0, 0, 0);  // Guide
  ASSERT_EQ(fileListAdd("Other", other.c_str(), fileListNeed(0), fileKindDatabase), 1);
  ASSERT_EQ(fileOpenEntry(view_, 1), 0);
  std::filesystem::remove(guide);
  EXPECT_EQ(histPop(view_), dbFileError);
  EXPECT_EQ(histNewest().code, 3);
  EXPECT_FALSE(fileCurrent().open);
}

TEST_F(HistoryTest, FreeForgetsEverything) {
  histPush(3, 0, 0, 0);
  histFree();
  EXPECT_EQ(histCount(), 0);
  EXPECT_EQ(histEntry(0), nullptr);
  EXPECT_EQ(histNewest().code, 0);
  histPush(9, 0, 0, 0);  // a new table, cleared
  EXPECT_EQ(histEntry(1)->code, 0);
  EXPECT_EQ(histEntry(0)->code, 9);
}

}  // namespace
