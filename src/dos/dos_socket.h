// Unix-domain stream sockets between processes of one user, with the
// peer's user id and file descriptors passed along; the user's private
// directory they live in.
//
// Same convention as dos.h: 0 (or a descriptor) for success, -1 for failure
// unless noted. Every descriptor made here is close-on-exec.
#pragma once

#include <cstddef>
#include <span>
#include <string>

// The user's private directory for sockets and swap files, with its final
// '/': $XDG_RUNTIME_DIR/tambo/ when that variable names, by an absolute
// path, a directory of this user's that only this user can reach (not a
// link, mode 0700), else /tmp/tambo-UID/. Made with mode 0700 when missing.
// -1 (and *why says what) when it exists and is not a directory, is a link,
// belongs to another user or can be read or entered by others.
int dosPrivateDir(std::string& dir, std::string* why);
// The same check on a given directory (made with mode 0700 when missing;
// its parent must exist).
int dosCheckPrivateDir(const std::string& dir, std::string* why);
// The private directory chosen and checked as dosPrivateDir does, opened:
// the checks are made on the open directory, and what later happens to its
// name does not change what the descriptor reaches. The descriptor (the
// caller closes it), or -1.
int dosOpenPrivateDir(std::string& dir, std::string* why);

// The real user id of this process.
unsigned dosUserId();

// A listening socket bound at path (at most 107 bytes). -2 when something
// is there under the name already.
int dosListenUnix(const std::string& path);
// A connection to the socket at path. -2 when nothing listens there (the
// name is a socket nobody answers, or not a socket), -1 when there is no
// such name or it is too long.
int dosConnectUnix(const std::string& path);
// A connection to the socket called name inside the directory open as
// dirFd (through /proc/self/fd), with the results of dosConnectUnix.
int dosConnectUnixAt(int dirFd, const std::string& name);
// 1 when name inside the directory open as dirFd is a socket, else 0.
int dosIsSocketAt(int dirFd, const std::string& name);
// Removes name from the directory open as dirFd. 0 or -1.
int dosUnlinkAt(int dirFd, const std::string& name);
// The next waiting connection (the listening socket is non-blocking), or -1
// when none waits; -2 when one waits but this process (or the system) has
// no descriptor left for it.
int dosAcceptUnix(int listenFd);
// A descriptor held in reserve (on /dev/null), or -1: closed, it leaves room
// to take a connection when descriptors have run out, to answer and close it.
int dosSpareFd();
// A connected pair (for a parent and its child).
int dosSocketPair(int fds[2]);
// 0 and the user id (and, when asked, the process id) of the process at
// the other end, or -1.
int dosPeerUid(int fd, unsigned* uid, int* pid = nullptr);

// The most descriptors one message carries.
inline constexpr int kDosPassFds = 3;

// Sends all bytes (at least one when descriptors go along); the
// descriptors of pass that are >= 0 (at most kDosPassFds, up to the first
// negative one) go along with the first bytes. 0 or -1 (the peer is gone).
int dosSendAll(int fd, std::span<const std::byte> bytes, std::span<const int> pass = {});
// Receives what is there (at most buffer's size), waiting at most
// timeoutMs (-1: no limit). The count (0: the peer closed), -1 on error or
// when the time passed. Descriptors that came along are put into
// fds[0..kDosPassFds) (-1 for none; any more are closed); the caller owns
// them.
long dosReceive(int fd, std::span<std::byte> buffer, int timeoutMs, int fds[kDosPassFds]);

// Waits until one of fds can be read (or has hung up), at most timeoutMs
// (-1: no limit). ready[i] is set for each; the count ready, 0 when the
// time passed, -1 on error (a signal included).
int dosPollRead(std::span<const int> fds, std::span<bool> ready, int timeoutMs);

// Closes a descriptor (nothing for -1).
void dosCloseFd(int fd);
// Removes a name from the file system (a socket, a file). 0 or -1.
int dosUnlink(const std::string& path);
// 1 when path names a socket, else 0.
int dosIsSocket(const std::string& path);
// 1 when fd is a terminal, else 0.
int dosIsTerminal(int fd);
// 1 when fd is open for reading and writing both, else 0.
int dosIsReadWrite(int fd);
// The terminal of this process (/dev/tty), opened for reading and writing,
// or -1.
int dosOpenTty();
// 0 and the device number of the terminal fd is open on, or -1.
int dosTerminalDevice(int fd, unsigned long* device);
// The session of process pid when the terminal open on fd is that
// session's controlling terminal: its leader's process id. 0 or -1 (no such
// process, or the session has another terminal or none).
int dosTerminalSessionOf(int pid, int fd, int* sessionId);
