// The clients of a resident copy: finding it, removing it, popping it up on
// this terminal, and the API for scripts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dos/dos.h"
#include "dos/dos_proc.h"
#include "dos/dos_socket.h"
#include "platform/terminal.h"
#include "resident/res_client.h"
#include "resident/res_copy.h"
#include "resident/res_hooks.h"
#include "resident/res_io.h"
#include "resident/resident.h"
#include "resident/tmuxkeys.h"
#include "text/str.h"

namespace {

// A copy answers its check within this time (longer than the time the copy
// gives a connection to bring its request, so that a copy busy with a slow
// client is not taken for a stale one).
constexpr int kCheckMs = 3000;
// Binding the keys in a server takes several calls of the multiplexer.
constexpr int kBindMs = 10000;

void say(const std::string& line) { conWriteErr((line + "\n").c_str()); }

std::string hex4(std::uint16_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) out[static_cast<std::size_t>(i)] = digits[v & 15];
  return out;
}

// The terminal session of this client: the multiplexer's session when it
// runs in one ($TMUX: socket, server, session), else empty (the terminal
// device stands for it).
std::string taskName() {
  std::string name;
  if (!envGet("TMUX", name) || name.empty()) return std::string();
  // Only printable characters go into a request.
  for (char& ch : name)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) ch = '?';
  return name.substr(0, resFieldRoom);
}

std::vector<std::pair<std::string, std::string>> terminalEnv() {
  std::vector<std::pair<std::string, std::string>> env;
  for (const char* name : resEnvNames) {
    std::string value;
    if (!envGet(name, value) || value.empty()) continue;
    bool printable = value.size() <= resFieldRoom;
    for (char ch : value)
      if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) printable = false;
    if (printable) env.emplace_back(name, value);
  }
  return env;
}

// The terminal a pop-up is to appear on: the one given, standard input
// (when the viewer can both read and write it), else the process's
// terminal. *own is set when it was opened here.
int popUpTerminal(int given, bool* own) {
  *own = false;
  if (given >= 0) return given;
  if (dosIsTerminal(0) && dosIsReadWrite(0)) return 0;
  const int fd = dosOpenTty();
  *own = fd >= 0;
  return fd;
}

// Sends a pop-up request with its terminal and waits for the answer,
// telling the copy of every resize meanwhile.
bool waitForAnswer(int fd, const ResRequest& r, int tty, ResAnswer* a) {
  if (!resWriteMessage(fd, resEncodeRequest(r), {tty})) return false;
  const int resizes = dosResizeRequestsFd();
  ResRequest resize;
  resize.op = resOpResize;
  const std::vector<std::byte> resizeMessage = resEncodeRequest(resize);
  for (;;) {
    const int fds[2] = {fd, resizes};
    bool ready[2] = {};
    if (dosPollRead(std::span<const int>(fds, resizes >= 0 ? 2 : 1), ready, -1) < 0) continue;
    if (ready[1] && dosEndRequestsTake(resizes)) resWriteMessage(fd, resizeMessage);
    if (!ready[0]) continue;
    std::uint16_t op = 0;
    std::vector<std::byte> payload;
    int got[kDosPassFds];
    const bool ok = resReadMessage(fd, kCheckMs, &op, &payload, got);
    resCloseFds(got);
    dosCloseFd(resizes);
    return ok && op == resOpAnswer && resDecodeAnswer(payload, *a);
  }
}

// A descriptor closed when it goes out of scope.
struct OwnedFd {
  explicit OwnedFd(int f) : fd(f) {}
  ~OwnedFd() { dosCloseFd(fd); }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  int fd;
};

// A connection to the socket in the private directory open as dirFd, as
// dosConnectUnixAt gives it, made only with a process of this user's: before
// anything is sent (a request, the terminal, the pane's contents) the peer
// must be this user, else the connection is closed and -3 returned.
int connectOwnCopy(int dirFd, const std::string& path, std::string* why) {
  const int fd = dosConnectUnixAt(dirFd, resSocketPath(std::string()));
  if (fd < 0) return fd;
  unsigned uid = 0;
  if (dosPeerUid(fd, &uid) == 0 && uid == dosUserId()) return fd;
  dosCloseFd(fd);
  if (why) *why = "The socket " + path + " is another user's; nothing was sent to it.";
  return -3;
}

}  // namespace

int resConnect(std::string* why, ResAnswer* check) {
  // The directory is opened once, and everything after works through it:
  // a directory put under its name meanwhile is never reached.
  std::string dir;
  const OwnedFd dirFd(dosOpenPrivateDir(dir, why));
  if (dirFd.fd < 0) return -1;
  const std::string path = resSocketPath(dir);
  const std::string name = resSocketPath(std::string());
  const int fd = connectOwnCopy(dirFd.fd, path, why);
  if (fd == -2) {
    // A socket nobody listens on: left by a copy that was killed.
    if (dosIsSocketAt(dirFd.fd, name)) dosUnlinkAt(dirFd.fd, name);
    return -1;
  }
  if (fd < 0) return -1;
  ResRequest r;
  r.op = resOpCheck;
  ResAnswer a;
  if (!resExchange(fd, r, &a, kCheckMs) || a.result != resResident) {
    // Something listens but does not answer as a copy (a copy that is
    // stopped, or busy past the time): it is no stale socket, and it stays.
    dosCloseFd(fd);
    if (why) *why = "The resident copy does not answer.";
    return -1;
  }
  if (check) *check = a;
  dosCloseFd(fd);
  // The check used its connection; each request has one of its own.
  const int request = connectOwnCopy(dirFd.fd, path, why);
  return request < 0 ? -1 : request;
}

bool resSocketStale(const std::string& path) {
  const int fd = dosConnectUnix(path);
  if (fd >= 0) {
    dosCloseFd(fd);
    return false;
  }
  return fd == -2 && dosIsSocket(path);
}

bool resFindCopy(std::uint16_t* popupKey, std::uint16_t* lookupKey, std::string* why) {
  ResAnswer a;
  const int fd = resConnect(why, &a);
  if (fd < 0) return false;
  dosCloseFd(fd);
  if (popupKey) *popupKey = a.popupKey;
  if (lookupKey) *lookupKey = a.lookupKey;
  return true;
}

bool resBindHere() {
  std::string tmuxEnv, socket;
  if (!envGet("TMUX", tmuxEnv) || !tmuxSocketFromEnv(tmuxEnv, &socket)) return true;
  ResRequest r;
  r.op = resOpBind;
  r.file = socket;
  ResAnswer a;
  const int fd = socket.size() <= resFileRoom && socket[0] == '/' ? resConnect(nullptr, nullptr) : -1;
  const bool ok = fd >= 0 && resExchange(fd, r, &a, kBindMs) && a.result == 0;
  dosCloseFd(fd);
  if (!ok) say("The hot keys are not bound in this tmux server.");
  return ok;
}

int resRemove(std::string* why) {
  const int fd = resConnect(why, nullptr);
  if (fd < 0) return 1;
  ResRequest r;
  r.op = resOpRemove;
  ResAnswer a;
  const bool ok = resExchange(fd, r, &a, kCheckMs);
  dosCloseFd(fd);
  if (!ok) return 2;
  if (a.result != 0) return 2;
  // Removed once its socket is gone: a following /I finds no copy.
  std::string dir;
  if (dosPrivateDir(dir, nullptr) == 0) {
    for (int i = 0; i < 300 && dosIsSocket(resSocketPath(dir)); ++i) dosSleepMs(10);
  }
  return 0;
}

int resPopUpClient(const ResPopUpArgs& args) {
  std::string why;
  const int fd = resConnect(&why, nullptr);
  if (fd < 0) {
    if (!why.empty()) say(why);
    say("Can't pop up: Currently not resident in memory.");
    return 1;
  }
  bool own = false;
  const int tty = popUpTerminal(args.ttyFd, &own);
  ResRequest r;
  r.op = resOpPopUp;
  r.requestCode = args.request == 1 ? 1 : 0;
  r.pending = args.pending;
  r.hasText = !args.lookupText.empty();
  r.text = args.lookupText.substr(0, resTextRoom);
  r.task = taskName();
  r.env = terminalEnv();
  if (args.screen) {
    r.screen = args.screen;
  } else {
    ScreenImage pane;
    if (pcCapturePane(pane)) r.screen = std::move(pane);
  }
  // The answer comes when the viewer is closed; until then the terminal's
  // size changes, which reach this process, are passed on.
  const TermModes modes = termSaveModes(tty);
  ResAnswer a;
  const bool ok = waitForAnswer(fd, r, tty, &a);
  dosCloseFd(fd);
  // A pop-up that ended abnormally may have left the terminal as the
  // viewer had it.
  if (!ok || a.result == resPopUpLost) termRescue(tty, modes);
  if (own) dosCloseFd(tty);
  if (!ok) {
    say("The resident copy did not answer.");
    return 1;
  }
  if (a.result != 0) {
    say(a.detail.empty() ? "The pop-up ended with result " + hex4(a.result) + "h." : a.detail);
    return 1;
  }
  return 0;
}

bool resParseApi(const std::vector<std::string>& args, ResRequest& r) {
  r = ResRequest{};
  r.op = resOpApi;
  if (args.empty()) {
    r.function = 0xFF;  // no function: answers 00F0h
    return true;
  }
  static const char* const names[] = {"check", "lookup", "topic", "open", "cursor", "popup", "result"};
  const std::string& f = args[0];
  r.function = 0xFF;
  for (int i = 0; i < 7; ++i)
    if (f == names[i] || f == std::to_string(i)) r.function = i;
  const auto number = [](const std::string& text, std::int16_t* out) {
    if (text.empty() || text.size() > 6) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < -32768 || v > 32767) return false;
    *out = static_cast<std::int16_t>(v);
    return true;
  };
  switch (r.function) {
    case 1:
      if (args.size() < 2) return false;
      r.hasText = true;
      r.text = args[1].substr(0, resTextRoom);
      break;
    case 2:
      if (args.size() < 2 || !number(args[1], &r.topicCode)) return false;
      break;
    case 3: {
      if (args.size() < 2) return false;
      // The copy's working directory is not ours: the name goes absolute.
      std::string file = args[1];
      if (file.empty()) return false;
      if (file[0] != '/') {
        char cwd[kDosPathMax];
        if (dosCurDir(cwd) != 0) return false;
        file = cwd + file;
      }
      if (file.size() > resFileRoom) return false;
      r.file = file;
      r.topicCode = -8;  // the home page when no topic is named
      if (args.size() >= 3 && !number(args[2], &r.topicCode)) {
        r.hasText = true;
        r.text = args[2].substr(0, resTextRoom);
      }
      break;
    }
    default:
      break;
  }
  return true;
}

int resApiClient(const std::vector<std::string>& args) {
  ResRequest r;
  if (!resParseApi(args, r)) {
    conWriteOut((hex4(resBadRequest) + "\n").c_str());
    return 0;
  }
  std::string why;
  ResAnswer check;
  const int fd = resConnect(&why, &check);
  if (fd < 0) {
    if (!why.empty()) say(why);
    say("Currently not resident in memory.");
    return 1;
  }
  // The request names its terminal session, where the copy refuses it
  // while the viewer is up there.
  r.task = taskName();
  bool own = false;
  const int tty = popUpTerminal(-1, &own);
  ResAnswer a;
  const bool ok = resExchange(fd, r, &a, kCheckMs, tty);
  dosCloseFd(fd);
  if (!ok) {
    if (own) dosCloseFd(tty);
    say("The resident copy did not answer.");
    return 1;
  }
  // A queued request appears on this command's own terminal, unless the
  // key bindings show it over the caller's pane.
  if (a.result == 0 && r.function >= 1 && r.function <= 5) {
    ResKeys keys;
    keys.popupKey = check.popupKey;
    keys.lookupKey = check.lookupKey;
    if (tty >= 0 && resShowElsewhere(keys) == ResShown::Here) {
      ResPopUpArgs p;
      p.pending = true;
      p.ttyFd = tty;
      resPopUpClient(p);
    }
  }
  if (own) dosCloseFd(tty);
  if (!a.detail.empty() && a.result == resBadRequest) say(a.detail);
  conWriteOut((hex4(a.result) + "\n").c_str());
  return 0;
}
