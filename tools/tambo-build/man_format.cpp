/*
 * Runs outside programs under limits and uses them to find and format manual pages. Each run goes
 * through manRun, which forks a child in its own process group, collects its two output streams
 * until both close or a limit is reached, then reaps it. manFormat tries man first and turns to
 * groff when man is missing or fails without reaching a limit, unpacking a compressed page into a
 * temporary file for it. The table of running groups is shared between the threads that run
 * programs and the signal handler, hence its atomics.
 */
#include "man_format.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

extern char** environ;

namespace tb {
namespace {

// The name of a page file loses at most one of these. decompressor() tests for the same six
// suffixes, so a new one has to be added in both places.
const char* const kCompressed[] = {".gz", ".bz2", ".xz", ".lzma", ".Z", ".zst"};

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The decompressing program for a compressed file, or "" for plain text.
std::string decompressor(const std::string& path) {
  if (endsWith(path, ".gz") || endsWith(path, ".Z")) return "gzip";
  if (endsWith(path, ".bz2")) return "bzip2";
  if (endsWith(path, ".xz") || endsWith(path, ".lzma")) return "xz";
  if (endsWith(path, ".zst")) return "zstd";
  return "";
}

constexpr std::size_t kErrKept = 65536;

// The process groups of the formatters running now. They are groups of
// their own, which the terminal's signals do not reach: a signal that ends
// this program ends them first.
constexpr int kGroupsMax = 64;
// 0 marks a free slot, a positive value a running group.
std::atomic<pid_t> g_groups[kGroupsMax];

extern "C" void endGroupsAndDie(int sig) {
  // Only atomic loads and calls allowed in a signal handler are used here. The test for p > 0
  // matters: kill with 0 would hit this program's own group.
  for (std::atomic<pid_t>& g : g_groups)
    if (const pid_t p = g.load(); p > 0) kill(-p, SIGKILL);
  // The signal is blocked while its handler runs, so the raised one takes effect on return, and
  // the parent sees a death by that signal.
  signal(sig, SIG_DFL);
  raise(sig);
}

// Installs the handler above for the signals that end a program from
// outside, where they are not ignored (a caller that ignores one keeps it
// ignored).
void watchEndingSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      struct sigaction old {};
      if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction sa {};
      sa.sa_handler = endGroupsAndDie;
      sigemptyset(&sa.sa_mask);
      sigaction(sig, &sa, nullptr);
    }
  });
}

// Notes a running formatter's group; the slot it took, or -1 when all are
// taken (the group then still has its CPU time limit).
int noteGroup(pid_t group) {
  for (int i = 0; i < kGroupsMax; ++i) {
    // Set anew for each slot, because a failed exchange overwrites it with the group found there.
    pid_t free = 0;
    if (g_groups[i].compare_exchange_strong(free, group)) return i;
  }
  return -1;
}

std::string sizeText(std::size_t n) {
  // Rounds down: 65536 gives "64 KiB", 1572864 (one and a half MiB) gives "1 MiB".
  return n >= (std::size_t{1} << 20) ? std::to_string(n >> 20) + " MiB" : std::to_string(n >> 10) + " KiB";
}

// The program's file along PATH ("" when there is none).
std::string findProgram(const std::string& name) {
  if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t at = 0;
  // "<=" lets an empty last entry count: with "/bin:" the second pass starts at 5, the length, and
  // gives the current directory.
  while (at <= dirs.size()) {
    std::size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    if (dir.empty()) dir = ".";
    std::string file = dir + "/" + name;
    struct stat st {};
    // The test for a regular file is needed because a directory can pass the X_OK check too.
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0) return file;
    at = end + 1;
  }
  return "";
}

std::string exitReason(const std::string& program, const ManRun& r, const ManLimits& limits) {
  // The limits come first: a run stopped by one normally has status -1 as well and would otherwise
  // read as just killed.
  if (r.timedOut) return program + " was stopped after " + std::to_string(limits.seconds) + " s (the page may loop for ever)";
  if (r.tooMuch) return program + " was stopped: its output passed " + sizeText(limits.outputMax);
  std::string why = !r.started     ? program + " could not be run"
                    : r.status < 0 ? program + " was killed"
                    : r.status == 0 ? program + " gave no text"
                                    : program + " failed (exit status " + std::to_string(r.status) + ")";
  std::string first = r.err.substr(0, r.err.find('\n'));
  if (!first.empty()) why += ": " + first;
  return why;
}

}  // namespace

ManRun manRun(const std::vector<std::string>& argv, const std::vector<std::string>& env,
              const ManLimits& limits) {
  ManRun r;
  if (argv.empty()) return r;
  const std::string program = findProgram(argv[0]);
  if (program.empty()) {
    r.err = std::strerror(ENOENT);
    return r;
  }
  // All strings and arrays are built before the fork, since the child must not allocate. args and
  // envp point into argv and envStrings, which must stay unchanged until then.
  std::vector<std::string> envStrings;
  for (char** e = environ; e && *e; ++e) {
    std::string s = *e;
    bool replaced = false;
    // Names are compared with their "=": "PAGER=cat" compares 6 characters, so it replaces
    // "PAGER=less" but leaves "MANPAGER=less". Each string of env therefore needs its "=".
    for (const std::string& o : env)
      if (s.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
    if (!replaced) envStrings.push_back(std::move(s));
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  int outPipe[2], errPipe[2];
  // Close-on-exec keeps a child started by another thread from holding a write end open, which
  // would delay the end of file here. The copies dup2 makes in the child lack the flag and survive
  // the exec.
  if (pipe2(outPipe, O_CLOEXEC) != 0) return r;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return r;
  }
  watchEndingSignals();
  const rlim_t memory = static_cast<rlim_t>(limits.memoryMax);
  const rlim_t cpu = static_cast<rlim_t>(limits.seconds);
  // The child calls only what is safe between fork and exec in a program
  // with threads: its own process group (to be killed whole), the limits
  // its helpers inherit (data, and CPU time, which holds even when this
  // program is gone), its descriptors, the program.
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const struct rlimit data = {memory, memory};
    setrlimit(RLIMIT_DATA, &data);
    // With 30 seconds, a process gets SIGXCPU at 30 s of CPU time and is killed at 35 s if it
    // carries on.
    const struct rlimit time = {cpu, cpu + 5};
    setrlimit(RLIMIT_CPU, &time);
    const int null = open("/dev/null", O_RDONLY);
    if (null < 0 || dup2(null, 0) < 0 || dup2(outPipe[1], 1) < 0 || dup2(errPipe[1], 2) < 0) _exit(127);
    execve(program.c_str(), args.data(), envp.data());
    // _exit rather than exit, so that the child does not flush the parent's copied buffers or run
    // its exit handlers.
    _exit(127);
  }
  // While the parent held these write ends, its reads would never see the end of file.
  close(outPipe[1]);
  close(errPipe[1]);
  if (pid < 0) {
    close(outPipe[0]);
    close(errPipe[0]);
    r.err = std::strerror(errno);
    return r;
  }
  setpgid(pid, pid);  // also here, so that the group exists before any kill
  const int slot = noteGroup(pid);
  r.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.seconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  char buf[65536];
  while (open > 0 && !r.timedOut && !r.tooMuch) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      r.timedOut = true;
      break;
    }
    // A wait is at most a minute, which keeps the value within an int. When it runs out, the loop
    // works out the time left again.
    const int ready = poll(fds, 2, static_cast<int>(std::min<long long>(left.count(), 60000)));
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // A closed stream has fd -1, which poll skips. A hang-up is read as well, because the pipe
      // may still hold data.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        const std::size_t got = static_cast<std::size_t>(n);
        if (i == 0) {
          // The inner min keeps the subtraction from wrapping below zero. With a limit of 100 and
          // 90 bytes held, 10 more fit, while 11 set tooMuch and are not added.
          if (got > limits.outputMax - std::min(limits.outputMax, r.out.size())) r.tooMuch = true;
          else r.out.append(buf, got);
        } else if (r.err.size() < kErrKept) {
          // Past kErrKept the bytes are still read but dropped, so the program does not block on a
          // full pipe.
          r.err.append(buf, std::min(got, kErrKept - r.err.size()));
        }
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // A limit reached: the program and every helper it started go.
  if (r.timedOut || r.tooMuch) {
    // Killed before waitpid: until the child is reaped, its id cannot pass to another process. The
    // partial output is dropped, but err stays for the message.
    kill(-pid, SIGKILL);
    r.out.clear();
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Without this, finished runs would fill the table, and later groups would go unnoted.
  if (slot >= 0) g_groups[slot].store(0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool manHasProgram(const std::string& name) { return !findProgram(name).empty(); }

bool manNameOfFile(const std::string& path, std::string& name, std::string& section) {
  std::string base = std::filesystem::path(path).filename().string();
  for (const char* ext : kCompressed)
    if (endsWith(base, ext)) {
      base.resize(base.size() - std::strlen(ext));
      break;
    }
  std::size_t dot = base.rfind('.');
  // Rejects "grep", ".profile" and "grep."; name and section are then left as they were.
  if (dot == std::string::npos || dot == 0 || dot + 1 >= base.size()) return false;
  char first = base[dot + 1];
  // Only the first character is tested, so that longer sections such as "1ssl" pass.
  if (!((first >= '0' && first <= '9') || first == 'n' || first == 'l')) return false;
  name = base.substr(0, dot);
  section = base.substr(dot + 1);
  return true;
}

bool manLocate(const std::string& page, std::string& path, std::string& error) {
  // "man -w -- SECTION NAME": the section stands after "--" (before it,
  // "--" would be taken as a page name and the answer end in failure).
  std::vector<std::string> argv = {"man", "-w", "--"};
  std::string name = page;
  std::size_t open = page.find('(');
  if (open != std::string::npos && open > 0 && endsWith(page, ")")) {
    // For "ls(1)", open is 2 and the size 5, so one character from index 3 is taken: "1". The name
    // is the 2 characters before it.
    argv.push_back(page.substr(open + 1, page.size() - open - 2));
    name = page.substr(0, open);
  }
  argv.push_back(name);
  if (!manHasProgram("man")) {
    error = "cannot look up the man page '" + page + "': the man program is not installed (name a file instead)";
    return false;
  }
  ManRun r = manRun(argv);
  if (!r.started || r.status != 0 || r.out.empty()) {
    error = "no man page '" + page + "'";
    return false;
  }
  // man may list several files, one a line; the first is taken.
  path = r.out.substr(0, r.out.find('\n'));
  return true;
}

bool manFormat(const std::string& path, int width, std::string& out, std::string& error,
               const ManLimits& limits) {
  const std::string w = std::to_string(width);
  if (manHasProgram("man")) {
    // The output is a pipe, where man would drop bold and underline unless told to keep them.
    ManRun r = manRun({"man", "-l", "-E", "UTF-8", "--", path},
                      {"MANWIDTH=" + w, "COLUMNS=" + w, "MAN_KEEP_FORMATTING=1", "MANPAGER=cat",
                       "PAGER=cat", "MANOPT=", "LC_ALL=C.UTF-8"},
                      limits);
    if (r.started && r.status == 0 && !r.out.empty()) {
      out = std::move(r.out);
      return true;
    }
    // This stays set even if groff then succeeds, so callers must go by the return value, not by
    // an empty error.
    error = "'" + path + "': " + exitReason("man", r, limits);
    // A limit reached stays reached with the other formatter.
    if (r.timedOut || r.tooMuch || !manHasProgram("groff")) return false;
  }
  if (!manHasProgram("groff")) {
    error = "cannot format '" + path + "': neither man nor groff is installed";
    return false;
  }
  std::string input = path;
  std::string plain;
  if (std::string unpack = decompressor(path); !unpack.empty()) {
    // groff does not unpack its input itself. The limits, outputMax included, apply to the
    // unpacked source too.
    ManRun d = manRun({unpack, "-dc", "--", path}, {}, limits);
    if (!d.started || d.status != 0 || d.timedOut || d.tooMuch) {
      error = "'" + path + "': " + exitReason(unpack, d, limits);
      return false;
    }
    // An array, because mkstemp writes the name it chose into it.
    char name[] = "/tmp/tambo-man-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      error = "cannot make a temporary file: " + std::string(std::strerror(errno));
      return false;
    }
    // A short write counts as a failure, so that groff never formats a page cut off in the middle.
    bool ok = write(fd, d.out.data(), d.out.size()) == static_cast<ssize_t>(d.out.size());
    close(fd);
    plain = name;
    if (!ok) {
      std::remove(name);
      error = "cannot write a temporary file";
      return false;
    }
    input = plain;
  }
  // cR=1 asks for one continuous page without breaks. LL and LT set the line and title lengths: a
  // width of 80 gives "-rLL=80n".
  ManRun r = manRun({"groff", "-man", "-Tutf8", "-t", "-rcR=1", "-rLL=" + w + "n",
                     "-rLT=" + w + "n", "--", input},
                    {"LC_ALL=C.UTF-8"}, limits);
  // Removed before the result is checked, so that a failed run leaves no file behind. plain is
  // empty when the input is the caller's own file, which must stay.
  if (!plain.empty()) std::remove(plain.c_str());
  if (!r.started || r.status != 0 || r.out.empty() || r.timedOut || r.tooMuch) {
    error = "'" + path + "': " + exitReason("groff", r, limits);
    return false;
  }
  out = std::move(r.out);
  return true;
}

}  // namespace tb
