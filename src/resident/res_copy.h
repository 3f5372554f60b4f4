// The resident copy's own state and its parts: the server loop that answers
// the socket, the task processes that run pop-ups, and the viewer side of a
// pop-up.
//
// Tasks. Every terminal session (a terminal multiplexer's session, else the
// session whose controlling terminal the pop-up's terminal is) has its own
// pop-up state, which goes when that session ends. A pop-up runs in a child
// process forked from the copy, which holds the viewer as installation left
// it: with swap kind 0, 'C' or 'E' the child of a session stays and serves
// that session's later pop-ups, so each continues where the last one ended;
// with 'D' or 'X' each pop-up gets a new child, discarded afterwards, so each
// starts from the state at installation ('D' reads that state back from its
// image file first). Two sessions never share a child.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dos/dos_watch.h"
#include "resident/res_hooks.h"
#include "resident/res_io.h"
#include "resident/res_proto.h"

struct Session;
struct Settings;

struct ResTask {
  std::string key;     // the terminal session
  int pid = -1;
  int channel = -1;    // socket to the child
  int clientFd = -1;   // the client whose pop-up runs (-1: idle)
  ResPartial fromClient;  // what that client is sending (a resize)
  bool oneShot = false;
  int sessionEnd = -1; // readable when the terminal session ends (-1: not watched)
};

// A connection accepted and not yet served: its request comes in parts,
// beside every other connection's, until it is whole or its time is up.
struct ResIncoming {
  int fd = -1;
  int pid = 0;                 // the peer process
  std::uint64_t deadlineMs = 0;
  ResPartial request;
};

// A request queued by the API, waiting for a terminal to take it.
struct ResPending {
  bool waiting = false;
  ResRequest request;      // as a pop-up: request code and arguments
  std::uint64_t deadlineMs = 0;
};

struct ResCopy {
  ResCopy(Session& session, Settings& startRecord) : s(session), start(startRecord) {}
  Session& s;        // the viewer as installation left it
  Settings& start;   // the start-up record every pop-up starts the viewer with
  int swapKind = 0;  // 0, 'D', 'E' or 'X'
  ResKeys keys;
  ResBindings bindings;
  std::string dir;         // the private directory
  std::string socketPath;
  std::string imagePath;   // 'D': the image file
  DosFileId socketId;      // what the copy made under those names: it
  DosFileId imageId;       // removes only these, and ends when its socket goes
  int listenFd = -1;
  int endFd = -1;          // end requests (SIGTERM, ...)
  int spareFd = -1;        // held in reserve to turn a client away (dosSpareFd)
  std::uint64_t listenPausedUntilMs = 0;  // out of descriptors: the socket rests until then
  int watchFd = -1;        // the private directory watched (-1: not watched)
  std::vector<ResTask> tasks;
  std::vector<ResIncoming> incoming;
  ResPending pending;
  std::uint16_t lastResult = 0;  // of the last pop-up that ended
  std::uint64_t clockMs = 0;     // the loop's clock (monotonic)
};

// The viewer as installation leaves it for every pop-up: its history seeded,
// the other records empty, and the working heap made anew with room for the
// largest screen; nothing is left pointing into the heap it had before.
void resPrepareViewer(Session& s);

// Names in the private directory.
std::string resSocketPath(const std::string& dir);
std::string resImagePath(const std::string& dir);

// Serves until removed (/U), asked to end (SIGTERM, SIGINT, SIGHUP), or
// no longer reachable (its socket removed or replaced, its private
// directory gone); then puts everything back: the tasks ended (their
// terminals restored), the key bindings, the socket and the swap files
// removed where they are still the copy's own.
void resServe(ResCopy& c);

// The answer to one request that needs no terminal (check, API, remove).
// `remove` is set when the copy is to end after answering.
ResAnswer resAnswerRequest(ResCopy& c, const ResRequest& r, bool* remove);

// The last result as function 6 gives it: F1h while a request waits or a
// pop-up runs, else the last pop-up's result.
std::uint16_t resLastResult(const ResCopy& c);

// 'D': the start-up record written to the image file and read back. 0 or -1.
int resImageWrite(const std::string& path, const Settings& start);
int resImageRead(const std::string& path, Settings& start);

// The task child: takes pop-up jobs from the channel and answers each with
// its result until the channel closes (after one job when oneShot).
void resTaskLoop(ResCopy& c, int channel, bool oneShot);

// The viewer side of one pop-up on the terminal tty: the request's code and
// arguments, the foreground screen put in place before the viewer saves the
// screen. Returns the result (0 success).
std::uint16_t resPopUpRun(Session& s, Settings& start, const ResRequest& job, int tty);
