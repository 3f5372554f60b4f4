// The key bindings of a resident copy in the terminal multiplexer.
#include "resident/res_hooks.h"

#include "dos/dos.h"
#include "resident/hotkey.h"
#include "resident/res_keysave.h"

namespace {

// The multiplexer's socket when this process runs inside one.
bool tmuxSocket(std::string* socket) {
  std::string value;
  return envGet("TMUX", value) && tmuxSocketFromEnv(value, socket);
}

// The kept records of other servers, and this server's as keys (the ones
// a copy that was killed left there).
std::vector<ResKeptBinding> keptElsewhere(const ResBindings& b, const std::string& socket,
                                          std::vector<TmuxKeySave>* here) {
  std::vector<ResKeptBinding> others;
  if (b.keptFile.empty()) return others;
  for (ResKeptBinding& r : resKeysRead(b.keptFile)) {
    if (r.socket == socket) {
      if (here) here->push_back(TmuxKeySave{r.name, r.before, r.ours});
    } else {
      others.push_back(std::move(r));
    }
  }
  return others;
}

}  // namespace

bool resBindKeys(ResBindings& b, const ResKeys& keys, std::string* why) {
  b.made = false;
  b.saved.clear();
  b.ours.clear();
  b.tmux = TmuxKeys{};
  std::string socket;
  if (!tmuxSocket(&socket)) return true;
  std::vector<TmuxKeySave> earlier;
  std::vector<ResKeptBinding> kept = keptElsewhere(b, socket, &earlier);
  if (tmuxKeysInstall(b.tmux, socket, keys.popupKey, keys.lookupKey, keys.program, tmuxDefaultRunner(),
                      earlier) != 0) {
    if (why) *why = "The hot keys cannot be bound in tmux.";
    return false;
  }
  // What is to be put back is kept outside this process too, for the copy
  // after it should this one be killed.
  for (const TmuxKeySave& k : b.tmux.keys) kept.push_back(ResKeptBinding{socket, k.name, k.before, k.ours});
  if (!b.keptFile.empty()) resKeysWrite(b.keptFile, kept);
  for (const TmuxKeySave& k : b.tmux.keys) {
    b.saved.push_back(k.before);
    b.ours.push_back(k.ours);
  }
  b.made = !b.tmux.keys.empty();
  return true;
}

bool resUnbindKeys(ResBindings& b) {
  const std::string socket = b.tmux.socket;
  if (tmuxKeysRestore(b.tmux, tmuxDefaultRunner()) == 1) return false;
  // Put back: nothing of this server is to be kept any more.
  if (!b.keptFile.empty() && !socket.empty()) resKeysWrite(b.keptFile, keptElsewhere(b, socket, nullptr));
  b.made = false;
  b.saved.clear();
  b.ours.clear();
  return true;
}

bool resShowElsewhere(const ResKeys& keys) {
  std::string socket, pane;
  if (!tmuxSocket(&socket) || !envGet("TMUX_PANE", pane) || !tmuxValidPane(pane)) return false;
  // The copy's pop-up key bound on this server says the pop-ups appear here.
  const std::vector<std::string> names = hotkeyTmuxNames(keys.popupKey);
  if (names.empty()) return false;
  std::string listed;
  int status = 0;
  const TmuxRunner run = tmuxDefaultRunner();
  if (run({"tmux", "-S", socket, "list-keys", "-T", "root", names[0]}, "", &listed, &status) != 0 ||
      status != 0 || listed.find("--tmux-key popup") == std::string::npos)
    return false;
  char program[kDosPathMax];
  if (!progPath(program, sizeof program)) return false;
  return tmuxPopupOverPane(socket, pane, tmuxClientCommand(program, pane, "--pop-up --pending"), run) == 0;
}
