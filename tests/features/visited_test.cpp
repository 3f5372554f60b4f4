// The visited list: distinct titles moved to the end, the limit of 20, and
// each entry's database.
#include <string>
#include <vector>

#include "features_testutil.h"

namespace {

using ftest::FeatureTest;

std::vector<std::string> visitedTitles() {
  std::vector<std::string> out;
  for (int i = 0; i < visitedCount(); ++i) out.emplace_back(visitedTitle(i));
  return out;
}

TEST_F(FeatureTest, SameTitleIsKeptOnceAndMovedToTheEnd) {
  visitedAdd(1, "Intro");
  visitedAdd(2, "Keys");
  visitedAdd(3, "Mouse");
  visitedAdd(1, "Intro");   // the same page again
  visitedAdd(9, "Keys");    // another page with the same title
  EXPECT_EQ(visitedTitles(), (std::vector<std::string>{"Mouse", "Intro", "Keys"}));
  EXPECT_EQ(visitedCode(2), 2);  // the entry keeps its old code
  EXPECT_EQ(visitedCode(1), 1);
  visitedAdd(4, "keys");  // titles compare exactly
  EXPECT_EQ(visitedCount(), 4);
}

TEST_F(FeatureTest, TwentyEntriesAtMostTheOldestGoesFirst) {
  for (int i = 0; i < 23; ++i) visitedAdd(i, ("Page " + std::to_string(i)).c_str());
  ASSERT_EQ(visitedCount(), kVisitedMax);
  EXPECT_STREQ(visitedTitle(0), "Page 3");
  EXPECT_STREQ(visitedTitle(19), "Page 22");
  EXPECT_EQ(visitedCode(19), 22);
  EXPECT_EQ(visitedTitle(20), nullptr);
  EXPECT_EQ(visitedCode(-1), -1);
}

TEST_F(FeatureTest, EntriesNameTheirDatabaseThroughTheFileList) {
  const std::string d = dir("d");
  const std::string guide = writeDb(d, "guide.tmb", "Guide");
  const std::string other = writeDb(d, "other.tmb", "Other");
  ASSERT_EQ(databaseOpen(view_, guide.c_str()), 0);
  visitedAdd(0, "Guide page 0");
  ASSERT_EQ(fileListAdd("Other", other.c_str(), 1000, fileKindDatabase), 1);
  ASSERT_EQ(fileOpenEntry(view_, 1), 0);
  visitedAdd(1, "Other page 1");
  EXPECT_EQ(visitedDatabase(0), 0);
  EXPECT_EQ(visitedDatabase(1), 1);
  EXPECT_STREQ(visitedDatabaseName(0), "Guide");
  EXPECT_STREQ(visitedDatabaseName(1), "Other");
  EXPECT_EQ(visitedDatabaseName(2), nullptr);
}

TEST_F(FeatureTest, NothingIsRecordedWithoutMemory) {
  visitedAdd(1, "Kept");
  ftest::HeapHog hog;
  visitedAdd(2, "A title without room");
  EXPECT_EQ(visitedCount(), 1);
  visitedAdd(1, "Kept");  // moving needs no memory
  EXPECT_EQ(visitedCount(), 1);
}

}  // namespace
