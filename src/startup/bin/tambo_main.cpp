// The program's entry: the shell's words go to the main routine, whose
// result is the exit code.
#include <string>
#include <vector>

#include "startup/startup.h"

int main(int argc, char** argv) {
  StartEnv env;
  for (int i = 1; i < argc; ++i) env.words.emplace_back(argv[i]);
  return startMain(env);
}
