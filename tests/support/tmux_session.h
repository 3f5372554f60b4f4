// A program in a real terminal: one tmux server of our own (its own socket,
// no user configuration) with one detached session of a fixed size running
// a shell command. Keys are typed with send-keys and the screen is read
// with capture-pane; the waits poll the screen until it shows what they
// look for, up to a limit. The server is killed whatever way the test ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tsupport {

// A command's standard output.
std::string runCapture(const std::string& command);
// The text quoted for a POSIX shell.
std::string shellQuote(const std::string& s);

class TmuxSession {
 public:
  using Ms = std::chrono::milliseconds;
  static constexpr Ms kWait{5000};

  static bool available();

  // A session of cols x rows running command; name goes into the socket's
  // name, which the process id and a serial number make unique.
  TmuxSession(int cols, int rows, const std::string& command, const std::string& name = "test");
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // A tmux command on this server; its output.
  std::string tmux(const std::string& args) const;
  // Keys by tmux's names ("F1 Escape M-x").
  void keys(const std::string& keys) const;
  // Bytes as the terminal would send them (no quote characters in them).
  void raw(const std::string& bytes) const;
  void resize(int cols, int rows) const;
  // The screen as text, with the colour sequences when colours is set.
  std::string screen(bool colours = false) const;
  std::vector<std::string> rows() const;
  // Row r of the screen ("" beyond the last).
  std::string row(int r) const;
  // A format variable of the pane ("alternate_on", ...).
  std::string flag(const std::string& name) const;

  // Polls until done() holds; false when the limit passed first.
  bool waitUntil(const std::function<bool()>& done, Ms timeout = kWait) const;
  // Until the screen shows text.
  bool waitFor(const std::string& text, Ms timeout = kWait, bool colours = false) const;
  // Until the screen no longer shows text.
  bool waitGone(const std::string& text, Ms timeout = kWait) const;
  // Until the screen (colours included) differs from before, a screen(true)
  // taken before the keys: the program has begun to answer them. Where it
  // must end up showing what it showed before, waiting for the change and
  // then for the text reads the screen after its drawing, not during it.
  bool waitChange(const std::string& before, Ms timeout = kWait) const;

 private:
  std::string socket_;
};

}  // namespace tsupport
