// The library index on a scratch library of two tiny Info manuals (one of
// them split in parts, one part compressed) and three tiny man pages (one
// an include of another): building, the ranked look-up, bringing it up to
// date, and a damaged store built again. One test reads the machine's own
// manuals and skips where they are not installed.
#include "features/library.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using tsupport::ScratchDir;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void gzipFile(const std::string& path) {
  const std::string text = slurp(path);
  gzFile out = gzopen((path + ".gz").c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(gzwrite(out, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
  gzclose(out);
  fs::remove(path);
}

void shiftTime(const std::string& path, int seconds) {
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    fs::copy(std::string(TAMBO_FIXTURES) + "/library", scratch_.path(), fs::copy_options::recursive);
    gzipFile(scratch_.file("info/beta.info-2"));
    gzipFile(scratch_.file("man/man5/zqbeta.5"));
    fs::create_directory(scratch_.file("cache"));
    ::chmod(scratch_.file("cache").c_str(), 0700);
    paths_.infoDirs = {scratch_.file("info/")};
    paths_.manRoots = {scratch_.file("man/")};
    store_ = libStorePath(scratch_.file("cache/"));
  }

  // Opens the index; the note it gave is kept.
  void open(LibFreshness fresh = LibFreshness::folders) {
    note_.clear();
    std::string error;
    ASSERT_EQ(libOpen(lib_, store_, paths_, fresh, &note_, &error), 0) << error;
  }

  std::vector<std::string> lines(const std::string& word, int max = 100) {
    const auto hits = libSearch(lib_, word, max);
    EXPECT_TRUE(hits.has_value());
    std::vector<std::string> out;
    if (hits)
      for (const LibHit& h : *hits) out.push_back(libHitLine(h));
    return out;
  }

  ScratchDir scratch_{"tlib"};
  LibPaths paths_;
  std::string store_;
  LibIndex lib_;
  std::string note_;
};

TEST_F(LibraryTest, HoldsEveryManualAndEntry) {
  open();
  EXPECT_EQ(note_, "");
  const LibCounts c = libCount(lib_);
  EXPECT_EQ(c.infoManuals, 2);
  EXPECT_EQ(c.indexEntries, 6);  // four of alpha (one repeated at another node), two of beta
  EXPECT_EQ(c.manPages, 3);
  EXPECT_EQ(lib_.lastRead, 5);
  // The descriptions and headings of the Info directory; a man page's NAME.
  const auto alpha = libFindManual(lib_, "alpha");
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->kind, LibKind::info);
  EXPECT_EQ(alpha->description, "A tiny manual for the library tests.");
  EXPECT_EQ(alpha->section, "Test manuals");
  EXPECT_EQ(alpha->path, scratch_.file("info/alpha.info"));
  const auto beta = libFindManual(lib_, "zqbeta(5)");
  ASSERT_TRUE(beta);
  EXPECT_EQ(beta->kind, LibKind::man);
  EXPECT_EQ(beta->description, "format of zqbeta files");
  EXPECT_EQ(beta->path, scratch_.file("man/man5/zqbeta.5.gz"));
  EXPECT_FALSE(libFindManual(lib_, "zqbeta(1)"));
  EXPECT_FALSE(libFindManual(lib_, "nosuch"));
  // The lists a directory of every manual is made from.
  std::vector<std::string> info, man;
  for (const LibManual& m : libListManuals(lib_, LibKind::info)) info.push_back(m.name + ": " + m.description);
  for (const LibManual& m : libListManuals(lib_, LibKind::man))
    man.push_back(m.name + "(" + m.section + "): " + m.description);
  EXPECT_EQ(info, (std::vector<std::string>{"alpha: A tiny manual for the library tests.", "beta: The split one."}));
  EXPECT_EQ(man, (std::vector<std::string>{"zqalias(1): frob widgets from the zqcommand line",
                                           "zqalpha(1): frob widgets from the zqcommand line",
                                           "zqbeta(5): format of zqbeta files"}));
  // Nothing but the store is left in the cache folder.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(scratch_.file("cache"))) files.push_back(e.path().filename());
  EXPECT_EQ(files, std::vector<std::string>{"library.sqlite"});
  // The store is this user's alone.
  struct stat st {};
  ASSERT_EQ(::stat(store_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST_F(LibraryTest, MatchesBestFirst) {
  open();
  const struct {
    const char* word;
    std::vector<std::string> want;
  } cases[] = {
      // The exact entry, then the one it begins, then where it stands inside.
      {"--zqfrob",
       {"\"(alpha)Frobbing\" -- --zqfrob", "\"(alpha)Frobbing\" -- --zqfrob-all"}},
      {"ZQFROB",
       {"\"(alpha)Frobbing\" -- zqfrobbing, of widgets", "\"(alpha)Top\" -- zqfrobbing, of widgets",
        "\"(alpha)Frobbing\" -- --zqfrob", "\"(alpha)Frobbing\" -- --zqfrob-all"}},
      // A man page's name before a page whose description only has it; an
      // include says what the page it includes says.
      {"zqalpha",
       {"zqalpha (1)          - frob widgets from the zqcommand line",
        "zqalpha2 (1)         - frob widgets from the zqcommand line"}},
      {"zqal",
       {"zqalias (1)          - frob widgets from the zqcommand line",
        "zqalpha (1)          - frob widgets from the zqcommand line",
        "zqalpha2 (1)         - frob widgets from the zqcommand line"}},
      {"zqcommand",
       {"zqalias (1)          - frob widgets from the zqcommand line",
        "zqalpha (1)          - frob widgets from the zqcommand line",
        "zqalpha2 (1)         - frob widgets from the zqcommand line"}},
      // The parts of a split manual, compressed or not.
      {"zqbetaword", {"\"(beta)Top\" -- zqbetaword"}},
      {"other manual", {"\"(beta)(alpha)Frobbing\" -- other manual entry"}},
      {"zqbeta", {"zqbeta (5)           - format of zqbeta files", "\"(beta)Top\" -- zqbetaword"}},
      // The query language of the search is not taken from the word.
      {"zq\" OR \"frob", {}},
      {"frob*", {}},
      {"'); DROP TABLE item; --", {}},
      {"nothing like it", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(lines(c.word), c.want);
  }
  // Still all there after the hostile words.
  EXPECT_EQ(libCount(lib_).indexEntries, 6);
}

TEST_F(LibraryTest, ShortWordsAndTheLimit) {
  open();
  // Fewer than three characters: looked for in every entry.
  const auto hits = libSearch(lib_, "q", 1000);
  ASSERT_TRUE(hits);
  EXPECT_EQ(hits->size(), 9u);  // every index entry but "other manual entry", four man page names
  // The wildcards of the scan are no wildcards in a word.
  for (const char* word : {"%", "_", "q%", "\\"}) {
    SCOPED_TRACE(word);
    const auto none = libSearch(lib_, word, 1000);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->size(), 0u);
  }
  const auto two = libSearch(lib_, "zq", 3);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->size(), 3u);
}

TEST_F(LibraryTest, HitsPointAtTheLine) {
  open();
  const auto hits = libSearch(lib_, "--zqfrob-all", 5);
  ASSERT_TRUE(hits);
  ASSERT_EQ(hits->size(), 1u);
  const LibHit& h = hits->front();
  EXPECT_EQ(h.kind, LibKind::info);
  EXPECT_EQ(h.manual, "alpha");
  EXPECT_EQ(h.node, "Frobbing");
  // The number as the index gives it (on a line of its own there); what
  // it counts from is the reader's to know.
  EXPECT_EQ(h.line, 8);
  EXPECT_EQ(h.path, scratch_.file("info/alpha.info"));
  EXPECT_EQ(h.tier, 0);
}

TEST_F(LibraryTest, ChangedManualsAreReadAgain) {
  open();
  // A changed manual: its entries change in the index.
  const std::string alpha = scratch_.file("info/alpha.info");
  std::string text = slurp(alpha);
  const std::size_t at = text.find("--zqfrob-all:");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "--zqfrob-new:");
  std::ofstream(alpha, std::ios::binary) << text;
  shiftTime(alpha, 5);
  open(LibFreshness::files);
  EXPECT_EQ(lib_.lastRead, 1);
  EXPECT_EQ(lines("--zqfrob-all"), std::vector<std::string>{});
  EXPECT_EQ(lines("--zqfrob-new"), std::vector<std::string>{"\"(alpha)Frobbing\" -- --zqfrob-new"});
  // A man page removed and one added: the folder changed, which a look-up's
  // open notices without reading every file.
  fs::remove(scratch_.file("man/man1/zqalias.1"));
  std::ofstream(scratch_.file("man/man1/zqgamma.1")) << ".SH NAME\nzqgamma \\- the third\n";
  shiftTime(scratch_.file("man/man1"), 5);
  open(LibFreshness::folders);
  EXPECT_EQ(lib_.lastRead, 1);
  EXPECT_EQ(lines("zqgamma"), std::vector<std::string>{"zqgamma (1)          - the third"});
  EXPECT_EQ(libCount(lib_).manPages, 3);
  EXPECT_FALSE(libFindManual(lib_, "zqalias"));
  // Unchanged: nothing is read.
  open(LibFreshness::files);
  EXPECT_EQ(lib_.lastRead, 0);
  EXPECT_EQ(note_, "");
}

TEST_F(LibraryTest, ADamagedStoreIsBuiltAgain) {
  open();
  lib_ = LibIndex();
  const std::string good = slurp(store_);
  ASSERT_GT(good.size(), 4096u);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"not a store at all", "this is not a database\n"},
      {"empty file", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"pages overwritten", good.substr(0, 4096) + std::string(good.size() - 4096, '\x5a')},
      {"its header damaged", std::string(100, '\0') + good.substr(100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(store_, std::ios::binary | std::ios::trunc) << c.bytes;
    lib_ = LibIndex();
    note_.clear();
    std::string error;
    // A look-up's open, then the look-up itself: the store answers or is
    // built again; never a crash.
    ASSERT_EQ(libOpen(lib_, store_, paths_, LibFreshness::files, &note_, &error), 0) << error;
    EXPECT_NE(note_.find("is damaged"), std::string::npos) << note_;
    EXPECT_NE(note_.find("building it again"), std::string::npos) << note_;
    EXPECT_EQ(lines("zqbetaword"), std::vector<std::string>{"\"(beta)Top\" -- zqbetaword"});
  }
  // A store of another schema is built again too.
  lib_ = LibIndex();
  {
    DosStorePtr s = dosStoreOpen(store_.c_str(), false);
    ASSERT_TRUE(s);
    ASSERT_EQ(dosStoreExec(*s, "UPDATE meta SET value = '0' WHERE key = 'schema'"), 0);
  }
  open();
  EXPECT_NE(note_.find("not an index of this version"), std::string::npos) << note_;
  EXPECT_EQ(libCount(lib_).indexEntries, 6);
}

TEST_F(LibraryTest, ACacheFolderOthersCanWriteIsRefused) {
  ::chmod(scratch_.file("cache").c_str(), 0777);
  std::string note, error;
  EXPECT_EQ(libOpen(lib_, store_, paths_, LibFreshness::folders, &note, &error), -1);
  EXPECT_NE(error.find("can be written by other users"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(store_));
  ::chmod(scratch_.file("cache").c_str(), 0700);
}

TEST_F(LibraryTest, DamagedManualsAreSkipped) {
  // A compressed part that is damaged, a part named as a path elsewhere, a
  // man page include that climbs out of its root: skipped, the rest kept.
  std::string part = slurp(scratch_.file("info/beta.info-2.gz"));
  part[part.size() - 6] ^= 0x55;
  std::ofstream(scratch_.file("info/beta.info-2.gz"), std::ios::binary | std::ios::trunc) << part;
  std::ofstream(scratch_.file("info/gamma.info"))
      << "\x1f\nIndirect:\n../../etc/passwd: 1\n/etc/passwd: 2\n\x1f\nTag Table:\n";
  std::ofstream(scratch_.file("man/man1/zqclimb.1")) << ".so ../../../etc/passwd\n";
  open();
  const LibCounts c = libCount(lib_);
  EXPECT_EQ(c.infoManuals, 3);
  EXPECT_EQ(c.manPages, 4);
  EXPECT_EQ(lines("zqbetaword"), std::vector<std::string>{});
  EXPECT_EQ(lines("--zqfrob").size(), 2u);
  EXPECT_EQ(lines("zqclimb"), std::vector<std::string>{"zqclimb (1)          - "});
}

TEST_F(LibraryTest, PathRules) {
  EXPECT_EQ(libInfoDirs("/a:/b/::/a/"), (std::vector<std::string>{"/a/", "/b/", "/usr/share/info/"}));
  EXPECT_EQ(libManRoots(""), std::vector<std::string>{"/usr/share/man/"});
  EXPECT_EQ(libManRoots("/m:/usr/share/man"), (std::vector<std::string>{"/m/", "/usr/share/man/"}));
  EXPECT_EQ(libCacheDir("/x", "/h"), "/x/tambo/");
  EXPECT_EQ(libStorePath("/x/tambo/"), "/x/tambo/library.sqlite");
}

// The machine's own manuals: grep's index entry for --color points at a
// line of a node, and the man page of ls has its description.
TEST(LibraryMachine, TheInstalledManuals) {
  const bool grep = fs::exists("/usr/share/info/grep.info.gz");
  const bool ls = fs::exists("/usr/share/man/man1/ls.1.gz");
  if (!grep || !ls) GTEST_SKIP() << "grep's Info manual or the man page of ls is not installed";
  ScratchDir scratch("tlibm");
  ::chmod(scratch.path().c_str(), 0700);
  LibIndex lib;
  LibPaths paths;
  paths.infoDirs = {"/usr/share/info/"};
  paths.manRoots = {"/usr/share/man/"};
  std::string note, error;
  ASSERT_EQ(libOpen(lib, libStorePath(scratch.dir()), paths, LibFreshness::files, &note, &error), 0) << error;
  const auto hits = libSearch(lib, "--color", 1000);
  ASSERT_TRUE(hits);
  bool found = false;
  for (const LibHit& h : *hits)
    if (h.kind == LibKind::info && h.manual == "grep" && h.term == "--color" && h.line > 0) found = true;
  EXPECT_TRUE(found);
  const auto page = libFindManual(lib, "ls(1)");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->description, "list directory contents");
  EXPECT_GT(libCount(lib).indexEntries, 1000);
}

}  // namespace
