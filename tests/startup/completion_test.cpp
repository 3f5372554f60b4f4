// The shell completion of tambo and tambo-build: bash completes in a real
// bash with the script sourced (COMP_WORDS set as the line editor sets it);
// zsh reads its script without an error and finds the same Info manuals.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/scratch_dir.h"

namespace {

std::string run(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

const std::string kBash = std::string(TAMBO_SOURCE_DIR) + "/docs/completion/tambo.bash";
const std::string kZsh = std::string(TAMBO_SOURCE_DIR) + "/docs/completion/_tambo";

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_.emplace("tcompl");
    info_ = scratch_->dir() + "info";
    std::filesystem::create_directories(info_);
    for (const char* f : {"zebrafish.info.gz", "zeta.info", "zeta.info-1", "zeta.info-2", "other.txt"})
      std::ofstream(info_ + "/" + f) << "x";
  }
  // The words bash's completion offers for the line (the last word the one
  // being completed), one a line.
  std::string complete(const std::string& function, const std::string& words) {
    const std::string script = "shopt -s extglob; source " + quote(kBash) + "; COMP_WORDS=(" + words +
                               "); COMP_CWORD=$((${#COMP_WORDS[@]}-1)); " + function +
                               "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    return run("cd " + quote(scratch_->path()) + " && INFOPATH=" + quote(info_) + " bash -c " +
               quote(script) + " 2>&1");
  }
  std::optional<tsupport::ScratchDir> scratch_;
  std::string info_;
};

TEST_F(Completion, BashCompletesOptionsManualsAndArguments) {
  const struct {
    const char* function;
    const char* words;
    const char* want;  // one of the offered words, with its line end
    const char* not_;  // a word that must not be offered
  } cases[] = {
      {"_tambo", "tambo --ma", "--man\n", "--api\n"},
      {"_tambo", "tambo --apr", "--apropos\n", "--api\n"},
      {"_tambo", "tambo --in", "--index\n", "--man\n"},
      {"_tambo", "tambo --api o", "open\n", "check\n"},
      {"_tambo", "tambo --shell-init ''", "zsh\n", "open\n"},
      {"_tambo", "tambo ze", "zebrafish\n", "zeta.info-1\n"},
      {"_tambo", "tambo ze", "zeta\n", "other\n"},
      {"_tambo", "tambo /I", "/IX\n", "/B\n"},
      {"_tambo_build", "tambo-build --from-", "--from-info\n", "--check\n"},
      {"_tambo_build", "tambo-build --from-info zeb", "zebrafish\n", "zeta\n"},
  };
  for (const auto& c : cases) {
    const std::string got = complete(c.function, c.words);
    EXPECT_NE(("\n" + got).find(std::string("\n") + c.want), std::string::npos) << c.words << "\n" << got;
    EXPECT_EQ(("\n" + got).find(std::string("\n") + c.not_), std::string::npos) << c.words << "\n" << got;
  }
}

TEST_F(Completion, BashCompletesManPageNamesFromTheIndex) {
  if (run("man -k '^ls$' 2>/dev/null").find("ls") == std::string::npos)
    GTEST_SKIP() << "no man page index on this machine";
  const std::string got = complete("_tambo", "tambo --man ls");
  EXPECT_NE(("\n" + got).find("\nls\n"), std::string::npos) << got;
}

TEST_F(Completion, ZshReadsItsScriptAndFindsTheManuals) {
  if (run("command -v zsh").empty()) GTEST_SKIP() << "no zsh";
  EXPECT_EQ(run("zsh -n " + quote(kZsh) + " 2>&1; echo rc=$?"), "rc=0\n");
  // The helper that lists the Info manuals, run alone in a zsh.
  const std::string script = "eval \"$(sed -n '/^_tambo_info_names()/,/^}/p' " + quote(kZsh) +
                             ")\"; _tambo_info_names";
  const std::string got = run("INFOPATH=" + quote(info_) + " zsh -f -c " + quote(script) + " 2>&1");
  EXPECT_NE(("\n" + got).find("\nzebrafish\n"), std::string::npos) << got;
  EXPECT_NE(("\n" + got).find("\nzeta\n"), std::string::npos) << got;
  EXPECT_EQ(got.find("zeta.info"), std::string::npos) << got;
}

}  // namespace
