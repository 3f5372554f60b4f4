// The real program's library commands in a real terminal: --index builds
// the library index in the cache, --apropos lists the matches of a word in
// the Info indexes and the man pages, best first, and ends with 1 when
// there is none. The scratch library (INFOPATH, MANPATH) holds two tiny
// Info manuals and three tiny man pages whose words no installed manual
// has.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/program_pane.h"
#include "support/tmux_session.h"

namespace {

using tsupport::shellQuote;
using tsupport::TmuxSession;

class EndToEndLibrary : public tsupport::ProgramPaneTest {
 protected:
  EndToEndLibrary() : ProgramPaneTest("te2el") {}

  std::string command(const std::string& args) const {
    const std::string library = std::string(TAMBO_SOURCE_DIR) + "/tests/features/fixtures/library/";
    return paneCommand("", "XDG_CACHE_HOME=" + shellQuote(dir_ + "cache") + " INFOPATH=" +
                               shellQuote(library + "info") + " MANPATH=" + shellQuote(library + "man") + " ",
                       args);
  }
};

TEST_F(EndToEndLibrary, IndexThenApropos) {
  const struct {
    const char* args;
    std::vector<std::string> rows;  // the first rows of the screen, in order
    int exit;
  } cases[] = {
      {"--index", {}, 0},
      {"--apropos zqfrob",
       {"\"(alpha)Frobbing\" -- zqfrobbing, of widgets", "\"(alpha)Top\" -- zqfrobbing, of widgets",
        "\"(alpha)Frobbing\" -- --zqfrob", "\"(alpha)Frobbing\" -- --zqfrob-all"},
       0},
      {"--apropos=zqal",
       {"zqalias (1)          - frob widgets from the zqcommand line",
        "zqalpha (1)          - frob widgets from the zqcommand line",
        "zqalpha2 (1)         - frob widgets from the zqcommand line"},
       0},
      {"--apropos zqbeta", {"zqbeta (5)           - format of zqbeta files", "\"(beta)Top\" -- zqbetaword"}, 0},
      {"--apropos zqnosuchword", {"tambo: nothing appropriate for 'zqnosuchword' in the library"}, 1},
      {"--apropos", {"tambo: --apropos looks for one word: --apropos WORD"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::filesystem::remove(dir_ + "exit-code");
    TmuxSession t(100, 25, command(c.args));
    if (std::string(c.args) == "--index") {
      // Building the index of every manual of the machine too, with a line
      // that says so first.
      ASSERT_TRUE(t.waitFor("man pages (", std::chrono::milliseconds(60000))) << t.screen();
      EXPECT_NE(t.screen().find("The library index '" + dir_ + "cache/tambo/library.sqlite' holds "),
                std::string::npos)
          << t.screen();
      EXPECT_EQ(exitCode(), 0);
      EXPECT_TRUE(std::filesystem::exists(dir_ + "cache/tambo/library.sqlite"));
      continue;
    }
    ASSERT_EQ(exitCode(), c.exit) << t.screen();
    ASSERT_TRUE(t.waitFor(c.rows.back())) << t.screen();
    for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(t.row(static_cast<int>(i)), c.rows[i]) << t.screen();
    // Nothing more than those lines.
    EXPECT_EQ(t.row(static_cast<int>(c.rows.size())), "") << t.screen();
  }
}

// A store whose second half is damaged: the look-up that meets it says so
// in one line, builds the index again and answers.
TEST_F(EndToEndLibrary, ADamagedIndexIsBuiltAgain) {
  {
    TmuxSession t(100, 25, command("--index"));
    ASSERT_TRUE(t.waitFor("man pages (", std::chrono::milliseconds(60000))) << t.screen();
    ASSERT_EQ(exitCode(), 0);
  }
  const std::string store = dir_ + "cache/tambo/library.sqlite";
  const auto size = std::filesystem::file_size(store);
  ASSERT_GT(size, 8192u);
  {
    std::fstream f(store, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(size / 2));
    f << std::string(size - size / 2, 'Z');
  }
  std::filesystem::remove(dir_ + "exit-code");
  TmuxSession t(100, 25, command("--apropos zqbetaword"));
  ASSERT_TRUE(t.waitFor("\"(beta)Top\" -- zqbetaword", std::chrono::milliseconds(60000))) << t.screen();
  EXPECT_EQ(exitCode(), 0);
  EXPECT_NE(t.screen().find("tambo: the library index '" + store + "' is damaged"), std::string::npos)
      << t.screen();
  EXPECT_NE(t.screen().find("building it again"), std::string::npos) << t.screen();
}

}  // namespace
