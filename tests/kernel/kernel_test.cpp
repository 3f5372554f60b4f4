// Kernel objects: each holds its own database and page, a moved Kernel takes
// them along, and dbReset starts one afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kernel/db.h"
#include "kernel/kernel.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

DbwDatabase twoPages(const std::string& name, const std::string& text) {
  DbwDatabase db;
  db.name = name;
  db.topics = {{-8, 1}};
  for (int p = 0; p < 2; ++p) {
    DbwPage page;
    page.title = name + " page " + std::to_string(p);
    page.lines = {text + " " + std::to_string(p)};
    db.pages.push_back(page);
  }
  return db;
}

std::string line0(Kernel& k) {
  char out[dbLineMax];
  if (dbGetLine(k, 0, sizeof out, out) != dbOk) return "<none>";
  return out;
}

std::string name(const Kernel& k) {
  DbInfo info{};
  if (dbGetInfo(k, &info) != dbOk) return "<closed>";
  return info.name;
}

class KernelObject : public KernelTest {
 protected:
  // Opens `db` in `kernel` with a heap of its own.
  int open(Kernel& kernel, const DbwDatabase& db, const std::string& file) {
    heaps_.emplace_back(65535);
    return dbOpen(kernel, tmp_.write(file, build(db)).c_str(), heaps_.back());
  }
  std::vector<std::vector<std::uint8_t>> heaps_;
};

TEST_F(KernelObject, TwoKernelsHoldTwoDatabases) {
  Kernel other;
  ASSERT_EQ(open(k, twoPages("First", "alpha"), "a.tmb"), dbOk);
  ASSERT_EQ(open(other, twoPages("Second", "beta"), "b.tmb"), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  ASSERT_EQ(dbLoadPage(other, 1), dbOk);
  EXPECT_EQ(name(k), "First");
  EXPECT_EQ(name(other), "Second");
  EXPECT_EQ(line0(k), "alpha 0");
  EXPECT_EQ(line0(other), "beta 1");

  // Loading and closing in one leaves the other as it was.
  ASSERT_EQ(dbLoadPage(other, 0), dbOk);
  EXPECT_EQ(line0(k), "alpha 0");
  dbClose(k);
  EXPECT_EQ(name(k), "<closed>");
  EXPECT_EQ(line0(other), "beta 0");
  EXPECT_EQ(name(other), "Second");
}

TEST_F(KernelObject, MovedKernelKeepsItsDatabase) {
  Kernel first;
  ASSERT_EQ(open(first, twoPages("Moved", "gamma"), "m.tmb"), dbOk);
  ASSERT_EQ(dbLoadPage(first, 1), dbOk);
  Kernel second = std::move(first);
  EXPECT_EQ(name(second), "Moved");
  EXPECT_EQ(line0(second), "gamma 1");
  ASSERT_EQ(dbLoadPage(second, 0), dbOk);
  EXPECT_EQ(line0(second), "gamma 0");
}

TEST_F(KernelObject, ResetForgetsDatabaseAndPage) {
  ASSERT_EQ(open(k, twoPages("Gone", "delta"), "r.tmb"), dbOk);
  ASSERT_EQ(dbLoadPage(k, 0), dbOk);
  dbReset(k);
  EXPECT_EQ(name(k), "<closed>");
  PageInfo info{};
  EXPECT_EQ(dbGetPageInfo(k, &info), dbNotOpen);
  EXPECT_EQ(dbLoadPage(k, 0), dbNotOpen);
  // A reset kernel opens again like a new one.
  ASSERT_EQ(open(k, twoPages("Again", "epsilon"), "s.tmb"), dbOk);
  ASSERT_EQ(dbLoadPage(k, 1), dbOk);
  EXPECT_EQ(line0(k), "epsilon 1");
}

}  // namespace
