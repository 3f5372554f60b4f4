// Info input of any size and kind is read within bounds: a part that is no
// regular file is refused before a byte is read, and the text of a manual,
// its parts together and gzip data as inflated, stops at a limit with a
// message that names it, however large the file or the inflated data.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <functional>

#include "info_read.h"
#include "tb_testutil.h"

namespace {

namespace fs = std::filesystem;
using tbtest::TempDir;

std::string node(const std::string& name, const std::string& body) {
  return "\x1f\nFile: x.info,  Node: " + name + "\n\n" + body;
}

// Writes gzip data of `head` and then `count` times `piece`, as it goes.
void writeGzip(const std::string& path, const std::string& head, const std::string& piece, std::size_t count) {
  gzFile f = gzopen(path.c_str(), "wb9");
  ASSERT_NE(f, nullptr);
  gzwrite(f, head.data(), static_cast<unsigned>(head.size()));
  for (std::size_t i = 0; i < count; ++i) gzwrite(f, piece.data(), static_cast<unsigned>(piece.size()));
  gzclose(f);
}

// A split manual: the main file names its parts; each part holds one node
// of `partText`.
std::string splitMain(const std::vector<std::string>& parts) {
  std::string s = "This is x.info.\n\n\x1f\nIndirect:\n";
  for (const std::string& p : parts) s += p + ": 100\n";
  return s + "\x1f\nTag Table:\n(Indirect)\n\x1f\nEnd Tag Table\n";
}

TEST(InfoLimits, WhatIsNoRegularFileOrTooMuchTextIsRefused) {
  TempDir dir;
  constexpr std::size_t kLimit = 4096;
  const std::string small = node("Top", std::string(1000, 'a') + "\n");
  const std::string big = node("Top", std::string(5000, 'b') + "\n");
  struct Case {
    const char* what;
    std::function<std::string()> make;  // the main file's path
    const char* message;                // "" for a manual that is read
  } cases[] = {
      {"a small manual", [&] { return dir.write("small.info", small); }, ""},
      {"plain text past the limit", [&] { return dir.write("big.info", big); }, "the manual's text passes 4 KiB"},
      {"gzip data inflating past the limit",
       [&] {
         writeGzip(dir.path("bomb.info.gz"), node("Top", ""), std::string(1024, '\0'), 64);
         return dir.path("bomb.info.gz");
       },
       "bomb.info.gz: the manual's text passes 4 KiB"},
      {"gzip data padded with zeros far past the limit",
       [&] {
         writeGzip(dir.path("padded.info.gz"), small, "", 0);
         std::filesystem::resize_file(dir.path("padded.info.gz"), 200000);
         return dir.path("padded.info.gz");
       },
       "padded.info.gz: the manual's text passes 4 KiB"},
      {"parts that pass the limit together",
       [&] {
         dir.write("parts.info-1", node("One", std::string(1800, 'c') + "\n"));
         dir.write("parts.info-2", node("Two", std::string(1800, 'd') + "\n"));
         dir.write("parts.info-3", node("Three", std::string(1800, 'e') + "\n"));
         return dir.write("parts.info", splitMain({"parts.info-1", "parts.info-2", "parts.info-3"}));
       },
       "cannot read the part 'parts.info-3': " },
      {"a part that is a device",
       [&] {
         fs::create_symlink("/dev/null", dir.path("dev.info-1"));
         return dir.write("dev.info", splitMain({"dev.info-1"}) + node("Top", "text\n"));
       },
       "cannot read the part 'dev.info-1': '"},
      {"a part that is a FIFO",
       [&] {
         ::mkfifo(dir.path("fifo.info-1").c_str(), 0600);
         return dir.write("fifo.info", splitMain({"fifo.info-1"}) + node("Top", "text\n"));
       },
       "fifo.info-1' is not a regular file"},
      {"a part that is a folder",
       [&] {
         fs::create_directory(dir.path("folder.info-1"));
         return dir.write("folder.info", splitMain({"folder.info-1"}) + node("Top", "text\n"));
       },
       "folder.info-1' is not a regular file"},
      {"the manual is a device",
       [&] {
         fs::create_symlink("/dev/null", dir.path("null.info"));
         return dir.path("null.info");
       },
       "null.info' is not a regular file"},
      {"the manual is a FIFO",
       [&] {
         ::mkfifo(dir.path("pipe.info").c_str(), 0600);
         return dir.path("pipe.info");
       },
       "pipe.info' is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    tb::InfoManual m;
    std::string error;
    const bool read = tb::infoReadFile(path, m, error, kLimit);
    if (*c.message == '\0') {
      EXPECT_TRUE(read) << error;
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
  // The part past the limit is named with the limit.
  tb::InfoManual m;
  std::string error;
  EXPECT_FALSE(tb::infoReadFile(dir.path("parts.info"), m, error, kLimit));
  EXPECT_NE(error.find("the manual's text passes 4 KiB"), std::string::npos) << error;
}

// The tool with the real limit, in at most 256 MB of memory (where no
// sanitizer needs room of its own): a file of 50 GB that holds almost
// nothing (plain or gzip data) and gzip data of 64 MiB are refused, not
// read to the end.
TEST(InfoLimits, TheToolRefusesHugeInputWithinItsMemory) {
  TempDir dir;
  {
    const std::string head = node("Top", "The start of a very large manual.\n");
    dir.write("sparse.info", head);
    ASSERT_EQ(::truncate(dir.path("sparse.info").c_str(), 50LL << 30), 0);
  }
  writeGzip(dir.path("sparse.info.gz"), node("Top", "A small manual, padded.\n"), "", 0);
  ASSERT_EQ(::truncate(dir.path("sparse.info.gz").c_str(), 50LL << 30), 0);
  writeGzip(dir.path("bomb.info.gz"), node("Top", ""), std::string(1 << 20, '\0'), 64);
  ASSERT_LT(fs::file_size(dir.path("bomb.info.gz")), 1u << 20);
  fs::create_symlink("/dev/zero", dir.path("zero.info-1"));
  dir.write("zero.info", splitMain({"zero.info-1"}));
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit = "";
#else
  const std::string limit = "ulimit -v 262144; ";
#endif
  struct Case {
    const char* file;
    const char* message;
  } cases[] = {
      {"sparse.info", "sparse.info: the manual's text passes 12 MiB"},
      {"sparse.info.gz", "sparse.info.gz: the manual's text passes 12 MiB"},
      {"bomb.info.gz", "bomb.info.gz: the manual's text passes 12 MiB"},
      {"zero.info", "zero.info-1' is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string cmd = limit + "exec '" + TAMBO_BUILD_EXE + "' --from-info '" + dir.path(c.file) +
                            "' -o '" + dir.path("out.tmb") + "' 2>'" + dir.path("err.txt") + "'";
    const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 1) << rc;
    const std::string err = dir.read("err.txt");
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.path("out.tmb")));
  }
}

}  // namespace
