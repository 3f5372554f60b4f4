// What the compiler writes, it writes whole: through a new file beside the
// name that is renamed over it, never through a link another user planted,
// and never into a folder that is not the user's own. A run killed midway
// or stopped by a full disk leaves the old file, not an empty or torn one.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "outfile.h"
#include "picture.h"
#include "tb_testutil.h"

namespace {

namespace fs = std::filesystem;
using tbtest::TempDir;

// Two pages, the second with a picture of noise that packs badly: its PNG
// file is some 30 KB.
DbwDatabase pictureDatabase() {
  DbwDatabase db;
  db.name = "Writes";
  DbwPage home;
  home.title = "Home";
  home.lines = {"The picture page.", "Second"};
  home.links = {{1, 0, 6, 1, 0}};
  DbwPage second;
  second.title = "Second";
  second.lines = {"A picture."};
  tb::Pixels px;
  px.width = 320;
  px.height = 120;
  px.planes = 4;
  std::mt19937 noise(7);
  for (int i = 0; i < px.width * px.height; ++i) px.index.push_back(static_cast<std::uint8_t>(noise() & 11));
  std::vector<std::uint8_t> rec;
  std::string why;
  EXPECT_TRUE(tb::pictureEncode(px, tb::Placement{}, rec, why)) << why;
  second.pictures.push_back(rec);
  second.flags = dbwPagePicture;
  db.pages = {home, second};
  db.topics = {{-8, 0}};
  return db;
}

// Runs the tool as runTool does, with a limit on the size of every file it
// writes (in 512-byte blocks), as a disk that fills up: a write past it
// fails (the signal that would end the program is ignored).
tbtest::Run runToolLimited(const std::vector<std::string>& args, const TempDir& dir, int blocks) {
  std::string cmd = "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; exec '" + TAMBO_BUILD_EXE + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " >'" + dir.path("stdout.txt") + "' 2>'" + dir.path("stderr.txt") + "' </dev/null";
  tbtest::Run r;
  const int rc = std::system(("sh -c \"" + cmd + "\"").c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = tbtest::readText(dir.path("stdout.txt"));
  r.err = tbtest::readText(dir.path("stderr.txt"));
  return r;
}

// The names in a folder other than the ones given.
std::vector<std::string> othersIn(const std::string& dir, const std::vector<std::string>& known) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
  }
  return out;
}

TEST(OutFile, ALinkUnderTheNameIsReplacedNotFollowed) {
  TempDir dir;
  dir.write("victim", "the victim's own text\n");
  for (const char* link : {"live", "dangling"}) {
    SCOPED_TRACE(link);
    const std::string name = dir.path(std::string(link) + ".out");
    fs::create_symlink(std::string(link) == "live" ? dir.path("victim") : dir.path("made-by-her"), name);
    std::string error;
    ASSERT_TRUE(tb::outWriteFile(name, "new text\n", error)) << error;
    EXPECT_FALSE(fs::is_symlink(name));
    EXPECT_EQ(tbtest::readText(name), "new text\n");
    EXPECT_EQ(dir.read("victim"), "the victim's own text\n");
    EXPECT_FALSE(fs::exists(dir.path("made-by-her")));
  }
}

TEST(OutFile, WhatIsNotPublishedLeavesNothingBehind) {
  TempDir dir;
  dir.write("kept", "old\n");
  {
    tb::OutFile f;
    std::string error;
    ASSERT_TRUE(f.open(AT_FDCWD, dir.path("kept"), error)) << error;
    f.write("half of the new text");
    EXPECT_TRUE(fs::exists(dir.path(fs::path(f.temporary()).filename().string())));
  }  // dropped without publish
  EXPECT_EQ(dir.read("kept"), "old\n");
  EXPECT_EQ(othersIn(dir.path(), {"kept"}), std::vector<std::string>{});
  // A folder under the name: the rename fails, with a reason, and the
  // temporary goes.
  fs::create_directory(dir.path("folder"));
  std::string error;
  EXPECT_FALSE(tb::outWriteFile(dir.path("folder"), "text", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_EQ(othersIn(dir.path(), {"kept", "folder"}), std::vector<std::string>{});
}

// A FIFO or a device named as the output (a pipe to another program,
// /dev/stdout) is written into as it is, not replaced by a file.
TEST(OutFile, AFifoUnderTheNameIsWrittenInto) {
  TempDir dir;
  const std::string fifo = dir.path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = tbtest::readText(fifo); });
  std::string error;
  EXPECT_TRUE(tb::outWriteFile(fifo, "through the pipe\n", error)) << error;
  reader.join();
  EXPECT_EQ(got, "through the pipe\n");
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_EQ(othersIn(dir.path(), {"pipe"}), std::vector<std::string>{});
}

// A file the tool writes again is replaced by a new one: the old file's
// text is never cut in place, so a second name of it (a hard link) keeps
// the old text, as a reader of it would while the tool runs.
TEST(ToolWrites, AFileWrittenAgainIsReplacedNotTruncated) {
  TempDir dir;
  const std::string db = dir.writeBytes("w.tmb", tbtest::build(pictureDatabase(), true));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string file;  // the file written again
  } cases[] = {
      {"--text -o", {"--text", db, "-o", dir.path("w.txt")}, dir.path("w.txt")},
      {"--html", {"--html", dir.path("html"), db}, dir.path("html/page-0.html")},
      {"--html picture", {"--html", dir.path("html"), db}, dir.path("html/page-1-1.png")},
      {"--decompile -o", {"--decompile", db, "-o", dir.path("src/w.tbs")}, dir.path("src/w.tbs")},
      {"--decompile picture", {"--decompile", db, "-o", dir.path("src/w.tbs")}, dir.path("src/w-second-1.png")},
  };
  fs::create_directory(dir.path("src"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tbtest::Run r = tbtest::runTool(c.args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::is_regular_file(c.file));
    const std::string first = tbtest::readText(c.file);
    const std::string second = dir.path("second-name");
    fs::remove(second);
    fs::create_hard_link(c.file, second);
    r = tbtest::runTool(c.args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(tbtest::readText(c.file), first);
    EXPECT_EQ(fs::hard_link_count(c.file), 1u) << "the file was written in place";
    EXPECT_EQ(tbtest::readText(second), first);
  }
}

// A link planted where a database being built used to be put aside
// ("FILE.part") is not followed: the build goes through a new file of its
// own.
TEST(ToolWrites, ALinkBesideTheOutputIsNotFollowed) {
  TempDir dir;
  dir.write("t.info", "Intro.\n\x1f\nFile: t.info,  Node: Top\n\nSome text.\n");
  dir.write("t.1", ".TH T 1\n.SH NAME\nt \\- a page\n.SH DESCRIPTION\nText.\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool needsMan;
  } cases[] = {
      {"--from-info", {"--from-info", dir.path("t.info"), "-o", dir.path("info.tmb")}, false},
      {"--from-man", {"--from-man", dir.path("t.1"), "-o", dir.path("man.tmb")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsMan && !fs::exists("/usr/bin/man") && !fs::exists("/usr/bin/groff")) {
      std::printf("[  SKIPPED ] %s: neither man nor groff is installed\n", c.what);
      continue;
    }
    dir.write("victim", "the victim's own text\n");
    const std::string out = c.args.back();
    fs::create_symlink(dir.path("victim"), out + ".part");
    const tbtest::Run r = tbtest::runTool(c.args, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("victim"), "the victim's own text\n");
    EXPECT_TRUE(fs::is_regular_file(out));
  }
}

// A full disk: a PNG file that cannot be written whole is not left behind,
// empty or cut; every one left is whole.
TEST(ToolWrites, PicturesThatDoNotFitAreNotLeftHalfWritten) {
  TempDir dir;
  const std::string db = dir.writeBytes("w.tmb", tbtest::build(pictureDatabase(), true));
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string folder;
  } cases[] = {
      {"--decompile", {"--decompile", db, "-o", dir.path("src/w.tbs")}, dir.path("src")},
      {"--html", {"--html", dir.path("html"), db}, dir.path("html")},
  };
  fs::create_directory(dir.path("src"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 16 blocks: 8 KB, room for the text but not for the picture.
    const tbtest::Run r = runToolLimited(c.args, dir, 16);
    EXPECT_NE(r.err.find("picture 1"), std::string::npos) << r.err;
    int pngs = 0;
    for (const auto& e : fs::directory_iterator(c.folder)) {
      const std::string name = e.path().filename().string();
      EXPECT_EQ(name.find(".png."), std::string::npos) << "a temporary is left: " << name;
      if (e.path().extension() != ".png") continue;
      ++pngs;
      tb::Pixels px;
      std::string why;
      EXPECT_TRUE(tb::pngRead(e.path().string(), px, why)) << name << ": " << why;
    }
    EXPECT_EQ(pngs, 0);
  }
}

// The HTML export writes into a folder of the user's own only, and never
// through a link in it.
TEST(ExportFolder, FoldersAndLinksOfOthersAreRefused) {
  TempDir dir;
  const std::string db = dir.writeBytes("w.tmb", tbtest::build(pictureDatabase(), true));
  dir.write("victim", "the victim's own text\n");
  fs::create_directory(dir.path("real"));
  struct Case {
    const char* what;
    std::function<bool(const std::string& out)> make;  // false: cannot be made here
    const char* message;
  } cases[] = {
      {"the folder is a link",
       [&](const std::string& out) {
         fs::create_symlink(dir.path("real"), out);
         return true;
       },
       "is a link"},
      {"a page is a link to a file",
       [&](const std::string& out) {
         fs::create_directory(out);
         fs::create_symlink(dir.path("victim"), out + "/page-0.html");
         return true;
       },
       "page-0.html' is a link"},
      {"a picture is a dangling link",
       [&](const std::string& out) {
         fs::create_directory(out);
         fs::create_symlink(dir.path("made-by-her"), out + "/page-1-1.png");
         return true;
       },
       "page-1-1.png' is a link"},
      {"the index is a folder",
       [&](const std::string& out) {
         fs::create_directories(out + "/index.html");
         return true;
       },
       "index.html' is not a regular file"},
      {"the folder is another user's",
       [&](const std::string& out) {
         fs::create_directory(out);
         return geteuid() == 0 && ::chown(out.c_str(), 65534, 65534) == 0;
       },
       "belongs to another user"},
      {"a page is another user's",
       [&](const std::string& out) {
         fs::create_directory(out);
         const std::string page = out + "/page-1.html";
         std::ofstream(page) << "hers\n";
         return geteuid() == 0 && ::chown(page.c_str(), 65534, 65534) == 0;
       },
       "page-1.html' belongs to another user"},
      {"the name is a file",
       [&](const std::string& out) {
         std::ofstream(out) << "a file\n";
         return true;
       },
       "is not a folder"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir.path("out" + std::to_string(++n));
    if (!c.make(out)) {
      std::printf("[  SKIPPED ] %s: needs root to make another user's files\n", c.what);
      continue;
    }
    const tbtest::Run r = tbtest::runTool({"--html", out, db}, dir);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(dir.read("victim"), "the victim's own text\n");
    EXPECT_FALSE(fs::exists(dir.path("made-by-her")));
    EXPECT_TRUE(fs::is_empty(dir.path("real")));
  }
}

// The user's own folder may hold other files; they are left alone, and a
// new folder is made with its parents.
TEST(ExportFolder, TheUsersOwnFolderIsWrittenAndOtherFilesLeftAlone) {
  TempDir dir;
  const std::string db = dir.writeBytes("w.tmb", tbtest::build(pictureDatabase(), true));
  tbtest::Run r = tbtest::runTool({"--html", dir.path("new/html"), db}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path("new/html/index.html")));
  r = tbtest::runTool({"--html", dir.path(""), db}, dir);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(dir.path("page-1-1.png")));
  EXPECT_TRUE(fs::is_regular_file(db));
}

}  // namespace
