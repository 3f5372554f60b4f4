// The main routine run in-process on the headless machine: the messages on
// standard error and the exit code of each way out, and ordinary runs on
// databases made by the writer.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/ini.h"
#include "dos/heap.h"
#include "dos/path_room.h"
#include "features/fileopen.h"
#include "features/history.h"
#include "features/visited.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "startup/startup.h"
#include "support/bound_user.h"
#include "support/headless_screen.h"
#include "support/scratch_dir.h"
#include "ui/dlg.h"
#include "ui/kbdkeys.h"
#include "ui/menu.h"
#include "viewer/loop/session.h"
#include "viewer/window/zone_page.h"
#include "viewer/loop/viewstate.h"

// The environment guard of the feature tests.
#include "../features/features_testutil.h"

namespace {

using ftest::EnvGuard;

DbwDatabase guide(const std::string& name) {
  DbwDatabase db;
  db.name = name;
  DbwPage home;
  home.title = name + " home";
  home.lines = {"  Index", "  Second page"};
  home.links = {{0, 2, 5, -7, 0}, {1, 2, 11, 2, 0}};
  DbwPage index;
  index.title = "Index";
  index.lines = {"  Keys", "  Second page"};
  index.links = {{0, 2, 4, 3, 0}, {1, 2, 11, 2, 0}};
  DbwPage second;
  second.title = "Second page";
  second.lines = {"The second page."};
  DbwPage keys;
  keys.title = "Keys";
  keys.lines = {"About keys."};
  db.pages = {home, index, second, keys};
  db.topics = {{-8, 0}, {-7, 1}};
  return db;
}

class StartMain : public ::testing::Test {
 protected:
  // The session the main routine runs on; it keeps the viewer's state as
  // the last run left it.
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  Session& s = *session_;

  void SetUp() override {
    scratch_.emplace("tsm");
    ASSERT_TRUE(scratch_->ok());
    dir_ = scratch_->dir();
    std::filesystem::create_directories(dir_ + "docs");
    std::filesystem::create_directories(dir_ + "cfg");
    std::filesystem::create_directories(dir_ + "empty");
    // The private directory of resident copies: none runs there.
    std::filesystem::create_directories(dir_ + "run");
    chmod((dir_ + "run").c_str(), 0700);
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_ + "empty");
    headlessStart(s.pc);
    vidResetModule(s.ui);
    mouResetModule(s.ui);
    tmrResetModule(s.ui);
    sessionReset(s);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::current_path(oldCwd_, ec);
    scratch_.reset();
  }

  std::string writeDb(const std::string& file, const std::string& name) {
    const std::string path = dir_ + "docs/" + file;
    DbwError err;
    EXPECT_EQ(dbwWriteFile(guide(name), path.c_str(), err), dbwOk) << err.message;
    return path;
  }

  // Runs the main routine with the words; returns the exit code and puts
  // what went to standard error into *err.
  int run(const std::vector<std::string>& words, std::string* err, std::string* out = nullptr) {
    EnvGuard init("TAMBOINIT", (dir_ + "cfg/").c_str());
    EnvGuard path("TAMBOPATH", (dir_ + "docs").c_str());
    EnvGuard binPath("PATH", (dir_ + "empty").c_str());
    EnvGuard runtime("XDG_RUNTIME_DIR", (dir_ + "run").c_str());
    StartEnv env;
    env.words = words;
    env.terminal = false;
    if (out) ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Every run starts afresh, as a new program would.
    sessionReset(s);
    const int rc = startMain(s, env);
    *err = ::testing::internal::GetCapturedStderr();
    if (out) *out = ::testing::internal::GetCapturedStdout();
    return rc;
  }

  // A database outside the search list, in dir_/other/.
  std::string writeOther(const std::string& file, const std::string& name) {
    std::filesystem::create_directories(dir_ + "other");
    const std::string path = dir_ + "other/" + file;
    DbwError err;
    EXPECT_EQ(dbwWriteFile(guide(name), path.c_str(), err), dbwOk) << err.message;
    return path;
  }

  std::optional<tsupport::ScratchDir> scratch_;
  std::string dir_;

 private:
  std::filesystem::path oldCwd_;
};

TEST_F(StartMain, WaysOutBeforeTheViewer) {
  const struct {
    const char* name;
    std::vector<std::string> words;
    int exit;
    std::string errStart;
  } cases[] = {
      // The option not understood is named on a line after the message.
      {"invalid option", {"/X"}, 1,
       "Unknown or invalid command option.\n" + startProgName() +
           ": unrecognized option '/X'\n\nHypertext Viewer Version 2.01\n\n"},
      {"invalid swap kind", {"/IZ"}, 1, "Unknown or invalid command option.\n"},
      {"one hot key", {"/K=AH"}, 1, "Unknown or invalid command option.\n"},
      {"/?", {"/?"}, 1, "\nHypertext Viewer Version 2.01\n\n"},
      {"/U", {"/U"}, 1, "Can't uninstall: Currently not resident in memory.\n"},
      {"/u among others", {"/q/u"}, 1, "Can't uninstall: Currently not resident in memory.\n"},
      {"no databases anywhere", {}, 1,
       "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found.\n"},
      {"/M names nothing", {"/M=nothing"}, 1,
       "File 'nothing' not found or not a hypertext file.\n"},
      {"/M= empty", {"/M="}, 1,
       "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are found.\n"},
      {"a missing absolute path", {dir_ + "nowhere/typo.tmb"}, 1,
       "File '" + dir_ + "nowhere/typo.tmb' not found or not a hypertext file.\n"},
      {"a missing file in the root", {"/typo.tmb"}, 1,
       "File '/typo.tmb' not found or not a hypertext file.\n"},
      {"a directory", {dir_ + "empty"}, 1,
       "File '" + dir_ + "empty' not found or not a hypertext file.\n"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_EQ(run(c.words, &err), c.exit) << c.name;
    EXPECT_EQ(err.rfind(c.errStart, 0), 0u) << c.name << "\n" << err;
  }
  // -h and --help: the usage on standard output, exit 0, as a program's help
  // does on this system; /? keeps standard error and exit 1 (above).
  for (const char* word : {"-h", "--help"}) {
    std::string err, out;
    EXPECT_EQ(run({word}, &err, &out), 0) << word;
    EXPECT_EQ(out.rfind("\nHypertext Viewer Version 2.01\n\n", 0), 0u) << word << "\n" << out;
    EXPECT_NE(out.find("    /Q   (Quiet) Don't display logo; minimize messages.\n"), std::string::npos);
    EXPECT_EQ(err, "") << word;
  }
  // The version goes to standard output, and nothing else is written.
  std::string err, out;
  EXPECT_EQ(run({"--version"}, &err, &out), 0);
  EXPECT_EQ(out, "Hypertext Viewer Version 2.01\n");
  EXPECT_EQ(err, "");
  run({"/?"}, &err);
  const std::string prog = startProgName();  // the test program's base name
  EXPECT_EQ(prog, "startup_");
  EXPECT_NE(err.find("\n\n" + prog + " [lookup] [/M=filespec[.K!]]"), std::string::npos) << err;
}

// The failures of start-up say in one more line what is wrong.
TEST_F(StartMain, FailuresSayWhatIsWrong) {
  DbwDatabase noHome = guide("No home");
  noHome.topics = {{-7, 1}};
  const std::string homeless = dir_ + "other/homeless.tmb";
  std::filesystem::create_directories(dir_ + "other");
  DbwError werr;
  ASSERT_EQ(dbwWriteFile(noHome, homeless.c_str(), werr), dbwOk) << werr.message;
  std::string err;
  EXPECT_EQ(run({homeless}, &err), 1);
  EXPECT_EQ(err, "Viewer internal error #7\nThe database has no contents page (topic -8).\n");

  const std::string damaged = dir_ + "other/damaged.tmb";
  ftest::writeFile(damaged, "not a database at all");
  EXPECT_EQ(run({"/M=" + damaged}, &err), 1);
  EXPECT_EQ(err, "File '" + damaged +
                     "' not found or not a hypertext file.\n"
                     "It cannot be read, or it is not a hypertext database.\n");
  // A name that does not exist has nothing to add.
  EXPECT_EQ(run({"/M=" + dir_ + "other/none.tmb"}, &err), 1);
  EXPECT_EQ(err, "File '" + dir_ + "other/none.tmb' not found or not a hypertext file.\n");

  // A screen of 6 rows cannot hold the window.
  headlessStart(s.pc, 6, 80);
  vidResetModule(s.ui);
  const std::string db = writeDb("guide.tmb", "Guide");
  EXPECT_EQ(run({db}, &err), 1);
  EXPECT_EQ(err, "Viewer internal error #10\nThe window needs 8 rows and has 6.\n");
}

// With no database named, a found one that cannot be opened is skipped with
// a line after the viewer ends, and the next one of the list is opened.
// The settings of a read-only TAMBO.INI are read; those of one too large to
// read are named on the way out instead of being dropped without a word.
TEST_F(StartMain, SettingsOfAFileThatCannotBeWrittenOrReadWhole) {
  const std::string db = writeDb("guide.tmb", "Guide");
  const std::string ini = dir_ + "cfg/TAMBO.INI";
  const std::string global = "[Viewer Global]\r\nmanRunCommands=never\r\n";
  std::string err;
  std::ofstream(ini, std::ios::binary) << global;
  chmod(ini.c_str(), 0444);
  tsupport::runBoundByPermissions(dir_, [&] {
    headlessPushKey(s.pc, keyEsc);
    headlessPushKey(s.pc, keyEsc);
    EXPECT_EQ(run({db}, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(s.config.strings.runCommands, cfgRunNever);
  });
  chmod(ini.c_str(), 0644);
  std::ofstream(ini, std::ios::binary | std::ios::trunc) << global << std::string(kIniMaxFileSize, ';');
  headlessPushKey(s.pc, keyEsc);
  headlessPushKey(s.pc, keyEsc);
  EXPECT_EQ(run({db}, &err), 0);
  EXPECT_EQ(err, "The settings in '" + ini + "' are not read: the file is too large (1 MB or more).\n");
  EXPECT_EQ(s.config.strings.runCommands, cfgRunAsk);
}

TEST_F(StartMain, AFoundDatabaseThatCannotBeOpenedIsSkipped) {
  DbwDatabase noHome = guide("Broken");
  noHome.topics = {{-7, 1}};
  const std::string broken = dir_ + "docs/a-broken.tmb";
  DbwError werr;
  ASSERT_EQ(dbwWriteFile(noHome, broken.c_str(), werr), dbwOk) << werr.message;
  writeDb("guide.tmb", "Guide");
  headlessPushKey(s.pc, keyEsc);
  headlessPushKey(s.pc, keyEsc);
  std::string err;
  EXPECT_EQ(run({}, &err), 0);
  EXPECT_EQ(err, "Skipped '" + broken +
                     "', which cannot be opened: Viewer internal error #7 The database has no "
                     "contents page (topic -8).\n");
  EXPECT_EQ(std::filesystem::path(s.view.live.manStartupFile).filename(), "guide.tmb");
  EXPECT_EQ(s.view.code, -8);

  // Named, it is not skipped.
  EXPECT_EQ(run({broken}, &err), 1);
  EXPECT_EQ(err.rfind("Viewer internal error #7\n", 0), 0u) << err;
}

// The file offset of page 0 of a database file: the first entry of its page
// table, found by walking the header's chunks.
std::size_t firstPageOffset(const std::string& bytes) {
  auto word = [&](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
  };
  for (std::size_t at = 6; at + 4 <= bytes.size() && bytes.compare(at, 2, "FZ") != 0;
       at += 4 + word(at + 2))
    if (bytes.compare(at, 2, "FD") == 0) return word(at + 6) | word(at + 8) << 16;
  return 0;
}

// A database of the file list whose contents page is damaged ends the run
// (its contents page is what the viewer falls back on), and the message
// names that database, not the one the viewer started with.
TEST_F(StartMain, ADamagedDatabaseChosenFromTheFileListIsNamed) {
  const std::string good = writeDb("guide.tmb", "Guide");
  const std::string damaged = writeDb("damaged.tmb", "Damaged");
  std::string bytes;
  {
    std::ifstream in(damaged, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const std::size_t page0 = firstPageOffset(bytes);
  ASSERT_GT(page0, 6u);
  ASSERT_EQ(bytes.compare(page0, 2, "PA"), 0);
  bytes[page0] = 'X';  // the page record's mark
  ftest::writeFile(damaged, bytes);
  // F9, then the entry of the damaged database.
  for (int k : {keyF1 - 8, static_cast<int>('d'), keyEnter}) headlessPushKey(s.pc, k);
  std::string err;
  EXPECT_EQ(run({good}, &err), 1);
  EXPECT_EQ(err.rfind("File error in '" + damaged + "'.\n", 0), 0u) << err;
  EXPECT_NE(err.find("Its contents page cannot be loaded."), std::string::npos) << err;
}

TEST_F(StartMain, InstallRefusesAPrivateDirectoryOpenToOthers) {
  const std::string db = writeDb("guide.tmb", "Guide");
  std::filesystem::create_directories(dir_ + "run/tambo");
  chmod((dir_ + "run/tambo").c_str(), 0755);
  std::string err;
  EXPECT_EQ(run({db, "/I"}, &err), 1);
  EXPECT_EQ(err, "The directory " + dir_ + "run/tambo is open to other users (mode not 0700).\n"
                 "Unable to install.  Hypertext viewer not active.\n\n");
  // Nothing was made in it.
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "run/tambo"));
}

TEST_F(StartMain, OrdinaryRunsEndWithZero) {
  const std::string db = writeDb("guide.tmb", "Guide");
  writeDb("other.Tmb", "Other");
  // A path far longer than a DOS path is still a database to open.
  const std::string deepDir = std::string("a-folder-with-a-long-name/").append(3, 'x') +
                              "/another-folder-with-a-long-name/and-one-more/";
  std::filesystem::create_directories(dir_ + "docs/" + deepDir);
  const std::string deep = writeDb(deepDir + "deep.tmb", "Deep");
  EXPECT_GT(deep.size(), 100u);
  // Outside the search list, with the extension in lower and upper case.
  writeOther("edge.tmb", "Edge");
  writeOther("LOUD.TMB", "Loud");
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<int> keys;
    int lastCode;  // the code of the page the viewer ended on
    const char* database;  // the database it showed
  } cases[] = {
      {"the first database of the search list", {}, {keyEsc, keyEsc}, -8, "guide.tmb"},
      {"a file word", {db}, {keyEsc, keyEsc}, -8, "guide.tmb"},
      {"a file word with a long path", {deep}, {keyEsc, keyEsc}, -8, "deep.tmb"},
      {"/M by base name in the search list", {"/M=OTHER"}, {keyEsc, keyEsc}, -8, "other.Tmb"},
      {"/M with .Tmb added", {"/M=" + dir_ + "docs/other"}, {keyEsc, keyEsc}, -8, "other.Tmb"},
      {"/M with .tmb as the file has it", {"/M=" + dir_ + "other/edge"}, {keyEsc, keyEsc}, -8, "edge.tmb"},
      {"/M with .TMB as the file has it", {"/M=" + dir_ + "other/LOUD"}, {keyEsc, keyEsc}, -8, "LOUD.TMB"},
      {"a path word without its extension", {dir_ + "other/edge"}, {keyEsc, keyEsc}, -8, "edge.tmb"},
      {"quiet with a link followed", {"/Q"}, {keyDown, keyEnter, keyF10}, 2, "guide.tmb"},
      {"a look-up word goes to its topic", {"keys"}, {keyF10}, 3, "guide.tmb"},
      {"back from the topic: the index", {"KEY"}, {keyEsc, keyF10}, -7, "guide.tmb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headlessStart(s.pc);
    vidResetModule(s.ui);
    for (int k : c.keys) headlessPushKey(s.pc, k);
    std::string err;
    EXPECT_EQ(run(c.words, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    // The saved screen was put back on the way out.
    EXPECT_EQ(headlessCharsRow(s.pc, 1), std::string(80, ' '));
    EXPECT_EQ(s.view.initialised, false);
    EXPECT_EQ(s.view.code, c.lastCode);
    EXPECT_EQ(std::filesystem::path(s.view.live.manStartupFile).filename(), c.database);
  }
}


// A text file named on the command line (a word, /M=, or a text entry of
// the file list) opens as the text file page; the start database is the one
// found without a name, and going back from the page leads to its home page.
TEST_F(StartMain, ANamedTextFileOpensAsItsPage) {
  writeDb("guide.tmb", "Guide");
  const std::string other = writeDb("other.tmb", "Other");
  std::filesystem::create_directories(dir_ + "other");
  const std::string notes = dir_ + "other/notes.txt";
  ftest::writeFile(notes, "First line of the notes.\nSecond line.\n");
  // In the current directory, without an extension.
  ftest::writeFile(dir_ + "empty/README", "Read me first.\r\n");
  ftest::writeFile(dir_ + "docs/listed.txt", "A listed text.\r\n");
  const struct {
    const char* name;
    std::vector<std::string> words;
    std::vector<int> keys;
    int lastCode;
    std::uint16_t kind;  // of the current file at the end
    std::string path;    // its path
  } cases[] = {
      {"a text file word", {notes}, {keyF10}, -24, fileKindText, notes},
      {"/M= a text file", {"/M=" + notes}, {keyF10}, -24, fileKindText, notes},
      {"a relative name without an extension", {"README"}, {keyF10}, -24, fileKindText,
       dir_ + "empty/README"},
      {"a text entry of the file list by its base name", {"/M=LISTED"}, {keyF10}, -24,
       fileKindText, dir_ + "docs/listed.txt"},
      {"the text file page whatever the look-up word", {"keys", notes}, {keyF10}, -24,
       fileKindText, notes},
      {"back: the start database's home page", {notes}, {keyEsc, keyF10}, -8, fileKindDatabase,
       dir_ + "docs/guide.tmb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    headlessStart(s.pc);
    vidResetModule(s.ui);
    for (int k : c.keys) headlessPushKey(s.pc, k);
    std::string err;
    EXPECT_EQ(run(c.words, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(s.view.code, c.lastCode);
    EXPECT_EQ(s.features.current.kind, c.kind);
    EXPECT_EQ(std::string(s.features.current.path), c.path);
    EXPECT_EQ(std::filesystem::path(s.view.live.manStartupFile).filename(), "guide.tmb");
  }
  // The configured start-up file is the start database behind the page.
  ftest::writeFile(dir_ + "cfg/TAMBO.INI", "[Viewer Global]\r\nmanStartupFile=" + other + "\r\n");
  headlessStart(s.pc);
  vidResetModule(s.ui);
  for (int k : {keyEsc, keyF10}) headlessPushKey(s.pc, k);
  std::string err;
  EXPECT_EQ(run({notes}, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(s.view.code, -8);
  EXPECT_EQ(std::string(s.features.current.path), other);
}

// What is no text file is refused as before; a text file needs a database
// to stand over.
TEST_F(StartMain, NamedFilesThatAreNoTextFileAreRefused) {
  std::filesystem::create_directories(dir_ + "other");
  const std::string binary = dir_ + "other/data.txt";
  ftest::writeFile(binary, std::string("line\n\0\x01\x02", 8));
  const std::string notes = dir_ + "other/notes.txt";
  ftest::writeFile(notes, "Some notes.\n");
  const std::string big = dir_ + "other/big.txt";
  ftest::writeFile(big, "x\n" + std::string(39999, 'x'));  // one byte too long
  const std::string bad = "It cannot be read, or it is not a hypertext database.\n";
  const struct {
    std::string word;
    std::string err;
  } cases[] = {
      {binary, "File '" + binary + "' not found or not a hypertext file.\n" + bad},
      {big, "File '" + big + "' not found or not a hypertext file.\n" + bad},
      {"/M=" + dir_ + "other", "File '" + dir_ + "other' not found or not a hypertext file.\n"},
      {notes,
       "No hypertext files found.\nUse export TAMBOPATH=/path/to/manuals to ensure files are "
       "found.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    std::string err;
    EXPECT_EQ(run({c.word}, &err), 1);
    EXPECT_EQ(err, c.err);
  }
}

// A path of 1500 characters (deep folders, each name well within the
// system's limit) under the room of a path: the command line, the settings
// record and the viewer all take it whole, so the database opens and the
// record names it in full.
std::string deepFolders(std::size_t length) {
  std::string dirs;
  for (int i = 0; dirs.size() < length; ++i) dirs += std::string(200, static_cast<char>('a' + i % 26)) + "/";
  return dirs;
}

TEST_F(StartMain, AFifteenHundredCharacterPathOpensWhole) {
  std::string deepDir = deepFolders(1500 - (dir_ + "docs/" + "deep.tmb").size());
  std::filesystem::create_directories(dir_ + "docs/" + deepDir);
  const std::string deep = writeDb(deepDir + "deep.tmb", "Deep");
  ASSERT_GE(deep.size(), 1500u);
  ASSERT_LT(deep.size(), kPathRoom);
  headlessPushKey(s.pc, keyEsc);
  headlessPushKey(s.pc, keyEsc);
  std::string err;
  EXPECT_EQ(run({deep}, &err), 0);
  EXPECT_EQ(err, "");
  EXPECT_EQ(s.view.code, -8);
  EXPECT_EQ(std::string(s.view.live.manStartupFile), deep);
}

}  // namespace

TEST_F(StartMain, ANamedFifoIsRefusedBeforeTheScreenIsTaken) {
  const std::string fifo = dir_ + "other/f";
  std::filesystem::create_directories(dir_ + "other");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo((fifo + ".tmb").c_str(), 0600), 0);
  for (const std::string& word : {fifo, "/M=" + fifo, fifo + ".tmb"}) {
    SCOPED_TRACE(word);
    std::string err;
    EXPECT_EQ(run({word}, &err), 1);
    const std::string named = word.rfind("/M=", 0) == 0 ? word.substr(3) : word;
    EXPECT_EQ(err, "File '" + named + "' not found or not a hypertext file.\n");
    // Taking the screen sizes the working heap for it: never done here.
    EXPECT_EQ(s.heap.regionBytes, kHeapSize);
  }
}
