// Drives and directories, the console, the environment and running programs.
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "dos/internal.h"
#include "text/str.h"

// Answers drive, directory, environment and program-path questions from the running process and
// its system, and starts other programs. dosExec splits a command text into words and passes them
// to dosExecArgs, which builds the argument array for dosimpl::spawnWait; that starts the child
// and hands its pid to waitEnd, so the caller blocks until the child ends. Both envGet forms share
// one search of environ, and progBaseName works on what progPath finds.
extern char** environ;

namespace {

// DOS error codes of load and execute.
int execError(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return 2;   // file not found
    case EACCES:
    case EPERM: return 5;     // access denied
    case ENOMEM:
    case E2BIG: return 8;     // not enough memory
    default: return 11;       // bad format
  }
}

// Arguments of a command text: words separated by spaces or tabs; a pair of
// double quotes groups its words into one argument (the quotes are dropped).
std::vector<std::string> splitCommand(const char* text) {
  // inWord is kept apart from word so that an empty pair of quotes still yields an argument: a "b
  // c" "" gives a, then b c, then an empty string. Quotes inside a word join it, and an unclosed
  // quote runs to the end of the text.
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char* p = text ? text : ""; *p != '\0'; ++p) {
    if (*p == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (*p == ' ' || *p == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += *p;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

}  // namespace

char dosCurDrive() { return 'C'; }

int dosCurDir(char* buffer, char /*drive*/, std::size_t room) {
  char cwd[kDosPathMax];
  if (::getcwd(cwd, sizeof cwd) == nullptr) {
    dosimpl::setLastErrno(errno);
    if (room > 0) buffer[0] = '\0';
    return -1;
  }
  std::size_t len = std::strlen(cwd);
  const bool addSlash = len == 0 || cwd[len - 1] != '/';
  // Room is needed for the path, the added slash and the ending null: /tmp takes 6 bytes, while
  // the root already ends in a slash and takes 2.
  if (len + (addSlash ? 1 : 0) + 1 > room) {
    dosimpl::setLastErrno(ERANGE);
    if (room > 0) buffer[0] = '\0';
    return -1;
  }
  std::memcpy(buffer, cwd, len);
  if (addSlash) buffer[len++] = '/';
  buffer[len] = '\0';
  return 0;
}

long dosFreeSpace(char /*drive*/) {
  struct statvfs vfs;
  if (::statvfs(".", &vfs) != 0) {
    dosimpl::setLastErrno(errno);
    return -1;
  }
  // Widened before multiplying so that large disks do not overflow. The result is capped at 0xFF00
  // KB: 1,000,000 free blocks of 4096 bytes are 4,000,000 KB and give 65280.
  const unsigned long long kb =
      static_cast<unsigned long long>(vfs.f_bavail) * vfs.f_frsize / 1024;
  return kb > 0xFF00 ? 0xFF00 : static_cast<long>(kb);
}

std::uint16_t dosVersion() { return 0x0500; }

namespace {

void writeAll(int fd, const char* text) {
  std::size_t len = std::strlen(text);
  while (len > 0) {
    const ssize_t w = ::write(fd, text, len);
    // A write may take only part of the text, so the loop goes on from where it stopped; an
    // interrupted one is repeated.
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    text += w;
    len -= static_cast<std::size_t>(w);
  }
}

}  // namespace

void conWriteErr(const char* text) { writeAll(2, text); }

void conWriteOut(const char* text) { writeAll(1, text); }

namespace dosimpl {

int spawnWait(const char* program, char* const argv[], const posix_spawnattr_t* attr,
              int* exitStatus) {
  int err = 0;
  if (dosFaultTake(DosOp::Exec, &err)) {
    dosimpl::setLastErrno(err);
    return execError(err);
  }
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program, nullptr, attr, argv, environ);
  // posix_spawn returns its error number instead of setting errno, so rc is what gets recorded and
  // translated.
  if (rc != 0) {
    dosimpl::setLastErrno(rc);
    return execError(rc);
  }
  return waitEnd(pid, exitStatus);
}

int waitEnd(pid_t pid, int* exitStatus) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) break;
  }
  // A child ended by a signal gives 128 plus the signal number, so signal 9 reads as 137.
  if (exitStatus)
    *exitStatus = WIFEXITED(status) ? WEXITSTATUS(status)
                  : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                        : 1;
  dosimpl::setLastErrno(0);
  return 0;
}

}  // namespace dosimpl

int dosExecArgs(const char* program, std::span<const std::string> args, int* exitStatus) {
  // argv points into these strings, so copy must stay unchanged and alive until spawnWait returns.
  // The first argument is the child's argv[0]; with no arguments the program name takes that
  // place.
  std::vector<std::string> copy(args.begin(), args.end());
  if (copy.empty()) copy.emplace_back(program);
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  return dosimpl::spawnWait(program, argv.data(), nullptr, exitStatus);
}

int dosProcessId() { return static_cast<int>(::getpid()); }

int dosExec(const char* program, const char* commandText) {
  std::vector<std::string> args = splitCommand(commandText);
  args.insert(args.begin(), std::string(program));
  return dosExecArgs(program, args);
}

namespace {

// The value of the variable (letters compared without regard to case), or
// null.
const char* envFind(const char* name) {
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* s = *e;
    std::size_t i = 0;
    while (name[i] != '\0' && s[i] != '\0' && strFoldLower(name[i]) == strFoldLower(s[i])) ++i;
    // The name must end exactly at the equals sign: path matches PATH=/bin, but PAT stops at H and
    // does not.
    if (name[i] == '\0' && s[i] == '=') return s + i + 1;
  }
  return nullptr;
}

}  // namespace

int envGet(const char* name, std::string& value) {
  const char* found = envFind(name);
  if (found == nullptr) return 0;
  value = found;
  return 1;
}

int envGet(const char* name, char* buffer, std::size_t room) {
  const char* value = envFind(name);
  if (value == nullptr) return 0;
  if (room > 0) {
    std::size_t n = 0;
    // A value too long is cut to fit and still counts as found: with room 4, /usr/bin becomes /us.
    for (; n + 1 < room && value[n] != '\0'; ++n) buffer[n] = value[n];
    buffer[n] = '\0';
  }
  return 1;
}

int progPath(char* buffer, std::size_t room) {
  if (room == 0) return 0;
  char path[kDosPathMax];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no ending null and cuts silently, so a result that fills path may be incomplete
  // and is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof path || static_cast<std::size_t>(n) + 1 > room) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, path, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  return 1;
}

int progBaseName(char* buffer) {
  char path[kDosPathMax];
  if (!progPath(path, sizeof path)) return 0;
  pathBaseName(buffer, path, 8);
  return buffer[0] != '\0' ? 1 : 0;
}
