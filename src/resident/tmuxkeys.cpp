#include "resident/tmuxkeys.h"

#include <algorithm>

#include "dos/dos.h"
#include "resident/hotkey.h"
#include "resident/shellinit.h"

namespace {

std::vector<std::string> tmuxArgs(const std::string& socket, std::vector<std::string> rest) {
  std::vector<std::string> args{"tmux"};
  if (!socket.empty()) {
    args.push_back("-S");
    args.push_back(socket);
  }
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// The key's root-table binding as listed (one line, its end cut), "" when
// the key has none. False when the multiplexer could not be run.
bool listBinding(const std::string& socket, const std::string& key, const TmuxRunner& run,
                 std::string* binding) {
  std::string out;
  int status = 0;
  if (run(tmuxArgs(socket, {"list-keys", "-T", "root", key}), "", &out, &status) != 0) return false;
  // An unbound key is an error of list-keys ("unknown key"), with nothing listed.
  if (status != 0) out.clear();
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  *binding = out;
  return true;
}

bool runOk(const std::vector<std::string>& args, std::string_view input, const TmuxRunner& run,
           std::string* out = nullptr) {
  std::string ignored;
  int status = 0;
  return run(args, input, out ? out : &ignored, &status) == 0 && status == 0;
}

// Puts one key's earlier binding back (or unbinds it).
bool putBack(const std::string& socket, const TmuxKeySave& k, const TmuxRunner& run) {
  if (k.before.empty()) return runOk(tmuxArgs(socket, {"unbind-key", "-T", "root", k.name}), "", run);
  // The listing is the multiplexer's own command syntax: read it back as a file.
  return runOk(tmuxArgs(socket, {"source-file", "-"}), k.before + "\n", run);
}

}  // namespace

bool tmuxServerIdentity(const std::string& socket, const TmuxRunner& run, std::string* identity) {
  std::string out;
  if (!runOk(tmuxArgs(socket, {"list-sessions", "-F", "#{pid} #{start_time}"}), "", run, &out)) return false;
  *identity = out.substr(0, out.find('\n'));
  return true;
}

bool tmuxKeysServerLives(const TmuxKeys& keys, const TmuxRunner& run) {
  std::string now;
  return tmuxServerIdentity(keys.socket, run, &now) && (keys.server.empty() || now == keys.server);
}

TmuxRunner tmuxDefaultRunner() {
  return [](const std::vector<std::string>& args, std::string_view input, std::string* output,
            int* exitStatus) { return dosRunCapture(args, input, output, exitStatus); };
}

bool tmuxSocketFromEnv(std::string_view tmuxEnv, std::string* socket) {
  const std::string_view path = tmuxEnv.substr(0, tmuxEnv.find(','));
  if (path.empty()) return false;
  *socket = std::string(path);
  return true;
}

std::string tmuxShellWord(std::string_view word) {
  std::string out = "'";
  for (const char c : word) {
    if (c == '\'')
      out += "'\\''";
    else if (c == '#')
      out += "##";
    else
      out += c;
  }
  return out + "'";
}

std::string tmuxKeyCommand(const std::string& program, TmuxKeyKind kind) {
  return tmuxShellWord(program) + (kind == TmuxKeyKind::Lookup ? " --tmux-key lookup" : " --tmux-key popup") +
         " #{q:pane_id} #{q:client_name}";
}

int tmuxKeysInstall(TmuxKeys& keys, const std::string& socket, std::uint16_t popupKey,
                    std::uint16_t lookupKey, const std::string& program, const TmuxRunner& run,
                    const std::vector<TmuxKeySave>& earlier) {
  keys = TmuxKeys{socket, {}, {}};
  // Best kept: without it a restarted server is taken for this one.
  if (!tmuxServerIdentity(socket, run, &keys.server)) keys.server.clear();
  const struct {
    std::uint16_t value;
    TmuxKeyKind kind;
  } hot[] = {{popupKey, TmuxKeyKind::Popup}, {lookupKey, TmuxKeyKind::Lookup}};
  for (const auto& h : hot) {
    for (const std::string& name : hotkeyTmuxNames(h.value)) {
      const bool taken = std::any_of(keys.keys.begin(), keys.keys.end(),
                                     [&name](const TmuxKeySave& k) { return k.name == name; });
      if (taken) continue;
      TmuxKeySave save{name, "", ""};
      bool ok = listBinding(socket, name, run, &save.before);
      ok = ok && runOk(tmuxArgs(socket, {"bind-key", "-T", "root", name, "run-shell", "-b",
                                         tmuxKeyCommand(program, h.kind)}),
                       "", run);
      if (ok) keys.keys.push_back(save);
      ok = ok && listBinding(socket, name, run, &keys.keys.back().ours);
      // A key that was bound to this very command already was left so by a
      // copy that was killed: what that copy had replaced is put back
      // there, when it was kept; else nothing.
      if (ok && keys.keys.back().before == keys.keys.back().ours) {
        TmuxKeySave& k = keys.keys.back();
        const auto kept = std::find_if(earlier.begin(), earlier.end(), [&k](const TmuxKeySave& e) {
          return e.name == k.name && e.ours == k.ours;
        });
        k.before = kept != earlier.end() ? kept->before : std::string();
      }
      if (!ok) {
        for (auto k = keys.keys.rbegin(); k != keys.keys.rend(); ++k) putBack(socket, *k, run);
        keys.keys.clear();
        return -1;
      }
    }
  }
  return 0;
}

bool tmuxKeysStillOurs(const TmuxKeys& keys, const TmuxRunner& run) {
  for (const TmuxKeySave& k : keys.keys) {
    std::string now;
    if (!listBinding(keys.socket, k.name, run, &now) || now != k.ours) return false;
  }
  return true;
}

int tmuxKeysRestore(TmuxKeys& keys, const TmuxRunner& run) {
  if (keys.keys.empty()) return 0;
  // A server that has ended took its key table with it, and one started
  // since under the same name never had our keys: nothing to put back.
  if (!tmuxKeysServerLives(keys, run)) {
    keys.keys.clear();
    return 0;
  }
  if (!tmuxKeysStillOurs(keys, run)) return 1;
  int rc = 0;
  for (auto k = keys.keys.rbegin(); k != keys.keys.rend(); ++k)
    if (!putBack(keys.socket, *k, run)) rc = -1;
  keys.keys.clear();
  return rc;
}

bool tmuxValidPane(std::string_view pane) {
  if (pane.size() < 2 || pane.size() > 10 || pane[0] != '%') return false;
  return std::all_of(pane.begin() + 1, pane.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int tmuxOpenPopup(const std::string& socket, const std::string& pane, const std::string& client,
                  const std::string& clientCommand, const TmuxRunner& run) {
  const bool clientOk = !client.empty() && std::none_of(client.begin(), client.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (!tmuxValidPane(pane) || !clientOk) return -1;
  std::string size;
  if (!runOk(tmuxArgs(socket, {"display-message", "-p", "-t", pane, "#{pane_width} #{pane_height}"}), "",
             run, &size))
    return -1;
  int width = 0, height = 0;
  std::size_t i = 0;
  auto number = [&size, &i](int* v) {
    const std::size_t start = i;
    while (i < size.size() && size[i] >= '0' && size[i] <= '9' && i - start < 5)
      *v = *v * 10 + (size[i++] - '0');
    return i > start;
  };
  if (!number(&width) || i >= size.size() || size[i++] != ' ' || !number(&height) || width <= 0 ||
      height <= 0)
    return -1;
  // The pane's left column and the line below it are known to the pop-up's
  // own position variables; width and height must be numbers. The pop-up
  // starts in the pane's current directory, so that what the viewer writes
  // there (the paste file, a print file) goes where the user works.
  return runOk(tmuxArgs(socket, {"display-popup", "-c", client, "-t", pane, "-d", "#{pane_current_path}",
                                 "-E", "-B", "-x", "#{popup_pane_left}", "-y", "#{popup_pane_bottom}", "-w",
                                 std::to_string(width), "-h", std::to_string(height), clientCommand}),
               "", run)
             ? 0
             : -1;
}

int tmuxPaneClient(const std::string& socket, const std::string& pane, const TmuxRunner& run,
                   std::string* client) {
  if (!tmuxValidPane(pane)) return -1;
  std::string where;
  if (!runOk(tmuxArgs(socket, {"display-message", "-p", "-t", pane,
                               "#{window_id} #{session_id} #{window_zoomed_flag}#{pane_active}"}),
             "", run, &where))
    return -1;
  where = where.substr(0, where.find('\n'));
  const std::size_t cut = where.find(' ');
  const std::size_t flags = where.rfind(' ');
  if (cut == std::string::npos || flags == cut) return -1;
  const std::string window = where.substr(0, cut);
  const std::string session = where.substr(cut + 1, flags - cut - 1);
  // Another pane zoomed in its window hides this one.
  if (where.substr(flags + 1) == "10") return 1;
  std::string list;
  if (!runOk(tmuxArgs(socket, {"list-clients", "-F", "#{window_id} #{session_id} #{client_name}"}), "", run,
             &list))
    return -1;
  // Each client's line: the window it shows, its session, its name. A
  // client of the pane's own session comes first; another session showing
  // the same window (a grouped one) will do.
  std::string other;
  for (std::size_t at = 0; at < list.size();) {
    std::size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    const std::size_t a = line.find(' ');
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos || line.substr(0, a) != window || b + 1 >= line.size()) continue;
    const std::string name = line.substr(b + 1);
    if (line.substr(a + 1, b - a - 1) == session) {
      *client = name;
      return 0;
    }
    if (other.empty()) other = name;
  }
  if (other.empty()) return 1;
  *client = other;
  return 0;
}

int tmuxPopupOverPane(const std::string& socket, const std::string& pane,
                      const std::string& clientCommand, const TmuxRunner& run) {
  std::string client;
  const int shown = tmuxPaneClient(socket, pane, run, &client);
  if (shown != 0) return shown == 1 ? -2 : -1;
  return tmuxOpenPopup(socket, pane, client, clientCommand, run);
}

std::string tmuxClientCommand(const std::string& program, const std::string& pane,
                              std::string_view options) {
  // The window's command ends well whatever the client's result: the
  // client has said what went wrong in its window (the viewer's error box),
  // and a failure here would make the key's command report it in the pane.
  return "TMUX_PANE=" + pane + " " + shellQuoteWord(program) + " " + std::string(options) + "; exit 0";
}
