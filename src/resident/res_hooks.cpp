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

bool resBindKeysIn(ResBindings& b, const ResKeys& keys, const std::string& socket) {
  const TmuxRunner run = tmuxDefaultRunner();
  // Bound there already, by the installation or an earlier /I there.
  TmuxKeys* same = nullptr;
  if (b.tmux.socket == socket) same = &b.tmux;
  for (TmuxKeys& k : b.more)
    if (k.socket == socket) same = &k;
  // Bound in this very server: nothing to do, and a key someone bound
  // again since is theirs (binding over it would lose what the copy keeps
  // to put back).
  if (same && !same->keys.empty() && tmuxKeysServerLives(*same, run)) return tmuxKeysStillOurs(*same, run);
  TmuxKeys made;
  if (tmuxKeysInstall(made, socket, keys.popupKey, keys.lookupKey, keys.program, run) != 0) return false;
  // A server started again under that name replaces the one it had.
  if (same)
    *same = std::move(made);
  else
    b.more.push_back(std::move(made));
  b.made = true;
  return true;
}

bool resUnbindKeys(ResBindings& b) {
  const TmuxRunner run = tmuxDefaultRunner();
  // Every server is checked before any key is put back, so that a refusal
  // changes nothing anywhere.
  const auto ours = [&run](const TmuxKeys& k) {
    return k.keys.empty() || !tmuxKeysServerLives(k, run) || tmuxKeysStillOurs(k, run);
  };
  if (!ours(b.tmux)) return false;
  for (const TmuxKeys& k : b.more)
    if (!ours(k)) return false;
  if (tmuxKeysRestore(b.tmux, run) == 1) return false;
  for (TmuxKeys& k : b.more) tmuxKeysRestore(k, run);
  // Put back: nothing of these servers is to be kept any more.
  if (!b.keptFile.empty()) {
    std::vector<std::string> sockets{b.tmux.socket};
    for (const TmuxKeys& k : b.more) sockets.push_back(k.socket);
    for (const std::string& socket : sockets)
      if (!socket.empty()) resKeysWrite(b.keptFile, keptElsewhere(b, socket, nullptr));
  }
  b.more.clear();
  b.made = false;
  b.saved.clear();
  b.ours.clear();
  return true;
}

ResShown resShowElsewhere(const ResKeys& keys) {
  std::string socket, pane;
  if (!tmuxSocket(&socket) || !envGet("TMUX_PANE", pane) || !tmuxValidPane(pane)) return ResShown::Here;
  // The copy's pop-up key bound on this server says the pop-ups appear here.
  const std::vector<std::string> names = hotkeyTmuxNames(keys.popupKey);
  if (names.empty()) return ResShown::Here;
  std::string listed;
  int status = 0;
  const TmuxRunner run = tmuxDefaultRunner();
  if (run({"tmux", "-S", socket, "list-keys", "-T", "root", names[0]}, "", &listed, &status) != 0 ||
      status != 0 || listed.find("--tmux-key popup") == std::string::npos)
    return ResShown::Here;
  char program[kDosPathMax];
  if (!progPath(program, sizeof program)) return ResShown::Here;
  switch (tmuxPopupOverPane(socket, pane, tmuxClientCommand(program, pane, "--pop-up --pending"), run)) {
    case 0:
      return ResShown::Elsewhere;
    case -2:
      return ResShown::Nowhere;
    default:
      return ResShown::Here;
  }
}
