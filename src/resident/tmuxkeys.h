// The hot keys inside the terminal multiplexer: the two keys bound in its
// root key table so that pressing them, over whatever runs in a pane, opens
// a pop-up window that covers that pane exactly and runs the pop-up client
// in it (the look-up key's client takes the pane's contents and cursor as
// the foreground screen).
//
// A key binds `run-shell -b` of this program with "--tmux-key popup|lookup",
// the pane and the client (the multiplexer fills them in when the key is
// pressed); that command asks for the pane's size and opens the pop-up
// window with `display-popup -E` at the pane's place and size (the window's
// width and height are numbers: the multiplexer takes no pane variables
// there). Every call of the multiplexer is an argument vector; the one shell
// command a binding holds is made of this program's path, quoted, and fixed
// words.
//
// Installing keeps each key's earlier root-table binding (as the
// multiplexer lists it; none when it was ours already, left by a copy that
// was killed) and the binding as it lists ours; removing checks
// that every key still has ours, then puts the earlier ones back (or
// unbinds a key that had none). A key whose binding someone replaced since
// makes the removal refuse, changing nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Runs the multiplexer with an argument vector (args[0] "tmux"), input on
// its standard input; its output and exit code. 0 when it ran, -1 when it
// could not be started. The default runs the real program (dosRunCapture).
using TmuxRunner = std::function<int(const std::vector<std::string>& args, std::string_view input,
                                     std::string* output, int* exitStatus)>;
TmuxRunner tmuxDefaultRunner();

// One key as installed.
struct TmuxKeySave {
  std::string name;    // the multiplexer's key name ("M-h")
  std::string before;  // its root-table binding before ours, as listed ("" none)
  std::string ours;    // ours, as listed right after binding it
};

// What an installation made, to be taken back at removal.
struct TmuxKeys {
  std::string socket;  // the server's socket (the first field of $TMUX)
  std::vector<TmuxKeySave> keys;
  std::string server;  // which server that was (process id and start time; "" not known)
};

// Which pop-up a key opens.
enum class TmuxKeyKind { Popup, Lookup };

// The server's socket from the value of $TMUX ("socket,pid,session"):
// false when the value is empty or has no socket.
bool tmuxSocketFromEnv(std::string_view tmuxEnv, std::string* socket);

// A word quoted for the POSIX shell (single quotes), with '#' doubled for
// the multiplexer's expansion of a run-shell command.
std::string tmuxShellWord(std::string_view word);

// The command a key binding runs (run-shell's argument).
std::string tmuxKeyCommand(const std::string& program, TmuxKeyKind kind);

// Binds the keys of the two hot-key values (pop-up first; a name already
// bound by the first is not bound again; value 0 binds nothing) on the
// server at socket, keeping what was there. A key found bound to this very
// command was left so by a copy that was killed: earlier holds what such
// copies had kept (their keys with the binding they replaced and theirs);
// the one whose binding the key still has gives the binding to keep, else
// there is none. 0, or -1 when a call of the multiplexer failed: what was
// bound by then is put back first, and keys is left empty.
int tmuxKeysInstall(TmuxKeys& keys, const std::string& socket, std::uint16_t popupKey,
                    std::uint16_t lookupKey, const std::string& program, const TmuxRunner& run,
                    const std::vector<TmuxKeySave>& earlier = {});

// The server at socket as one text (its process id and start time), so
// that a server started later under the same name is told apart; false
// when no server answers there.
bool tmuxServerIdentity(const std::string& socket, const TmuxRunner& run, std::string* identity);

// True while the server the keys were bound in still runs (not ended, not
// replaced by another under the same socket).
bool tmuxKeysServerLives(const TmuxKeys& keys, const TmuxRunner& run);

// True when every installed key still has our binding.
bool tmuxKeysStillOurs(const TmuxKeys& keys, const TmuxRunner& run);

// Puts the earlier bindings back when every key still has ours: 0 done (keys
// is emptied; also when the server has ended since, taking its bindings with
// it, or another server has started under the same socket since, which
// never had them), 1 a binding is no longer ours (nothing changed), -1 a
// call of the multiplexer failed.
int tmuxKeysRestore(TmuxKeys& keys, const TmuxRunner& run);

// The pop-up of a pressed key: the pane's size is asked for, then the
// pop-up window opened over the pane on the client, running clientCommand
// (a shell command made of fixed words and validated values). pane must
// read "%" and digits, client must be non-empty without control characters.
// 0, or -1 (bad pane or client, or a failed call).
int tmuxOpenPopup(const std::string& socket, const std::string& pane, const std::string& client,
                  const std::string& clientCommand, const TmuxRunner& run);

// The client that shows pane now: one whose current window is the pane's
// (of the pane's own session first), the pane not hidden behind another
// zoomed in that window. 0 and *client; 1 when no client shows the pane (a
// window in the background, a session no client is attached to); -1 when
// pane is not valid or a call failed.
int tmuxPaneClient(const std::string& socket, const std::string& pane, const TmuxRunner& run,
                   std::string* client);

// The same pop-up for a pane whose client is not known (a command run in
// it): over the pane on the client that shows it. 0; -2 when no client
// shows the pane (nothing is opened); -1 on failure.
int tmuxPopupOverPane(const std::string& socket, const std::string& pane,
                      const std::string& clientCommand, const TmuxRunner& run);

// The shell command a pop-up window runs: program's pop-up client with
// the fixed words of options, told the pane under the window (inside the
// window TMUX_PANE would name another), ending with status 0 once the
// client has run (so that the window's status says only whether it opened).
// pane must be valid.
std::string tmuxClientCommand(const std::string& program, const std::string& pane,
                              std::string_view options);

// True for a pane id of the multiplexer ("%" and 1 to 9 digits).
bool tmuxValidPane(std::string_view pane);
