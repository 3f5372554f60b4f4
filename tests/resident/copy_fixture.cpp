/*
 * Gives each test its own scratch directory holding a small manual, and runs the program against
 * it through the shell. SetUp must come first, since the other methods build their paths and
 * variables from the directory it makes. command builds the one shell line that both tambo and
 * terminal panes run, while copyPid asks the socket which process is serving.
 */
#include "copy_fixture.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "dos/dos_socket.h"
#include "kernel/dbwrite.h"
#include "resident/res_copy.h"
#include "support/tmux_session.h"

namespace rtest {

namespace {

// A manual with a home page linking to a second page, an index whose one
// entry is 62 characters long, and that entry's page.
DbwDatabase manual() {
  DbwDatabase db;
  db.name = "Copy Guide";
  DbwPage home;
  home.title = "Copy Guide home";
  home.lines = {"  Second page", "  Index"};
  // Line, column, length and target: "Second page" starts at column 2, has 11 characters and leads
  // to page 1. The -7 is a topic number, which db.topics maps to page 2, the index.
  home.links = {{0, 2, 11, 1, 0}, {1, 2, 5, -7, 0}};
  DbwPage second;
  second.title = "The second page";
  second.lines = {"Text of the second page."};
  const std::string entry(62, 'Q');
  DbwPage index;
  index.title = "Index";
  index.lines = {entry};
  index.links = {{0, 0, 62, 3, 0}};
  DbwPage long62;
  long62.title = "The long entry";
  long62.lines = {"Found by its 62 characters."};
  db.pages = {home, second, index, long62};
  db.topics = {{-8, 0}, {-7, 2}};
  return db;
}

}  // namespace

void CopyFixture::SetUp() {
  program_ = std::string(TAMBO_BUILD_DIR) + "/src/startup/tambo";
  ASSERT_TRUE(std::filesystem::exists(program_)) << program_;
  scratch_.emplace("trc");
  ASSERT_TRUE(scratch_->ok());
  dir_ = scratch_->dir();
  for (const char* d : {"run", "cfg", "docs"}) std::filesystem::create_directories(dir_ + d);
  // The XDG rules want a runtime directory that only its owner can enter, whatever the umask left.
  chmod((dir_ + "run").c_str(), 0700);
  private_ = dir_ + "run/tambo/";
  DbwError err;
  ASSERT_EQ(dbwWriteFile(manual(), (dir_ + "docs/guide.tmb").c_str(), err), dbwOk) << err.message;
  // The test's own calls find the same copy.
  runtime_.emplace("XDG_RUNTIME_DIR", (dir_ + "run").c_str());
}

void CopyFixture::TearDown() {
  // The pid is taken before /U, as a removed copy no longer answers on the socket.
  const int pid = copyPid();
  if (pid > 0) {
    tambo("/U");
    if (!waitGone(pid)) kill(pid, SIGKILL);
  }
  runtime_.reset();
  scratch_.reset();
}

std::string CopyFixture::command(const std::string& args) const {
  using tsupport::shellQuote;
  // The cd lets relative names in args, such as named.tmb, resolve in the scratch directory.
  return "cd " + shellQuote(dir_) + " && XDG_RUNTIME_DIR=" + shellQuote(dir_ + "run") +
         " TAMBOINIT=" + shellQuote(dir_ + "cfg/") + " TAMBOPATH=" + shellQuote(dir_ + "docs") +
         " " + shellQuote(program_) + " " + args;
}

Ran CopyFixture::tambo(const std::string& args) const {
  using tsupport::shellQuote;
  Ran r;
  const std::string out = dir_ + "stdout", err = dir_ + "stderr";
  // In a session of its own: no terminal is the program's, not even the
  // one the tests run on.
  const std::string code = tsupport::runCapture(
      "setsid -w sh -c " + shellQuote(command(args) + " </dev/null >" + shellQuote(out) + " 2>" +
                                      shellQuote(err)) +
      "; echo $?");
  // Both streams of the program go to files, so the captured text is only the status from echo.
  r.rc = std::atoi(code.c_str());
  r.out = scratch_->read("stdout");
  r.err = scratch_->read("stderr");
  return r;
}

int CopyFixture::copyPid() const {
  const int fd = dosConnectUnix(resSocketPath(private_));
  if (fd < 0) return -1;
  unsigned uid = 0;
  int pid = -1;
  if (dosPeerUid(fd, &uid, &pid) != 0) pid = -1;
  dosCloseFd(fd);
  return pid;
}

bool CopyFixture::alive(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return false;
  // The name in parentheses may itself hold ')', so the last one counts: in "12 (a) b) Z" it is at
  // 8 and the state at 10.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool CopyFixture::waitGone(int pid) {
  for (int i = 0; i < 200; ++i) {
    if (!alive(pid)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace rtest
