// The output option of tambo-build's front ends, in its four spellings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"

namespace {

using tb::CliOutput;

TEST(CliOutputOption, TheSpellingsAndWhatIsNoOutputOption) {
  struct Case {
    std::vector<std::string> words;  // the command line after the program
    CliOutput result;
    std::string output;
    // The last word the option used, so that ++i reaches the next argument: 2 after "-o a.tmb", 1
    // after "-od.tmb".
    int next;  // i afterwards
  };
  const Case cases[] = {
      {{"-o", "a.tmb", "x"}, CliOutput::taken, "a.tmb", 2},
      {{"--output", "b.tmb"}, CliOutput::taken, "b.tmb", 2},
      {{"--output=c.tmb"}, CliOutput::taken, "c.tmb", 1},
      {{"--output="}, CliOutput::taken, "", 1},
      {{"-od.tmb"}, CliOutput::taken, "d.tmb", 1},
      {{"-o"}, CliOutput::missing, "kept", 1},
      {{"--output"}, CliOutput::missing, "kept", 1},
      {{"-o-x"}, CliOutput::other, "kept", 1},
      {{"--out=e"}, CliOutput::other, "kept", 1},
      {{"out.tmb"}, CliOutput::other, "kept", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words[0]);
    std::vector<std::string> words = c.words;
    words.insert(words.begin(), "tambo-build");
    std::vector<char*> argv;
    // argv points into the strings of words, so the program name has to be inserted before this
    // loop; changing words afterwards could leave the pointers dangling.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int i = 1;
    // A start value that shows whether output was touched: missing and other must leave it, while
    // "--output=" must replace it with an empty string.
    std::string output = "kept";
    EXPECT_EQ(tb::cliOutputOption(static_cast<int>(words.size()), argv.data(), i, output), c.result);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(i, c.next);
  }
}

}  // namespace
