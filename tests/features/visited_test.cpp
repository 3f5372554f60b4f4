// The visited list: distinct titles moved to the end, the limit of 20, and
// each entry's database.
#include <string>
#include <vector>

#include "features_testutil.h"

namespace {

using ftest::FeatureTest;

// The tests add page titles with visitedAdd and read the list back from oldest to newest. The
// title alone decides whether a page is already listed: a known one moves to the end, a new one is
// appended, and the oldest goes when the list is full. Each entry also keeps a file-list index,
// through which its database's name is found.
std::vector<std::string> visitedTitles(const Visited& v) {
  std::vector<std::string> out;
  for (int i = 0; i < visitedCount(v); ++i) out.emplace_back(visitedTitle(v, i));
  return out;
}

TEST_F(FeatureTest, SameTitleIsKeptOnceAndMovedToTheEnd) {
  visitedAdd(f_, heap_, 1, "Intro");
  visitedAdd(f_, heap_, 2, "Keys");
  visitedAdd(f_, heap_, 3, "Mouse");
  visitedAdd(f_, heap_, 1, "Intro");   // the same page again
  visitedAdd(f_, heap_, 9, "Keys");    // another page with the same title
  // The order goes from Intro, Keys, Mouse to Keys, Mouse, Intro and then to Mouse, Intro, Keys.
  EXPECT_EQ(visitedTitles(f_.visited), (std::vector<std::string>{"Mouse", "Intro", "Keys"}));
  EXPECT_EQ(visitedCode(f_.visited, 2), 2);  // the entry keeps its old code
  EXPECT_EQ(visitedCode(f_.visited, 1), 1);
  visitedAdd(f_, heap_, 4, "keys");  // titles compare exactly
  EXPECT_EQ(visitedCount(f_.visited), 4);
}

TEST_F(FeatureTest, TwentyEntriesAtMostTheOldestGoesFirst) {
  // Pages 0 to 22 make 23 titles for 20 places, so 0, 1 and 2 drop out and Page 3 comes first.
  for (int i = 0; i < 23; ++i) visitedAdd(f_, heap_, i, ("Page " + std::to_string(i)).c_str());
  ASSERT_EQ(visitedCount(f_.visited), kVisitedMax);
  EXPECT_STREQ(visitedTitle(f_.visited, 0), "Page 3");
  EXPECT_STREQ(visitedTitle(f_.visited, 19), "Page 22");
  EXPECT_EQ(visitedCode(f_.visited, 19), 22);
  // Outside the list a title is null and a code is -1.
  EXPECT_EQ(visitedTitle(f_.visited, 20), nullptr);
  EXPECT_EQ(visitedCode(f_.visited, -1), -1);
}

TEST_F(FeatureTest, EntriesNameTheirDatabaseThroughTheFileList) {
  const std::string d = dir("d");
  const std::string guide = writeDb(d, "guide.tmb", "Guide");
  const std::string other = writeDb(d, "other.tmb", "Other");
  ASSERT_EQ(databaseOpen(view_, f_, kern_, config_, heap_, ui_, guide.c_str()), 0);
  visitedAdd(f_, heap_, 0, "Guide page 0");
  // Index 1 shows that the visit above has already listed Guide as entry 0; databaseOpen alone
  // does not list it.
  ASSERT_EQ(fileListAdd(f_.fileList, heap_, "Other", other.c_str(), 1000, fileKindDatabase), 1);
  ASSERT_EQ(fileOpenEntry(view_, f_, kern_, config_, heap_, ui_, 1), 0);
  visitedAdd(f_, heap_, 1, "Other page 1");
  EXPECT_EQ(visitedDatabase(f_.visited, 0), 0);
  EXPECT_EQ(visitedDatabase(f_.visited, 1), 1);
  EXPECT_STREQ(visitedDatabaseName(f_.visited, f_.fileList, 0), "Guide");
  EXPECT_STREQ(visitedDatabaseName(f_.visited, f_.fileList, 1), "Other");
  EXPECT_EQ(visitedDatabaseName(f_.visited, f_.fileList, 2), nullptr);
}

TEST_F(FeatureTest, NothingIsRecordedWithoutMemory) {
  visitedAdd(f_, heap_, 1, "Kept");
  // The heap is filled only after one title is stored, so the next add fails on memory and must
  // leave that entry as it was.
  ftest::HeapHog hog(heap_);
  visitedAdd(f_, heap_, 2, "A title without room");
  EXPECT_EQ(visitedCount(f_.visited), 1);
  visitedAdd(f_, heap_, 1, "Kept");  // moving needs no memory
  EXPECT_EQ(visitedCount(f_.visited), 1);
}

}  // namespace
