// Running a program by its argument vector with input and captured output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/dos.h"

namespace {

TEST(DosRunCapture, InputOutputAndExitStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    int rc;
    std::string output;
    int status;
  } cases[] = {
      {"input comes back through cat", {"cat"}, "a line\nand 'quotes' $HOME\n", 0,
       "a line\nand 'quotes' $HOME\n", 0},
      {"arguments are not split again", {"printf", "%s|", "two words", "$(x)"}, "", 0,
       "two words|$(x)|", 0},
      {"the exit code", {"false"}, "", 0, "", 1},
      {"no such program", {"tambo-no-such-program"}, "", -1, "", -7},
      {"no arguments at all", {}, "", -1, "", -7},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    // The -7 shows whether status was written: it survives where the run fails with -1, while out
    // loses its stale text even then. The program false does run, so rc is 0 and its code 1
    // arrives in status.
    int status = -7;
    EXPECT_EQ(dosRunCapture(c.args, c.input, &out, &status), c.rc) << c.what;
    EXPECT_EQ(out, c.output) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
  }
}

TEST(DosRunCapture, InputBeyondTheLimitIsRefused) {
  const std::vector<std::string> args{"cat"};
  std::string out;
  // The limit lies between these two sizes: 61 KiB is refused, while 60 KiB, 61440 bytes, comes
  // back from cat whole. The status pointer may be null.
  EXPECT_EQ(dosRunCapture(args, std::string(61 * 1024, 'x'), &out, nullptr), -1);
  EXPECT_EQ(dosRunCapture(args, std::string(60 * 1024, 'x'), &out, nullptr), 0);
  EXPECT_EQ(out.size(), 60u * 1024);
}

}  // namespace
