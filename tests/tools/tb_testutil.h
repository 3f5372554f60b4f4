// Helpers of the compiler tests: temporary folders, compiling source text
// in memory, opening the result with the kernel, and running the tool.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compile.h"
#include "kernel/db.h"
#include "kernel/dbwrite.h"
#include "kernel/kernel.h"
#include "parse.h"
#include "support/scratch_dir.h"

namespace tbtest {

using Bytes = std::vector<std::uint8_t>;

// A temporary directory, removed with the object.
using TempDir = tsupport::ScratchDir;

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline Bytes readBytes(const std::string& path) {
  std::string s = readText(path);
  return Bytes(s.begin(), s.end());
}

// The result of parsing and resolving one source text.
struct Compiled {
  bool parsed = false;
  bool resolved = false;
  tb::Diag parseError;
  std::vector<tb::Finding> findings;  // resolve and check findings
  DbwDatabase db;
  tb::Source src;
};

// Parses `text` as the file `fileName` (pictures are found beside it).
inline Compiled compileText(const std::string& text, const std::string& fileName = "t.tbs") {
  Compiled c;
  tb::Parser parser(c.src);
  c.parsed = parser.parse(fileName, text, c.parseError);
  if (!c.parsed) return c;
  c.resolved = tb::resolveSource(c.src, c.db, c.findings);
  tb::checkSource(c.src, c.db, c.findings);
  return c;
}

// Builds the database file of a compiled source.
inline Bytes build(const DbwDatabase& db, bool compress) {
  DbwDatabase copy = db;
  copy.options.compress = compress;
  Bytes out;
  DbwError err;
  EXPECT_EQ(dbwBuild(copy, out, err), dbwOk) << err.message;
  return out;
}

// An open database, in a Kernel of its own, for the length of a test.
class OpenDb {
 public:
  Kernel kernel;

  OpenDb(const TempDir& dir, const Bytes& bytes, const std::string& name = "db.tmb")
      : heap_(65535) {
    path_ = dir.writeBytes(name, bytes);
    rc_ = dbOpen(kernel, path_.c_str(), heap_);
  }
  ~OpenDb() { dbClose(kernel); }
  int rc() const { return rc_; }

 private:
  std::string path_;
  std::vector<std::uint8_t> heap_;
  int rc_ = 0;
};

inline std::string line(Kernel& k, int n) {
  char buf[dbLineMax];
  if (dbGetLine(k, n, sizeof buf, buf) != dbOk) return "<no line " + std::to_string(n) + ">";
  return buf;
}

inline std::string fileValue(const Kernel& k, const char* key) {
  char buf[300];
  if (dbGetFileValue(k, buf, key, sizeof buf) != dbOk) return "<missing>";
  return buf;
}

inline std::string pageValue(const Kernel& k, const char* key) {
  char buf[300];
  if (dbGetPageValue(k, buf, key, sizeof buf) != dbOk) return "<missing>";
  return buf;
}

// Runs the tool with the arguments (each quoted for the shell).
struct Run {
  int status = -1;
  std::string out, err;
};
inline Run runTool(const std::vector<std::string>& args, const TempDir& dir) {
  std::string cmd = std::string("'") + TAMBO_BUILD_EXE + "'";
  for (const std::string& a : args) cmd += " '" + a + "'";
  std::string outFile = dir.path("stdout.txt"), errFile = dir.path("stderr.txt");
  cmd += " >'" + outFile + "' 2>'" + errFile + "' </dev/null";
  Run r;
  int rc = std::system(cmd.c_str());
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = readText(outFile);
  r.err = readText(errFile);
  return r;
}

}  // namespace tbtest
