// The resident copy's loop: connections on the socket, the task children,
// the queued API request, the end.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>

#include "config/settings.h"
#include "dos/dos.h"
#include "dos/dos_proc.h"
#include "dos/dos_socket.h"
#include "resident/res_copy.h"
#include "resident/res_io.h"
#include "resident/tmuxkeys.h"

namespace {

// Out of descriptors with none in reserve, the socket is not looked at for
// this long (a waiting connection would make every wait end at once).
constexpr std::uint64_t kOutOfDescriptorsRestMs = 250;
// The time a client that is turned away has to bring its request.
constexpr int kTurnAwayMs = 500;
// A request no terminal takes within this time lapses (18 ticks of the PC
// timer).
constexpr std::uint64_t kPendingMs = 989;
// The time a connection has to bring its whole request. Connections are
// served side by side, so a peer that says nothing holds up no other.
constexpr int kRequestMs = 2000;
// Connections waiting for their requests at a time; more are closed.
constexpr std::size_t kIncomingMax = 64;
constexpr int kSigTerm = 15;
constexpr int kSigKill = 9;
// Terminal sessions with a state of their own kept at a time.
constexpr std::size_t kTaskMax = 16;

std::uint64_t nowMs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

ResAnswer answerOf(const ResCopy& c, std::uint16_t result, const std::string& detail = {}) {
  ResAnswer a;
  a.result = result;
  a.popupKey = c.keys.popupKey;
  a.lookupKey = c.keys.lookupKey;
  a.swapKind = static_cast<std::uint8_t>(c.swapKind);
  a.detail = detail;
  return a;
}

void answer(int fd, const ResAnswer& a) { resWriteMessage(fd, resEncodeAnswer(a)); }

// A file an API request names: no FIFO, device or socket, which the
// viewer would wait on. A file that does not exist (or is no manual) is
// the pop-up's to report, as its open fails.
bool usableFile(const std::string& name) {
  return !name.empty() && !dosIsSpecialFile(name.c_str());
}

void queue(ResCopy& c, int requestCode, const ResRequest& r) {
  ResRequest job;
  job.op = resOpPopUp;
  job.requestCode = requestCode;
  job.topicCode = r.topicCode;
  job.hasText = r.hasText;
  job.text = r.text;
  job.file = r.file;
  // The latest request wins. Until a pop-up takes it and ends, the last
  // result says that no pop-up ran for it (also once it has lapsed).
  c.pending.waiting = true;
  c.pending.request = std::move(job);
  c.pending.deadlineMs = c.clockMs + kPendingMs;
  c.lastResult = resBusy;
}

ResTask* findTask(ResCopy& c, const std::string& key) {
  for (ResTask& t : c.tasks)
    if (t.key == key && t.channel >= 0) return &t;
  return nullptr;
}

// Ends a task's child and forgets it (its terminal is put back by the
// child's own signal handling).
void endTask(ResCopy& c, std::size_t i, bool kill) {
  ResTask& t = c.tasks[i];
  if (kill) dosSignal(t.pid, kSigTerm);
  dosCloseFd(t.channel);
  dosCloseFd(t.clientFd);
  resPartialClear(t.fromClient);
  dosCloseFd(t.sessionEnd);
  // A child that does not end on the request is killed (its client then
  // puts the terminal back).
  if (kill && dosWaitChild(t.pid, 2000) != 0) {
    dosSignal(t.pid, kSigKill);
    dosWaitChild(t.pid, 2000);
  }
  c.tasks.erase(c.tasks.begin() + static_cast<std::ptrdiff_t>(i));
}

// A new child for a task, forked from the copy as installation left it.
// client, tty and dir are the connection, terminal and directory of the
// pop-up it is started for: the child gets them again with the job, so its
// inherited copies are closed (a terminal held open would keep a pop-up
// window of the multiplexer from closing when its client ends).
ResTask* startTask(ResCopy& c, const std::string& key, int leader, int client, int tty, int dir) {
  int pair[2];
  if (dosSocketPair(pair) != 0) return nullptr;
  const bool oneShot = c.swapKind == 'D' || c.swapKind == 'X';
  const int pid = dosFork();
  if (pid < 0) {
    dosCloseFd(pair[0]);
    dosCloseFd(pair[1]);
    return nullptr;
  }
  if (pid == 0) {
    // The child: nothing of the copy's connections stays open in it, and
    // the end requests end it the default way (its terminal restored).
    dosCloseFd(pair[0]);
    dosCloseFd(c.listenFd);
    dosCloseFd(c.endFd);
    dosCloseFd(c.spareFd);
    dosCloseFd(c.watchFd);
    dosCloseFd(client);
    dosCloseFd(tty);
    dosCloseFd(dir);
    for (ResTask& t : c.tasks) {
      dosCloseFd(t.channel);
      dosCloseFd(t.clientFd);
      dosCloseFd(t.sessionEnd);
    }
    c.tasks.clear();
    dosEndRequestsRestore();
    // A copy that goes (even killed) takes its pop-ups with it, and their
    // terminals are put back.
    if (dosEndWithParent() != 0) dosEndProcess(1);
    resTaskLoop(c, pair[1], oneShot);
    dosEndProcess(0);
  }
  dosCloseFd(pair[1]);
  ResTask t;
  t.key = key;
  t.pid = pid;
  t.channel = pair[0];
  t.oneShot = oneShot;
  t.sessionEnd = dosWatchProcess(leader);
  c.tasks.push_back(std::move(t));
  return &c.tasks.back();
}

// The number in field `index` of a multiplexer's session name
// ("socket,server pid,session"), or -1.
int muxField(const std::string& task, int index) {
  std::size_t at = task.size();
  for (std::size_t i = task.size(), seen = 0; i > 0; --i)
    if (task[i - 1] == ',' && ++seen == static_cast<std::size_t>(3 - index)) {
      at = i;
      break;
    }
  if (at >= task.size()) return -1;
  long v = 0;
  std::size_t i = at;
  for (; i < task.size() && task[i] >= '0' && task[i] <= '9' && v < 100000000; ++i) v = v * 10 + (task[i] - '0');
  if (i == at || (i < task.size() && task[i] != ',')) return -1;
  return static_cast<int>(v);
}

// The terminal session a pop-up belongs to, and the process whose end is
// that session's end (*leader; -1 none known): a multiplexer's session and
// its server; else the session whose controlling terminal tty is, and its
// leader (a terminal whose number a closed one had is another session).
std::string taskKey(const ResRequest& r, int tty, int clientPid, int* leader) {
  *leader = -1;
  if (!r.task.empty()) {
    *leader = muxField(r.task, 1);
    return "mux:" + r.task;
  }
  unsigned long device = 0;
  if (dosTerminalDevice(tty, &device) != 0) return std::string();
  // The client runs in the terminal's session (a shell's command, its key).
  int session = 0;
  if (dosTerminalSessionOf(clientPid, tty, &session) != 0) return "tty:" + std::to_string(device);
  *leader = session;
  return "tty:" + std::to_string(device) + ":" + std::to_string(session);
}

// Drops the idle states of the multiplexer's sessions that were killed
// while its server goes on (the server's own end is watched).
void dropKilledMuxSessions(ResCopy& c, const std::string& task) {
  const std::string socket = task.substr(0, task.find(','));
  std::string listed;
  int status = 0;
  if (socket.empty() ||
      tmuxDefaultRunner()({"tmux", "-S", socket, "list-sessions", "-F", "#{session_id}"}, "", &listed, &status) != 0 ||
      status != 0)
    return;
  for (std::size_t i = c.tasks.size(); i > 0; --i) {
    const ResTask& t = c.tasks[i - 1];
    if (t.clientFd >= 0 || t.key.rfind("mux:" + socket + ",", 0) != 0) continue;
    const int session = muxField(t.key.substr(4), 2);
    if (session >= 0 && listed.find("$" + std::to_string(session) + "\n") == std::string::npos)
      endTask(c, i - 1, true);
  }
}

// A pop-up request with its terminal and the caller's working directory
// (dir, -1 when it could not be opened): handed to the task's child, which
// answers when the viewer is closed. The client stays connected until then.
void startPopUp(ResCopy& c, int client, int clientPid, ResRequest r, int tty, int dir) {
  if (r.pending) {
    if (!c.pending.waiting) {
      answer(client, answerOf(c, resBadRequest, "No request is waiting."));
      dosCloseFd(client);
      dosCloseFd(tty);
      dosCloseFd(dir);
      return;
    }
    ResRequest taken = std::move(c.pending.request);
    c.pending.waiting = false;
    taken.task = r.task;
    taken.env = r.env;
    taken.screen = std::move(r.screen);
    r = std::move(taken);
  }
  if (tty < 0 || !dosIsTerminal(tty) || !dosIsReadWrite(tty)) {
    answer(client, answerOf(c, resNoTerminal, "A pop-up needs the terminal it is to appear on."));
    dosCloseFd(client);
    dosCloseFd(tty);
    dosCloseFd(dir);
    return;
  }
  int leader = -1;
  const std::string key = taskKey(r, tty, clientPid, &leader);
  ResTask* t = findTask(c, key);
  if (t && t->clientFd >= 0) {
    answer(client, answerOf(c, resBusy, "The viewer is up on this terminal session already."));
    dosCloseFd(client);
    dosCloseFd(tty);
    dosCloseFd(dir);
    return;
  }
  if (!t) {
    if (!r.task.empty()) dropKilledMuxSessions(c, r.task);
    // Sessions come and go: the state of the one served longest ago gives
    // way when there are too many.
    if (c.tasks.size() >= kTaskMax) {
      for (std::size_t i = 0; i < c.tasks.size(); ++i)
        if (c.tasks[i].clientFd < 0) {
          endTask(c, i, true);
          break;
        }
    }
    t = startTask(c, key, leader, client, tty, dir);
  }
  // The child holds the client's connection while it runs the pop-up (see
  // the task loop); the directory last, as it may be missing.
  if (!t || !resWriteMessage(t->channel, resEncodeRequest(r), {tty, client, dir})) {
    answer(client, answerOf(c, resBadRequest, "The pop-up cannot be started."));
    dosCloseFd(client);
  } else {
    t->clientFd = client;
  }
  dosCloseFd(tty);
  dosCloseFd(dir);
}

// A new connection: a peer of this user waits for its request to come,
// another user's process is closed at once without an answer.
void admitConnection(ResCopy& c, int client) {
  unsigned uid = 0;
  int pid = 0;
  if (dosPeerUid(client, &uid, &pid) != 0 || uid != dosUserId() || c.incoming.size() >= kIncomingMax) {
    dosCloseFd(client);
    return;
  }
  ResIncoming in;
  in.fd = client;
  in.pid = pid;
  in.deadlineMs = c.clockMs + kRequestMs;
  c.incoming.push_back(std::move(in));
}

// One connection's whole request (op, payload, the descriptors that came
// with it, which are taken over). Returns true when the copy is to end
// (removed).
bool serveRequest(ResCopy& c, int client, int pid, std::uint16_t op, const std::vector<std::byte>& payload,
                  int fds[kDosPassFds]) {
  dosCloseFd(fds[1]);
  dosCloseFd(fds[2]);
  ResRequest r;
  if (!resDecodeRequest(op, payload, r)) {
    dosCloseFd(fds[0]);
    answer(client, answerOf(c, resBadRequest, "Malformed request."));
    dosCloseFd(client);
    return false;
  }
  if (r.op == resOpPopUp) {
    // The pop-up works in the caller's directory, not the copy's "/".
    startPopUp(c, client, pid, std::move(r), fds[0], dosOpenProcessDir(pid));
    return false;
  }
  // A request while the viewer is up in the caller's terminal session
  // would only come up after it, or never: it is refused.
  const bool request = r.op == resOpApi && r.function >= 1 && r.function <= 5;
  int leader = -1;
  const std::string key = request ? taskKey(r, fds[0], pid, &leader) : std::string();
  const ResTask* busy = key.empty() ? nullptr : findTask(c, key);
  dosCloseFd(fds[0]);
  if (busy && busy->clientFd >= 0) {
    answer(client, answerOf(c, resBusy, "The viewer is up on this terminal session already."));
    dosCloseFd(client);
    return false;
  }
  bool remove = false;
  answer(client, resAnswerRequest(c, r, &remove));
  dosCloseFd(client);
  return remove;
}

// A connection waits and no descriptor is left to take it: the one in
// reserve makes room to take it, tell the client why and close it. Without
// one (or when that room is not enough) the socket rests a while. True
// when a client was taken.
bool turnAway(ResCopy& c) {
  dosCloseFd(c.spareFd);
  const int client = c.spareFd >= 0 ? dosAcceptUnix(c.listenFd) : -2;
  if (client >= 0) {
    // The request is read first (a client whose request is refused before
    // it is sent sees only a broken connection); descriptors that came
    // with it find no room and are dropped on the way.
    std::uint16_t op = 0;
    std::vector<std::byte> payload;
    int fds[kDosPassFds];
    resReadMessage(client, kTurnAwayMs, &op, &payload, fds);
    resCloseFds(fds);
    answer(client, answerOf(c, resBusy, "The resident copy has run out of file descriptors."));
    dosCloseFd(client);
  }
  c.spareFd = dosSpareFd();
  if (client >= 0 && c.spareFd >= 0) return true;
  c.listenPausedUntilMs = c.clockMs + kOutOfDescriptorsRestMs;
  return client >= 0;
}

// A task's child answered (or went away).
void taskAnswered(ResCopy& c, std::size_t i) {
  ResTask& t = c.tasks[i];
  std::uint16_t op = 0;
  std::vector<std::byte> payload;
  int fds[kDosPassFds];
  const bool ok = resReadMessage(t.channel, kRequestMs, &op, &payload, fds);
  resCloseFds(fds);
  ResAnswer a;
  if (ok && op == resOpAnswer && resDecodeAnswer(payload, a)) {
    c.lastResult = a.result;
    if (t.clientFd >= 0) answer(t.clientFd, answerOf(c, a.result, a.detail));
    dosCloseFd(t.clientFd);
    t.clientFd = -1;
    resPartialClear(t.fromClient);
    const std::string key = t.key;
    if (t.oneShot) endTask(c, i, false);
    // With the viewer closed, the time to let go of the states of the
    // multiplexer's sessions that were killed meanwhile.
    if (key.rfind("mux:", 0) == 0) dropKilledMuxSessions(c, key.substr(4));
    return;
  }
  // The child is gone: its client learns it (and so does the last
  // result), the task starts afresh next time.
  if (t.clientFd >= 0) {
    c.lastResult = resPopUpLost;
    answer(t.clientFd, answerOf(c, resPopUpLost, "The pop-up ended abnormally."));
  }
  endTask(c, i, true);
}

// What a client sends while its pop-up runs, as it comes: true while it
// is part of a message or a resize (passed on to the child), false when the
// client is gone or says anything else.
bool clientResized(ResTask& t) {
  std::uint16_t op = 0;
  std::vector<std::byte> payload;
  int fds[kDosPassFds];
  const ResTake took = resTakeSome(t.clientFd, t.fromClient, &op, &payload, fds);
  resCloseFds(fds);
  if (took == ResTake::More) return true;
  ResRequest r;
  if (took != ResTake::Whole || !resDecodeRequest(op, payload, r) || r.op != resOpResize) return false;
  dosSignalResize(t.pid);
  return true;
}

// The connections whose requests are coming: ready[i] says which can be
// read. A whole request is served, a malformed one answered 00F0h, one
// whose time is up (or whose peer went) closed without an answer. Returns
// true when the copy is to end (removed).
bool serveIncoming(ResCopy& c, std::span<const bool> ready) {
  bool removed = false;
  std::vector<ResIncoming> waiting;
  std::vector<ResIncoming> now;
  now.swap(c.incoming);
  for (std::size_t i = 0; i < now.size(); ++i) {
    ResIncoming& in = now[i];
    ResTake took = ResTake::More;
    std::uint16_t op = 0;
    std::vector<std::byte> payload;
    int fds[kDosPassFds] = {-1, -1, -1};
    if (i < ready.size() && ready[i]) took = resTakeSome(in.fd, in.request, &op, &payload, fds);
    if (took == ResTake::Whole) {
      if (serveRequest(c, in.fd, in.pid, op, payload, fds)) removed = true;
      continue;
    }
    if (took == ResTake::More && c.clockMs < in.deadlineMs) {
      waiting.push_back(std::move(in));
      continue;
    }
    if (took == ResTake::BadHeader) answer(in.fd, answerOf(c, resBadRequest, "Malformed request."));
    resPartialClear(in.request);
    dosCloseFd(in.fd);
  }
  c.incoming = std::move(waiting);
  return removed;
}

// True while the name is still the file the copy made there.
bool stillOurs(const std::string& path, const DosFileId& id) {
  DosFileId now;
  return !path.empty() && dosFileIdOf(path, &now) == 0 && now == id;
}

void endAll(ResCopy& c) {
  while (!c.tasks.empty()) endTask(c, c.tasks.size() - 1, true);
  for (ResIncoming& in : c.incoming) {
    resPartialClear(in.request);
    dosCloseFd(in.fd);
  }
  c.incoming.clear();
  dosCloseFd(c.listenFd);
  c.listenFd = -1;
  dosCloseFd(c.spareFd);
  c.spareFd = -1;
  dosCloseFd(c.watchFd);
  c.watchFd = -1;
  // A name that now stands for something else (another copy's socket, a
  // file put there) is not the copy's to remove.
  if (stillOurs(c.socketPath, c.socketId)) dosUnlink(c.socketPath);
  if (stillOurs(c.imagePath, c.imageId)) dosUnlink(c.imagePath);
  int status = 0;
  while (dosReapChild(&status) > 0) {
  }
}

}  // namespace

// The task whose child has process id pid, and its index.
static ResTask* taskOf(ResCopy& c, int pid, std::size_t* index) {
  for (std::size_t i = 0; i < c.tasks.size(); ++i)
    if (c.tasks[i].pid == pid) {
      *index = i;
      return &c.tasks[i];
    }
  return nullptr;
}

std::string resSocketPath(const std::string& dir) { return dir + "socket"; }
std::string resImagePath(const std::string& dir) { return dir + "{tb}swap.tsr"; }

std::uint16_t resLastResult(const ResCopy& c) {
  if (c.pending.waiting) return resBusy;
  for (const ResTask& t : c.tasks)
    if (t.clientFd >= 0) return resBusy;
  return c.lastResult;
}

ResAnswer resAnswerRequest(ResCopy& c, const ResRequest& r, bool* remove) {
  *remove = false;
  switch (r.op) {
    case resOpCheck:
      return answerOf(c, resResident);
    case resOpRemove:
      if (!resUnbindKeys(c.bindings)) return answerOf(c, 2);
      *remove = true;
      return answerOf(c, 0);
    case resOpBind:
      if (!resBindKeysIn(c.bindings, c.keys, r.file))
        return answerOf(c, 2, "The hot keys cannot be bound in this tmux server.");
      return answerOf(c, 0);
    case resOpApi:
      break;
    default:
      return answerOf(c, resBadRequest);
  }
  switch (r.function) {
    case 0:
      return answerOf(c, resResident);
    case 1:
      if (!r.hasText || r.text.empty()) return answerOf(c, resBadRequest, "No text to look up.");
      queue(c, 2, r);
      return answerOf(c, 0);
    case 2:
      queue(c, 4, r);
      return answerOf(c, 0);
    case 3:
      if (!usableFile(r.file)) return answerOf(c, resBadRequest, "No such file.");
      queue(c, 3, r);
      return answerOf(c, 0);
    case 4:
      queue(c, 1, r);
      return answerOf(c, 0);
    case 5:
      queue(c, 0, r);
      return answerOf(c, 0);
    case 6:
      return answerOf(c, resLastResult(c));
    default:
      return answerOf(c, resBadRequest);
  }
}

void resServe(ResCopy& c) {
  for (;;) {
    // The descriptor in reserve is taken again once there is room.
    if (c.spareFd < 0) c.spareFd = dosSpareFd();
    c.clockMs = nowMs();
    if (c.pending.waiting && c.clockMs >= c.pending.deadlineMs) c.pending.waiting = false;
    // The socket (unless it rests), the end requests, each task's channel
    // and its client, the connections whose requests are coming.
    const bool resting = c.clockMs < c.listenPausedUntilMs;
    std::vector<int> fds{resting ? -1 : c.listenFd, c.endFd};
    for (const ResTask& t : c.tasks) {
      fds.push_back(t.channel);
      fds.push_back(t.clientFd);
      fds.push_back(t.sessionEnd);
    }
    const std::size_t watchAt = fds.size();
    fds.push_back(c.watchFd);
    const std::size_t firstIncoming = fds.size();
    for (const ResIncoming& in : c.incoming) fds.push_back(in.fd);
    const auto ready = std::make_unique<bool[]>(fds.size());
    // Only a request that lapses, a connection whose time runs out and a
    // socket that rests wake the copy by the clock; everything else is an
    // event on one of these descriptors (an idle copy sleeps until one
    // comes).
    constexpr std::uint64_t kNever = ~std::uint64_t{0};
    std::uint64_t until = kNever;
    if (c.pending.waiting) until = std::min(until, c.pending.deadlineMs + 1);
    for (const ResIncoming& in : c.incoming) until = std::min(until, in.deadlineMs);
    if (resting) until = std::min(until, c.listenPausedUntilMs + 1);
    int timeout = -1;
    if (until != kNever) timeout = until > c.clockMs ? static_cast<int>(until - c.clockMs) : 0;
    // A failed wait (a signal) is only a turn of the loop: the end requests
    // arrive through endFd.
    dosPollRead(fds, std::span<bool>(ready.get(), fds.size()), timeout);
    c.clockMs = nowMs();
    if (ready[1] && dosEndRequestsTake(c.endFd)) break;
    // Something changed in the private directory: a copy whose socket is
    // gone or replaced can no longer be reached, and ends.
    if (ready[watchAt]) {
      dosWatchTake(c.watchFd);
      if (!stillOurs(c.socketPath, c.socketId)) break;
    }
    std::vector<int> answered, gone, ended;
    for (std::size_t i = 0; i < c.tasks.size(); ++i) {
      if (ready[2 + 3 * i])
        answered.push_back(c.tasks[i].pid);
      else if (c.tasks[i].clientFd >= 0 && ready[3 + 3 * i])
        gone.push_back(c.tasks[i].pid);
      else if (c.tasks[i].clientFd < 0 && ready[4 + 3 * i])
        ended.push_back(c.tasks[i].pid);
    }
    // A client whose pop-up runs says its terminal changed size, or it
    // went away: then the child ends and puts the terminal back.
    std::size_t i = 0;
    for (int pid : gone)
      if (taskOf(c, pid, &i) && !clientResized(c.tasks[i])) {
        c.lastResult = resPopUpLost;
        endTask(c, i, true);
      }
    for (int pid : answered)
      if (taskOf(c, pid, &i)) taskAnswered(c, i);
    // A terminal session that ended takes its pop-up state with it.
    for (int pid : ended)
      if (taskOf(c, pid, &i) && c.tasks[i].clientFd < 0) endTask(c, i, true);
    bool removed = serveIncoming(
        c, std::span<const bool>(ready.get() + firstIncoming, fds.size() - firstIncoming));
    if (ready[0]) {
      for (;;) {
        const int client = dosAcceptUnix(c.listenFd);
        if (client == -2 && turnAway(c)) continue;
        if (client < 0) break;
        admitConnection(c, client);
      }
    }
    int status = 0;
    while (dosReapChild(&status) > 0) {
    }
    if (removed) break;
  }
  if (c.bindings.made) resUnbindKeys(c.bindings);
  endAll(c);
}
