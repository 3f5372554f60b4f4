/*
 * Handles two commands that run in place of the ordinary start: one prints a shell script binding
 * the hot keys, the other acts on a key pressed inside tmux. startHotkeyCommand looks for either
 * word and returns the handler's exit code, or nullopt when neither applies. Results go to
 * standard output and messages to standard error. The tmux path checks its words, the socket and
 * the pane before it looks for a resident copy, and opens the window only when one answers.
 */
#include "startup/hotkeycmd.h"

#include "dos/dos.h"
#include "resident/resident.h"
#include "resident/shellinit.h"
#include "resident/tmuxkeys.h"
#include "startup/cmdline.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFail = 1;

// Falls back to the bare name when the program's path cannot be had, which leaves finding it to
// the command search path.
std::string programPath() {
  char path[kDosPathMax];
  return progPath(path, sizeof path) ? std::string(path) : std::string("tambo");
}

int shellInit(const std::vector<std::string>& words, std::size_t at) {
  StartOptions opts;
  std::string shell;
  // The word after --shell-init is the shell and each remaining word must be a key option. With
  // "/K=a,b --shell-init bash", at is 1, so words[2] is the shell and words[0] is parsed.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i == at) continue;
    if (i == at + 1) {
      shell = words[i];
      continue;
    }
    const std::string& w = words[i];
    const bool keys = w.size() > 2 && (w[0] == '/' || w[0] == '-') && (w[1] == 'K' || w[1] == 'k');
    // Skipping two characters leaves "=key1,key2"; the parser takes the '=' as optional.
    if (!keys || startParseHotKeys(w.c_str() + 2, opts) != startOptOk) {
      conWriteErr(("Unknown or invalid command option: " + w + "\n").c_str());
      return kExitFail;
    }
  }
  const std::string script = shellInitScript(shell, programPath(), opts.popupKey, opts.lookupKey);
  if (script.empty()) {
    conWriteErr("--shell-init takes bash or zsh.\n");
    return kExitFail;
  }
  conWriteOut(script.c_str());
  return kExitOk;
}

int tmuxKey(const std::vector<std::string>& words, std::size_t at) {
  if (words.size() != at + 4 || (words[at + 1] != "popup" && words[at + 1] != "lookup")) {
    conWriteErr("--tmux-key takes popup or lookup, a pane and a client.\n");
    return kExitFail;
  }
  const std::string& pane = words[at + 2];
  std::string tmuxEnv, socket;
  if (!envGet("TMUX", tmuxEnv) || !tmuxSocketFromEnv(tmuxEnv, &socket)) {
    conWriteErr("--tmux-key runs inside tmux only.\n");
    return kExitFail;
  }
  if (!tmuxValidPane(pane)) {
    conWriteErr("--tmux-key: not a pane.\n");
    return kExitFail;
  }
  // Keys left bound by a copy that was killed: say so on the status line
  // rather than open a window that closes at once. The key's command then
  // ends well and writes nothing, or the multiplexer would show the pane in
  // a mode that reports it until the user leaves that mode.
  if (!resFindCopy(nullptr, nullptr)) {
    std::string out;
    int status = 0;
    const std::vector<std::string> args{"tmux", "-S", socket, "display-message", "-c", words[at + 3],
                                        "-d", "3000", "tambo: Currently not resident in memory."};
    // The outcome of the message is dropped: this path exits 0 even when tmux could not show it.
    tmuxDefaultRunner()(args, "", &out, &status);
    return kExitOk;
  }
  const std::string command = startPopupClientCommand(programPath(), pane, words[at + 1] == "lookup");
  if (tmuxOpenPopup(socket, pane, words[at + 3], command, tmuxDefaultRunner()) != 0) {
    conWriteErr("--tmux-key: the pop-up window could not be opened.\n");
    return kExitFail;
  }
  return kExitOk;
}

}  // namespace

std::string startPopupClientCommand(const std::string& program, const std::string& pane, bool lookup) {
  return tmuxClientCommand(program, pane, lookup ? "--pop-up --lookup" : "--pop-up");
}

std::optional<int> startHotkeyCommand(const std::vector<std::string>& words) {
  // --shell-init may stand at any position because key options can precede it; --tmux-key counts
  // only as the first word.
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--shell-init") return shellInit(words, i);
    if (words[i] == "--tmux-key" && i == 0) return tmuxKey(words, i);
  }
  return std::nullopt;
}
