// A program run as a child process for the whole-machine benchmarks: its
// wall time and its peak memory (ru_maxrss from wait4).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct BenchChild {
  bool ended = false;  // it ran and ended of itself
  int exitCode = -1;
  double seconds = 0;
  long peakKb = 0;
};

// Runs args (args[0] a path, or a name looked up along PATH) with env's
// "NAME=value" entries added; quiet sends its output to /dev/null.
inline BenchChild benchRunChild(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                                bool quiet = true) {
  BenchChild r;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return r;
  if (pid == 0) {
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    if (quiet) {
      if (FILE* null = std::fopen("/dev/null", "w")) {
        dup2(fileno(null), 1);
        dup2(fileno(null), 2);
      }
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKb = usage.ru_maxrss;
  r.ended = WIFEXITED(status);
  r.exitCode = r.ended ? WEXITSTATUS(status) : -1;
  return r;
}
