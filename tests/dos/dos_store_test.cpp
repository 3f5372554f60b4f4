// The embedded store: values always bound, never read as statement text;
// failures as result codes; a store file is never opened through a link.
#include "dos/dos_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.h"

namespace {

using tsupport::ScratchDir;

TEST(DosStore, BoundValuesComeBackAsTheyWent) {
  ScratchDir dir("tstore");
  const std::string path = dir.file("s.sqlite");
  std::string why;
  DosStorePtr s = dosStoreOpen(path.c_str(), true, &why);
  ASSERT_TRUE(s) << why;
  ASSERT_EQ(dosStoreExec(*s, "CREATE TABLE t(a TEXT, b INTEGER)", &why), 0) << why;
  const std::string values[] = {"plain", "it's", "'); DROP TABLE t; --", std::string("nul\0inside", 10), "",
                                "\xc3\xa9t\xc3\xa9"};
  {
    DosStoreQuery insert(*s, "INSERT INTO t VALUES(?, ?)");
    ASSERT_TRUE(insert.ok());
    std::int64_t n = 0;
    for (const std::string& v : values) {
      insert.reset();
      insert.bind(1, v).bind(2, n);
      EXPECT_EQ(insert.step(), 0) << insert.error();
      EXPECT_EQ(dosStoreLastRow(*s), n + 1);
      ++n;
    }
  }
  DosStoreQuery read(*s, "SELECT a, b FROM t ORDER BY b");
  for (const std::string& v : values) {
    ASSERT_EQ(read.step(), 1);
    EXPECT_EQ(read.text(0), v);
  }
  EXPECT_EQ(read.step(), 0);
  EXPECT_EQ(dosStoreCheck(*s, &why), 0) << why;
  // The store file is its owner's alone.
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(DosStore, FailuresAreResultCodes) {
  ScratchDir dir("tstore");
  std::string why;
  // Missing, without create: nothing is made.
  EXPECT_FALSE(dosStoreOpen(dir.file("none.sqlite").c_str(), false, &why));
  EXPECT_FALSE(why.empty());
  EXPECT_NE(::access(dir.file("none.sqlite").c_str(), F_OK), 0);
  // Through a link: refused.
  DosStorePtr real = dosStoreOpen(dir.file("real.sqlite").c_str(), true);
  ASSERT_TRUE(real);
  ASSERT_EQ(dosStoreExec(*real, "CREATE TABLE t(a)"), 0);
  real.reset();
  ASSERT_EQ(::symlink(dir.file("real.sqlite").c_str(), dir.file("link.sqlite").c_str()), 0);
  EXPECT_FALSE(dosStoreOpen(dir.file("link.sqlite").c_str(), false, &why));
  // A statement that does not prepare steps as an error and reads empty.
  DosStorePtr s = dosStoreOpen(dir.file("real.sqlite").c_str(), false);
  ASSERT_TRUE(s);
  DosStoreQuery bad(*s, "SELECT nothing FROM nowhere");
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.step(), -1);
  EXPECT_EQ(bad.text(0), "");
  EXPECT_EQ(bad.integer(0), 0);
  EXPECT_EQ(dosStoreExec(*s, "NOT SQL AT ALL", &why), -1);
  EXPECT_FALSE(why.empty());
  // A file that is no store: opened, but its first read fails.
  dir.write("junk.sqlite", std::string(8192, 'x'));
  DosStorePtr junk = dosStoreOpen(dir.file("junk.sqlite").c_str(), false, &why);
  if (junk) {
    DosStoreQuery q(*junk, "SELECT count(*) FROM sqlite_master");
    EXPECT_EQ(q.step(), -1);
    EXPECT_EQ(dosStoreCheck(*junk, &why), -1);
  }
}

}  // namespace
