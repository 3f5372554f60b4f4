// The history stack: overflow keeping start-up's two entries, popping at the
// bottom, the newest entry, the database of each entry and going back into
// another database.
#include <string>
#include <vector>

#include "features_testutil.h"

namespace {

using ftest::FeatureTest;

// The tests push entries of code, link, top line and kind onto a stack of limited size and pop
// them again, with codes() listing the codes from oldest to newest. A pop lowers the count, and
// histNewest then gives the entry just popped. Each entry also holds the file-list index of the
// database that was current when it was pushed, so a pop may have to reopen a file, and its result
// tells whether that worked. The table itself is made by the first push and dropped by histFree.
std::vector<int> codes(const History& h) {
  std::vector<int> out;
  for (int i = 0; i < histCount(h); ++i) out.push_back(histEntry(h, i)->code);
  return out;
}

// Guide is opened before every test because a push takes its database from the current file. If
// that assertion fails, the test body is not run.
struct HistoryTest : FeatureTest {
  std::string guide;
  void SetUp() override {
    FeatureTest::SetUp();
    guide = writeDb(dir("d"), "guide.tmb", "Guide");
    ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  }
};

TEST_F(HistoryTest, OverflowKeepsEntriesZeroAndOneAndTheNewest) {
  histPush(f_, heap_, -2, 0, -1, 0);
  histPush(f_, heap_, -8, 0, -1, 0);
  // With the two entries above, 20 are pushed. The first two stay and codes 1 to 4 drop out, which
  // leaves -2, -8 and 5 to 18: 16 entries, the value kHistMax must have here.
  for (int code = 1; code <= 18; ++code) histPush(f_, heap_, code, code % 3, code * 2, 0);
  ASSERT_EQ(histCount(f_.history), kHistMax);
  std::vector<int> expected = {-2, -8};
  for (int code = 5; code <= 18; ++code) expected.push_back(code);
  EXPECT_EQ(codes(f_.history), expected);
  EXPECT_EQ(histNewest(f_.history).code, 18);
  // The top line was pushed as code * 2, so 18 gives 36.
  EXPECT_EQ(histNewest(f_.history).topLine, 36);
}

TEST_F(HistoryTest, PopGivesTheLastPushedThenGoesDownToEntryZeroAndStays) {
  const VidRect link{10, 4, 20, 6};
  histPush(f_, heap_, -2, 0, -1, 0);
  histPush(f_, heap_, -8, 0, -1, 0);
  histPush(f_, heap_, 7, 3, 12, 3, &link);
  EXPECT_EQ(histNewest(f_.history).kind, 3);

  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), 0);
  // The popped entry is read in place after the count has gone from 3 to 2; a later push may
  // overwrite that slot.
  const HistRec& e = histNewest(f_.history);
  EXPECT_EQ(e.code, 7);
  EXPECT_EQ(e.link, 3);
  EXPECT_EQ(e.topLine, 12);
  EXPECT_EQ(e.kind, 3);
  EXPECT_EQ(e.rect.left, 10);
  EXPECT_EQ(e.rect.bottom, 6);
  EXPECT_EQ(histCount(f_.history), 2);

  histPop(view_, f_, kern_, config_, heap_, ui_);
  EXPECT_EQ(histNewest(f_.history).code, -8);
  histPop(view_, f_, kern_, config_, heap_, ui_);
  EXPECT_EQ(histNewest(f_.history).code, -2);
  EXPECT_EQ(histCount(f_.history), 0);
  histPop(view_, f_, kern_, config_, heap_, ui_);  // at the bottom: entry 0 again
  EXPECT_EQ(histNewest(f_.history).code, -2);
  EXPECT_EQ(histNewest(f_.history).topLine, -1);
  EXPECT_EQ(histCount(f_.history), 0);
}

TEST_F(HistoryTest, EntryWithoutRectangleHasZeroBytesAndNamesTheOpenDatabase) {
  histPush(f_, heap_, 4, -1, 0, 1);
  const HistRec& e = *histEntry(f_.history, 0);
  EXPECT_EQ(e.rect.left + e.rect.top + e.rect.right + e.rect.bottom, 0);
  // The database was not listed: it is added under its name and path.
  ASSERT_EQ(fileListCount(f_.fileList), 1);
  EXPECT_EQ(e.database, 0);
  EXPECT_STREQ(fileListTitle(f_.fileList, 0), "Guide");
  EXPECT_STREQ(fileListPath(f_.fileList, 0), guide.c_str());
  EXPECT_EQ(fileListKind(f_.fileList, 0), fileKindDatabase);
}

TEST_F(HistoryTest, PushWithoutAListableDatabaseLeavesTheViewerWhenPopped) {
  fileOpenReset(f_.current);  // nothing current
  histPush(f_, heap_, 5, 1, 2, 0);
  EXPECT_EQ(histEntry(f_.history, 0)->database, -1);
  // The pushed code 5 is replaced by -2 when no database can be named. With database -1 the pop
  // has nothing to reopen and returns 0.
  EXPECT_EQ(histEntry(f_.history, 0)->code, -2);
  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), 0);
  EXPECT_EQ(histNewest(f_.history).code, -2);
}

TEST_F(HistoryTest, PopWithoutTableAndPushWithoutMemoryDoNothing) {
  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), 0);
  EXPECT_EQ(histCount(f_.history), 0);
  EXPECT_EQ(histEntry(f_.history, 0), nullptr);
  // The heap is used up before the first push, so the table cannot be made. The push must then
  // leave the file list alone too.
  ftest::HeapHog hog(heap_);
  histPush(f_, heap_, 1, 0, 0, 0);
  EXPECT_EQ(histCount(f_.history), 0);
  EXPECT_EQ(histEntry(f_.history, 0), nullptr);
  EXPECT_EQ(fileListCount(f_.fileList), 0);
}

TEST_F(HistoryTest, PoppingIntoAnotherDatabaseReopensItFirst) {
  const std::string other = writeDb(dir("e"), "other.tmb", "Other");
  histPush(f_, heap_, -2, 0, -1, 0);
  histPush(f_, heap_, 2, 1, 5, 0);  // a page of Guide
  // Guide was listed as entry 0 by the first push, so Other becomes 1.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Other", other.c_str(), fileListNeed(f_.fileList, 0),
                        fileKindDatabase),
            1);
  // Adding Guide again under the same title and path gives back index 0 and moves nothing, so
  // indexes already held by history entries stay valid.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Guide", guide.c_str(), 0, fileKindDatabase), 0);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  EXPECT_STREQ(f_.current.name, "Other");
  // The count is taken after Other is open, so that only changes made by the pops are measured:
  // none for the first, one for the second.
  const int changes = fileChanges_;
  histPush(f_, heap_, 1, 0, 0, 0);  // a page of Other

  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), 0);
  EXPECT_EQ(histNewest(f_.history).code, 1);
  EXPECT_STREQ(f_.current.name, "Other");  // same database: not reopened
  EXPECT_EQ(fileChanges_, changes);

  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), 0);
  EXPECT_EQ(histNewest(f_.history).code, 2);
  EXPECT_EQ(histNewest(f_.history).database, 0);
  EXPECT_STREQ(f_.current.name, "Guide");
  EXPECT_STREQ(f_.current.path, guide.c_str());
  EXPECT_EQ(fileChanges_, changes + 1);
  PageInfo info{};
  // Loading a page shows that the kernel really holds Guide again, not just that the current
  // file's name changed.
  ASSERT_EQ(dbLoadPage(kern_, 2), dbOk);
  ASSERT_EQ(dbGetPageInfo(kern_, &info), dbOk);
  EXPECT_STREQ(info.title, "Guide page 2");
}

TEST_F(HistoryTest, PopReportsAFailedReopen) {
  const std::string other = writeDb(dir("e"), "other.tmb", "Other");
  histPush(f_, heap_, 3, 0, 0, 0);  // Guide
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Other", other.c_str(), fileListNeed(f_.fileList, 0),
                        fileKindDatabase),
            1);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  // Guide's file is deleted while Other is the open one, so the reopen during the pop must fail.
  std::filesystem::remove(guide);
  EXPECT_EQ(histPop(view_, f_, kern_, config_, heap_, ui_), dbFileError);
  // The entry is popped even though its database could not be opened, and no file is current
  // afterwards.
  EXPECT_EQ(histNewest(f_.history).code, 3);
  EXPECT_FALSE(f_.current.open);
}

TEST_F(HistoryTest, FreeForgetsEverything) {
  histPush(f_, heap_, 3, 0, 0, 0);
  histFree(f_.history, heap_);
  EXPECT_EQ(histCount(f_.history), 0);
  EXPECT_EQ(histEntry(f_.history, 0), nullptr);
  // Without a table histNewest still gives an entry, with code 0, where histEntry gives null.
  EXPECT_EQ(histNewest(f_.history).code, 0);
  histPush(f_, heap_, 9, 0, 0, 0);  // a new table, cleared
  // Slot 1 lies past the count of 1 but can still be read; its 0 shows that the new table holds
  // nothing from before.
  EXPECT_EQ(histEntry(f_.history, 1)->code, 0);
  EXPECT_EQ(histEntry(f_.history, 0)->code, 9);
}

}  // namespace
