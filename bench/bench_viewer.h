// What the viewer benchmarks share: writing the generated database, a
// viewer started on it on the headless machine as start-up leaves it, and
// the peak memory of a run measured in a child process.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "features/history.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "platform/headless.h"
#include "text/str.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vid.h"
#include "viewer/loop/session.h"
#include "viewer/loop/viewer.h"

namespace bench {

// Writes db, its home the first page, compressed, to path; a benchmark
// cannot go on without it, so a failure ends the program.
inline void writeDatabase(DbwDatabase& db, const std::string& path) {
  db.topics.push_back({dbTopicHome, 0});
  db.options.compress = true;
  DbwError err;
  if (dbwWriteFile(db, path.c_str(), err) != dbwOk) {
    std::fprintf(stderr, "cannot write the database: %s\n", err.message.c_str());
    std::exit(1);
  }
}

// The kernel's memory block, as start-up allots it.
inline std::vector<std::uint8_t>& kernelBlock() {
  static std::vector<std::uint8_t> block(65280);
  return block;
}

// A fresh machine and viewer world, as at program start, with the
// configuration file iniPath.
inline void freshWorld(Session& s, const std::string& iniPath) {
  headlessStart(s.pc);
  vidResetModule(s.ui);
  mouResetModule(s.ui);
  tmrResetModule(s.ui);
  sessionReset(s);
  strCopy(s.config.strings.iniPath, iniPath.c_str());
}

// The start-up record for the database at dbPath: the default colours, the
// mouse ignored, and the further flags.
inline Settings startRecord(const std::string& dbPath, std::uint16_t flags) {
  Settings st;
  cfgInitRecord(st);
  st.kernelMem = kernelBlock().data();
  st.kernelMemSize = static_cast<std::uint16_t>(kernelBlock().size());
  std::memcpy(st.colors, cfgColorDefaults, kColorCount);
  st.flags |= flags | cfgFlagMouseIgnore;
  strCopy(st.manStartupFile, dbPath.c_str());
  return st;
}

// The viewer opened with st and the history start-up leaves: leaving, then
// the home page.
inline void openViewer(Session& s, const Settings& st) {
  if (viewerInit(s, st) != 0) std::exit(2);
  histPush(s.features, s.heap, viewCmdLeave, 0, -1, 0);
  histPush(s.features, s.heap, dbTopicHome, 0, -1, 0);
}

// Starts this program again as a child with childVar=value in its
// environment and only the benchmark "child" (program names it), which
// writes its peak memory into peakFile (writePeak), and waits for it. True,
// with the kilobytes in kb, when the child ended with 0 and wrote them.
inline bool childPeakKb(const char* childVar, const std::string& value, const char* program,
                        const std::string& peakFile, long& kb) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv(childVar, value.c_str(), 1);
    ::execl("/proc/self/exe", program, "--benchmark_filter=^child", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::FILE* in = std::fopen(peakFile.c_str(), "r");
  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 && in && std::fscanf(in, "%ld", &kb) == 1;
  if (in) std::fclose(in);
  return ok;
}

// Writes the high-water mark of this process image's memory (kB; the fork
// that started it does not count, unlike its rusage) into file.
inline void writePeak(const std::string& file) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  char line[256];
  long hwm = -1;
  while (status && std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmHWM: %ld kB", &hwm) == 1) break;
  if (status) std::fclose(status);
  if (std::FILE* out = std::fopen(file.c_str(), "w")) {
    std::fprintf(out, "%ld\n", hwm);
    std::fclose(out);
  }
}

}  // namespace bench
