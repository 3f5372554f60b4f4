// What the viewer benchmarks share: writing the generated database, and a
// viewer started on it on the headless machine as start-up leaves it.
#pragma once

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
#include "viewer/session.h"
#include "viewer/viewer.h"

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

}  // namespace bench
