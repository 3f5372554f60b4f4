// Processes: splitting off a detached background process, children that
// serve one task each, ending them, and what /proc says of their memory.
#pragma once

#include <string>

// fork(): the child's id in the parent, 0 in the child, -1 on failure.
int dosFork();
// In a new child: makes it the leader of a session of its own (no
// controlling terminal), its working directory "/", its standard streams on
// /dev/null, and every other descriptor it holds (its starter's too)
// closed in the programs it starts. 0 or -1.
int dosDetach();
// The working directory of process pid, opened (as a directory, not for
// reading) when that process belongs to this user and the directory still
// exists: a descriptor to pass along or change into, or -1.
int dosOpenProcessDir(int pid);
// Changes this process's working directory to the directory open on fd,
// or to dir. 0 or -1.
int dosChangeDirFd(int fd);
int dosChangeDir(const char* dir);
// In a child: it is ended (SIGTERM) when its parent ends. 0 or -1.
int dosEndWithParent();
// Reaps a child that has ended without waiting: its id, or 0 when none has
// ended, -1 when there are none.
int dosReapChild(int* exitStatus);
// Waits for the child to end, at most timeoutMs; 0 when it ended, -1 not.
int dosWaitChild(int pid, int timeoutMs);
// A descriptor that becomes readable when process pid ends (any process,
// not only a child); -1 when it cannot be watched (it has ended already).
int dosWatchProcess(int pid);
// Sends signal number sig (15 end, 9 kill) to process pid. 0 or -1.
int dosSignal(int pid, int sig);
// Ends the process at once with code (no exit handlers, no flushing of the
// parent's buffers in a child).
[[noreturn]] void dosEndProcess(int code);

// A descriptor on which the end requests of this process arrive as
// readable data instead of ending it: every signal whose default action
// ends a process but the faults (SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGPIPE, SIGALRM, the real-time ones and the rest). The requests
// are blocked for the process and its children until dosEndRequestsRestore.
// -1 on failure.
int dosEndRequestsFd();
// Unblocks them again (in a child that must end on them by default).
void dosEndRequestsRestore();
// Takes the waiting requests off fd (also a dosResizeRequestsFd); 1 when
// there was one. The SIGPIPE of a failed write of this process's own is
// none.
int dosEndRequestsTake(int fd);

// A descriptor on which the size changes of this process's terminal
// (SIGWINCH) arrive as readable data; -1 on failure. Take them with
// dosEndRequestsTake.
int dosResizeRequestsFd();
// Tells process pid that its terminal changed size. 0 or -1.
int dosSignalResize(int pid);

// A pipe whose read end is non-inheritable: fds[0] read, fds[1] write.
int dosPipe(int fds[2]);
// One byte through a pipe or socket; 0 or -1.
int dosWriteByte(int fd, unsigned char b);
// Writes all of text to fd (a terminal, a pipe). 0 or -1.
int dosWriteFd(int fd, const std::string& text);
// One byte, waiting at most timeoutMs: the byte, or -1.
int dosReadByte(int fd, int timeoutMs);

// Sleeps ms milliseconds.
void dosSleepMs(int ms);

// Memory of process pid (0: this one) in kilobytes from /proc/PID/status:
// field "VmRSS" (resident), "RssAnon" (private), ...; -1 when unknown.
long dosProcMemoryK(int pid, const char* field);

// Sets an environment variable of this process (empty value: removes it).
void dosSetEnv(const char* name, const std::string& value);
