/*
 * Checks the calls that ask about the process and its surroundings (current directory,
 * environment, program name), the running of a program, and the splitting and joining of path
 * text. Most results go into buffers of the caller, so much of the testing is about what happens
 * when the room is short: some calls fail, some cut the text, and adding to a list leaves it as it
 * was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "dos/dos.h"
#include "support/env_guard.h"
#include "support/scratch_dir.h"

namespace {

// Runs a test body in another current directory and goes back afterwards.
class InDir {
 public:
  // The old directory is saved before the change. If the change throws, the destructor does not
  // run, and nothing needs undoing.
  explicit InDir(const std::string& dir) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDir() { std::filesystem::current_path(saved_); }

 private:
  std::filesystem::path saved_;
};

TEST(DosDir, CurrentDirectoryHasOneFinalSlash) {
  tsupport::ScratchDir tmp;
  char buf[kDosPathMax];
  {
    InDir in("/");
    ASSERT_EQ(dosCurDir(buf, 'C'), 0);
    EXPECT_STREQ(buf, "/");
  }
  {
    // The current directory is reported with links resolved, so the expected path must be
    // canonical too.
    const std::string real = std::filesystem::canonical(tmp.dir()).string();
    InDir in(real);
    ASSERT_EQ(dosCurDir(buf), 0);
    EXPECT_EQ(std::string(buf), real + "/");
    char small[4];
    // A path that does not fit is refused, not cut.
    EXPECT_EQ(dosCurDir(small, 0, sizeof small), -1);
  }
  EXPECT_EQ(dosCurDrive(), 'C');
  EXPECT_GE(dosFreeSpace(), 0);
  EXPECT_LE(dosFreeSpace(), 0xFF00);
}

TEST(DosEnv, CaseInsensitiveNameAndRoom) {
  tsupport::EnvGuard tambopath("TAMBOPATH", "/opt/manuals/;/srv/docs/");
  char buf[80];
  ASSERT_EQ(envGet("tambopath", buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "/opt/manuals/;/srv/docs/");
  // The whole name must agree: neither a shorter nor a longer one finds TAMBOPATH.
  EXPECT_EQ(envGet("TAMBOPAT", buf, sizeof buf), 0);
  EXPECT_EQ(envGet("TAMBOPATHX", buf, sizeof buf), 0);
  const std::string longValue(200, 'v');
  tsupport::EnvGuard longVar("TAMBO_TEST_LONG", longValue.c_str());
  ASSERT_EQ(envGet("tambo_test_long", buf, 80), 1);
  // Unlike the directory call, this one cuts: of 200 characters 79 are kept, plus the terminator,
  // and the result is still 1.
  EXPECT_EQ(std::strlen(buf), 79u);
  longVar.set(nullptr);
  tambopath.set(nullptr);
  EXPECT_EQ(envGet("TAMBOPATH", buf, sizeof buf), 0);
}

TEST(DosProgram, PathAndBaseName) {
  char path[kDosPathMax];
  ASSERT_EQ(progPath(path, sizeof path), 1);
  EXPECT_EQ(path[0], '/');
  EXPECT_EQ(std::filesystem::path(path).filename(), "dos_tests");
  char base[9];
  ASSERT_EQ(progBaseName(base), 1);
  // dos_tests has nine characters, so the last is dropped; base holds eight and the terminator.
  EXPECT_STREQ(base, "dos_test");  // at most 8 characters
  char tiny[5];
  EXPECT_EQ(progPath(tiny, sizeof tiny), 0);
}

TEST(DosProgram, ExecRunsWithoutShellAndWaits) {
  tsupport::ScratchDir tmp;
  const std::string out = tmp.file("ran");
  // The words reach the program as they are: no shell expands $HOME or ;.
  const std::string cmd = " -c \"printf %s $0 > " + out + "\" ;$HOME";
  // The double quotes keep the script together as one word. The word after it becomes $0 of sh, so
  // printf writes it out unexpanded.
  EXPECT_EQ(dosExec("/bin/sh", cmd.c_str()), 0);
  EXPECT_EQ(tmp.read("ran"), ";$HOME");
  EXPECT_EQ(dosExec("/nonexistent/program", " x"), 2);
  EXPECT_EQ(dosExec("/bin/false", ""), 0);  // the child's exit code is not looked at
}

TEST(DosPath, Splitting) {
  struct {
    const char* path;
    const char* dir;
    const char* file;
    const char* base;
  } cases[] = {
      {"/usr/share/tambo/manual.tmb", "/usr/share/tambo/", "manual.tmb", "manual"},
      {"manual.tmb", "", "manual.tmb", "manual"},
      {"/tambo", "/", "tambo", "tambo"},
      {"docs/", "docs/", "", ""},
      {"C:\\DOCS\\GUIDE.K!", "C:\\DOCS\\", "GUIDE.K!", "GUIDE"},
      {"/a.b/verylongname.tar.gz", "/a.b/", "verylongname.", "verylong"},
  };
  // Without a limit argument the file name is cut to 13 characters, which leaves "verylongname."
  // with its dot, and the base name to 8.
  for (const auto& c : cases) {
    char buf[64];
    pathDir(buf, c.path);
    EXPECT_STREQ(buf, c.dir) << c.path;
    pathFileName(buf, c.path);
    EXPECT_STREQ(buf, c.file) << c.path;
    pathBaseName(buf, c.path);
    EXPECT_STREQ(buf, c.base) << c.path;
  }
  char buf[64];
  // With room for 40, the 19 characters stay whole.
  pathFileName(buf, "/a/verylongname.tar.gz", 40);
  EXPECT_STREQ(buf, "verylongname.tar.gz");
}

TEST(DosPath, ListNextHasAndAdd) {
  char entry[64];
  const char* list = "/a/;/b/:/c/";
  // The result counts the separator as well, 3 + 1 here, so adding it to the list pointer gives
  // the next entry. The last entry has no separator and gives 3.
  EXPECT_EQ(pathListNext(entry, list), 4);
  EXPECT_STREQ(entry, "/a/");
  EXPECT_EQ(pathListNext(entry, list + 4), 4);
  EXPECT_STREQ(entry, "/b/");
  EXPECT_EQ(pathListNext(entry, list + 8), 3);
  EXPECT_STREQ(entry, "/c/");
  EXPECT_EQ(pathListHas(list, "/b/"), 1);
  EXPECT_EQ(pathListHas(list, "/B/"), 0);  // names are case-sensitive here

  char cwd[kDosPathMax];
  ASSERT_EQ(dosCurDir(cwd), 0);
  char buf[kDosPathMax] = "/opt/manuals/;";
  pathListAdd(buf, "/srv/", sizeof buf);
  EXPECT_STREQ(buf, "/opt/manuals/;/srv/");
  pathListAdd(buf, "/srv/", sizeof buf);  // already there
  EXPECT_STREQ(buf, "/opt/manuals/;/srv/");
  pathListAdd(buf, "", sizeof buf);  // the current directory
  EXPECT_EQ(std::string(buf), std::string("/opt/manuals/;/srv/;") + cwd);
  pathListAdd(buf, "C:", sizeof buf);  // a bare drive: the current directory again
  EXPECT_EQ(std::string(buf), std::string("/opt/manuals/;/srv/;") + cwd);

  // The room holds the terminator: "/x/;/y/" is 7 characters + 1.
  char small[8] = "/x/";
  pathListAdd(small, "/y/", 8);
  EXPECT_STREQ(small, "/x/;/y/");
  char full[8] = "/x/";
  // Joined, "/x/;/yz/" would need 8 characters + 1, one more than the room, so the list stays
  // unchanged.
  pathListAdd(full, "/yz/", 8);
  EXPECT_STREQ(full, "/x/");
}

}  // namespace
