/*
 * Runs a shell command in a tmux session and reads its screen back as text. Keys, resizes and
 * captures are all built as command lines by tmux() and run through runCapture(), so each one is a
 * separate tmux client process that finds the server by socket_. They address the session by the
 * name main, which the constructor gives it. The waits are conditions on screen() polled by
 * waitUntil().
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace tsupport {

namespace {

constexpr std::chrono::milliseconds kPoll{20};
int serial = 0;  // sessions made by this process, for unique sockets

}  // namespace

// When popen fails the result is empty, just as for a command that prints nothing; the exit status
// is dropped.
std::string runCapture(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  return out;
}

// A single quote cannot stand inside single quotes, so each one closes the quoting, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

bool TmuxSession::available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(int cols, int rows, const std::string& command, const std::string& name)
    : socket_("tambo-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)) {
  // The programs in the pane send the 16 SGR colours (the terminal's own
  // palette), which the tests read back by number; a test of the other
  // colour paths sets TAMBO_COLORS itself in its command.
  tmux("new-session -d -s main -e TAMBO_COLORS=terminal -x " + std::to_string(cols) + " -y " +
       std::to_string(rows) + " " + shellQuote(command));
}

TmuxSession::~TmuxSession() { tmux("kill-server"); }

// args goes into the shell line as it is, so callers quote what must stay one word. Error output
// is discarded, and a failed command shows only as missing output.
std::string TmuxSession::tmux(const std::string& args) const {
  return runCapture("tmux -f /dev/null -L " + socket_ + " " + args + " 2>/dev/null");
}

// Left unquoted so that the shell splits the names into separate keys; raw() quotes its text and
// adds -l, which stops tmux from reading it as key names.
void TmuxSession::keys(const std::string& keys) const { tmux("send-keys -t main " + keys); }

void TmuxSession::raw(const std::string& bytes) const { tmux("send-keys -t main -l " + shellQuote(bytes)); }

void TmuxSession::resize(int cols, int rows) const {
  tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxSession::screen(bool colours) const {
  return tmux(std::string("capture-pane -p -t main") + (colours ? " -e" : ""));
}

// A row counts only once its newline is seen; text after the last newline is dropped.
std::vector<std::string> TmuxSession::rows() const {
  std::vector<std::string> out;
  std::string line;
  for (char c : screen()) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

std::string TmuxSession::row(int r) const {
  const std::vector<std::string> all = rows();
  return r >= 0 && static_cast<std::size_t>(r) < all.size() ? all[static_cast<std::size_t>(r)] : std::string();
}

std::string TmuxSession::flag(const std::string& name) const {
  std::string v = tmux("display -p -t main '#{" + name + "}'");
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

// The condition is tested before the clock, so done() runs at least once, even with a timeout of
// zero, and once more after the last sleep.
bool TmuxSession::waitUntil(const std::function<bool()>& done, Ms timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

bool TmuxSession::waitFor(const std::string& text, Ms timeout, bool colours) const {
  return waitUntil([&] { return screen(colours).find(text) != std::string::npos; }, timeout);
}

bool TmuxSession::waitGone(const std::string& text, Ms timeout) const {
  return waitUntil([&] { return screen().find(text) == std::string::npos; }, timeout);
}

// Captures with colours because before was taken that way; a plain capture could differ from it at
// once.
bool TmuxSession::waitChange(const std::string& before, Ms timeout) const {
  return waitUntil([&] { return screen(true) != before; }, timeout);
}

}  // namespace tsupport
