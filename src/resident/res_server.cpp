// The resident copy's loop: connections on the socket, the task children,
// the queued API request, the end.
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

// A request no terminal takes within this time lapses (18 ticks of the PC
// timer).
constexpr std::uint64_t kPendingMs = 989;
// The time a connection has to bring its whole request.
constexpr int kRequestMs = 2000;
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

// A file an API request names: an existing file that is no FIFO, device
// or socket.
bool usableFile(const std::string& name) {
  return !name.empty() && dosFileExists(name.c_str()) && !dosIsSpecialFile(name.c_str());
}

void queue(ResCopy& c, int requestCode, const ResRequest& r) {
  ResRequest job;
  job.op = resOpPopUp;
  job.requestCode = requestCode;
  job.topicCode = r.topicCode;
  job.hasText = r.hasText;
  job.text = r.text;
  job.file = r.file;
  // The latest request wins.
  c.pending.waiting = true;
  c.pending.request = std::move(job);
  c.pending.deadlineMs = c.clockMs + kPendingMs;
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

// One connection: a peer of this user with one whole request.
// Returns true when the copy is to end (removed).
bool serveConnection(ResCopy& c, int client) {
  unsigned uid = 0;
  int pid = 0;
  if (dosPeerUid(client, &uid, &pid) != 0 || uid != dosUserId()) {
    // Another user's process: no answer at all.
    dosCloseFd(client);
    return false;
  }
  std::uint16_t op = 0;
  std::vector<std::byte> payload;
  int fds[kDosPassFds];
  bool badHeader = false;
  const bool whole = resReadMessage(client, kRequestMs, &op, &payload, fds, &badHeader);
  dosCloseFd(fds[1]);
  dosCloseFd(fds[2]);
  ResRequest r;
  if (!whole || !resDecodeRequest(op, payload, r)) {
    dosCloseFd(fds[0]);
    if (whole || badHeader) answer(client, answerOf(c, resBadRequest, "Malformed request."));
    dosCloseFd(client);
    return false;
  }
  if (r.op == resOpPopUp) {
    // The pop-up works in the caller's directory, not the copy's "/".
    startPopUp(c, client, pid, std::move(r), fds[0], dosOpenProcessDir(pid));
    return false;
  }
  dosCloseFd(fds[0]);
  bool remove = false;
  answer(client, resAnswerRequest(c, r, &remove));
  dosCloseFd(client);
  return remove;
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
    const std::string key = t.key;
    if (t.oneShot) endTask(c, i, false);
    // With the viewer closed, the time to let go of the states of the
    // multiplexer's sessions that were killed meanwhile.
    if (key.rfind("mux:", 0) == 0) dropKilledMuxSessions(c, key.substr(4));
    return;
  }
  // The child is gone: its client learns it, the task starts afresh next
  // time.
  if (t.clientFd >= 0) answer(t.clientFd, answerOf(c, resPopUpLost, "The pop-up ended abnormally."));
  endTask(c, i, true);
}

// A message from a client while its pop-up runs: true for a resize (passed
// on to the child), false when the client is gone or says anything else.
bool clientResized(const ResTask& t) {
  std::uint16_t op = 0;
  std::vector<std::byte> payload;
  int fds[kDosPassFds];
  const bool whole = resReadMessage(t.clientFd, kRequestMs, &op, &payload, fds);
  resCloseFds(fds);
  ResRequest r;
  if (!whole || !resDecodeRequest(op, payload, r) || r.op != resOpResize) return false;
  dosSignalResize(t.pid);
  return true;
}

void endAll(ResCopy& c) {
  while (!c.tasks.empty()) endTask(c, c.tasks.size() - 1, true);
  dosCloseFd(c.listenFd);
  c.listenFd = -1;
  dosUnlink(c.socketPath);
  if (!c.imagePath.empty()) dosUnlink(c.imagePath);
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
    c.clockMs = nowMs();
    if (c.pending.waiting && c.clockMs >= c.pending.deadlineMs) c.pending.waiting = false;
    // The socket, the end requests, each task's channel and its client.
    std::vector<int> fds{c.listenFd, c.endFd};
    for (const ResTask& t : c.tasks) {
      fds.push_back(t.channel);
      fds.push_back(t.clientFd);
      fds.push_back(t.sessionEnd);
    }
    const auto ready = std::make_unique<bool[]>(fds.size());
    int timeout = 1000;
    if (c.pending.waiting) timeout = static_cast<int>(c.pending.deadlineMs - c.clockMs) + 1;
    // A failed wait (a signal) is only a turn of the loop: the end requests
    // arrive through endFd.
    dosPollRead(fds, std::span<bool>(ready.get(), fds.size()), timeout);
    c.clockMs = nowMs();
    if (ready[1] && dosEndRequestsTake(c.endFd)) break;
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
      if (taskOf(c, pid, &i) && !clientResized(c.tasks[i])) endTask(c, i, true);
    for (int pid : answered)
      if (taskOf(c, pid, &i)) taskAnswered(c, i);
    // A terminal session that ended takes its pop-up state with it.
    for (int pid : ended)
      if (taskOf(c, pid, &i) && c.tasks[i].clientFd < 0) endTask(c, i, true);
    bool removed = false;
    if (ready[0]) {
      for (int client; (client = dosAcceptUnix(c.listenFd)) >= 0;)
        if (serveConnection(c, client)) removed = true;
    }
    int status = 0;
    while (dosReapChild(&status) > 0) {
    }
    if (removed) break;
  }
  if (c.bindings.made) resUnbindKeys(c.bindings);
  endAll(c);
}
