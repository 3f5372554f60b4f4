// DOS file, directory, environment, program and memory-block services.
//
// One set of operations with one error convention for every other module:
// 0 (or a handle) for success, -1 for failure unless noted; dosRead gives -2
// at end of file; dosFree gives -3 for a pointer it did not hand out. None of
// them shows a message.
//
// The operations marked (crit) cooperate with the critical-error handler
// (dos/crit.h): they clear the critical-error code before their system call,
// ask the handler on a device error, and fail when the code is set after.
//
// Paths are POSIX paths. A directory is written absolute with one final '/'
// ("/home/docs/"); a drive letter has no meaning and stands for the current
// directory's file system. The path helpers split at '/' and also at '\', so
// names written on DOS split the same way.
//
// Device names (letter case ignored, an optional final ':'): "PRN" and
// "LPT1".."LPT3" write into a pipe to the print command that dosOpen or
// dosCreate is given: the program's path, then its argument list starting
// with its own name ({"/usr/bin/lp", "lp"}); given none, the system's print
// command ("lp", else "lpr", found on PATH). When the program does not exist
// the device opens but is not ready (dosOutputReady 0, writes fail as a
// device error). "NUL" discards,
// "CON" is the controlling terminal. Any other name is a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dos/path_room.h"

// Room for any path these services produce (terminator included): the one
// room of a path (dos/path_room.h).
inline constexpr std::size_t kDosPathMax = kPathRoom;

// ---- files (handles are small non-negative integers; -1 is failure) ----

// Access mode: low 3 bits 0 read, 1 write, 2 read and write; sharing bits
// are ignored. printCommand is for the printer devices (see above). (crit)
int dosOpen(const char* name, int accessMode, std::span<const std::string> printCommand = {});
// Creates or truncates; the handle is open for reading and writing. (crit)
int dosCreate(const char* name, std::span<const std::string> printCommand = {});
// Creates a file that does not exist yet, exclusively and never through a
// link: the handle (open for reading and writing), -2 when something is there
// under the name already, or -1. (crit)
int dosCreateNew(const char* name);
// Opens a file to append to in a folder others may share (the paste file, a
// print file), for writing, at its end; made (not truncated) when missing.
// Never through a link, dangling or not (ELOOP), and never a file of another
// user's in a folder with the sticky bit, where she may have made it under the
// name first (EACCES). A device name opens the device as dosOpen does. (crit)
int dosOpenAppend(const char* name, std::span<const std::string> printCommand = {});
// Cuts a file back to size bytes (what an append that failed part of the way
// had added goes); the position is left at the new end. 0 or -1. (crit)
int dosTruncate(int handle, std::uint32_t size);
// 0 when at least one byte was read, -2 when none (end of file), -1 on error.
// The count read is given through `got` when the caller asks for it. (crit)
int dosRead(int handle, void* buffer, std::size_t count, std::size_t* got = nullptr);
// 0 or -1; writes all bytes (a short write is not reported). (crit)
int dosWrite(int handle, const void* buffer, std::size_t count);
// 0 or -1. For the printer, waits until the print command has taken the
// text. (crit)
int dosClose(int handle);
// Origin 0 start, 1 current, 2 end; the offset is the signed 32-bit value
// high:low. 0 or -1. (crit)
int dosSeek(int handle, std::uint16_t low, std::uint16_t high, int origin);
int dosSeekStart(int handle, std::uint16_t low, std::uint16_t high);
int dosSeekEnd(int handle, std::uint16_t low, std::uint16_t high);
// Convenience: the same with the offset as one number.
int dosSeek32(int handle, std::int32_t offset, int origin);
// Current position, 0 on error.
std::uint32_t dosTell(int handle);
// Size in bytes; the position is left unchanged.
std::uint32_t dosFileSize(int handle);
// 1 when the position equals the size, else 0.
int dosAtEnd(int handle);
// 1 for a character device (terminal, NUL, CON, the printer), 0 for a file
// or on error. (crit)
int dosIsDevice(int handle);
// 1 when output can go to the handle now (files always), else 0. (crit)
int dosOutputReady(int handle);
// Forces the file's data to the disk (fsync). 0 or -1. (crit)
int dosCommit(int handle);
// Renames (an existing target is replaced). 0 or -1. (crit)
int dosRename(const char* from, const char* to);
// Deletes a file. 0 or -1. (crit)
int dosDelete(const char* name);
// 0 and the time of the file's last change in nanoseconds since the epoch,
// or -1 when it has none (no such file).
int dosFileTime(const char* name, std::int64_t* nanoseconds);

// ---- permissions and directories ----

// 0 and the file's permission bits (the low 12 bits of its mode), or -1.
int dosGetFileMode(const char* name, unsigned* mode);
// Sets the file's permission bits. 0 or -1. (crit)
int dosSetFileMode(const char* name, unsigned mode);
// Creates the directory and any missing parents (new ones readable only by
// their owner). 0 when the directory exists afterwards, else -1. (crit)
int dosMakeDirs(const char* dir);
// Whether dir is a folder this user can trust what is in: made as
// dosMakeDirs does when missing; 0 when it is a directory (not a link) of
// this user's that no one else can write into, else -1 and *why says what
// it is ("is a link", "belongs to another user", ...).
int dosCheckOwnDir(const char* dir, std::string* why);

// ---- find first / next ----

// The disk transfer area of a search: the entry found and the search state.
// The name of a found file may be longer than a DOS name (up to 255 bytes).
struct DosDta {
  std::uint8_t attr = 0;    // 20h (archive) for every file found
  std::uint16_t time = 0;   // DOS packed time of last change
  std::uint16_t date = 0;   // DOS packed date of last change
  std::uint32_t size = 0;   // 32-bit size (cut at 4 GiB - 1)
  char name[256] = {};      // file name without its directory
  // Search state, private to the find operations.
  std::vector<std::string> pending;
  std::size_t next = 0;
  std::string directory;
};

// The current DTA (per thread).
DosDta* dosGetDta();
// Null puts the thread's own DTA back.
void dosSetDta(DosDta* dta);
// Case-insensitive DOS wildcard match of a file name: '*' matches the rest of
// the name part (or extension part), '?' one character or none at the part's
// end; the pattern's last '.' separates name and extension ("*.*" any name;
// "*" only names without an extension). Returns 1 on a match, else 0.
int dosWildMatch(const char* pattern, const char* name);
// Pattern: optional directory (ending in '/') and a wildcard file name.
// Finds normal files only (regular files; no directories, no names that start
// with '.'), in name order. 0 found (entry in the current DTA), -1 none or
// error. (crit)
int dosFindFirst(const char* pattern);
int dosFindNext();  // (crit)
// The names of a folder that a find-first there may give (those that do not
// start with '.'), in name order, before any test of what they are: a
// caller that looks for several patterns reads the folder once and matches
// them with dosWildMatch, then keeps the regular files (dosFileNamed).
// 0, or -1 when the folder cannot be read. (crit)
int dosFolderNames(const char* directory, std::vector<std::string>& names);
// 1 when a find-first for name succeeds; the current DTA is left alone. A
// name without wildcards that is a regular file as written is found by that
// name alone; only another one (which may exist in another letter case)
// reads its folder.
int dosFileExists(const char* name);
// 1 when name, exactly as written (letter case too), is a regular file
// (links followed); one look at that name, never a read of its folder.
int dosFileNamed(const char* name);
// 1 when name is an existing directory, else 0.
int dosDirExists(const char* name);
// 1 when name exists and is neither a regular file nor a directory (a FIFO,
// a device node, a socket): nothing a manual can be read from. Links are
// followed.
int dosIsSpecialFile(const char* name);

// ---- drives and directories ----

// Always 'C': there are no drive letters; the current directory's file
// system stands for every drive.
char dosCurDrive();
// The current directory, absolute with one final '/' ("/" for the root).
// drive is ignored (0 or any letter). 0 or -1 (does not fit in room).
int dosCurDir(char* buffer, char drive = 0, std::size_t room = kDosPathMax);
// Free space of the current directory's file system in kilobytes, at most
// FF00h; -1 on error.
long dosFreeSpace(char drive = 0);
// Reported DOS version, major * 256 + minor (5.0).
std::uint16_t dosVersion();

// ---- memory blocks ----

// A block of at least size bytes ((size + 15) / 16 paragraphs), or null.
void* dosAlloc(std::uint32_t size);
// 0, or -3 when block is not a pointer dosAlloc handed out (nothing is
// released then).
int dosFree(void* block);

// ---- console, environment, programs ----

// Writes text to the standard error handle.
void conWriteErr(const char* text);
// Writes text to the standard output handle.
void conWriteOut(const char* text);
// Runs program (a path; no search along PATH) with the command text split
// into arguments at spaces ("..." groups words into one argument; no shell
// is involved) and waits for it to end. 0 when it ran (its exit code is not
// looked at), else a DOS error code: 2 not found, 5 access denied, 8 not
// enough memory, 11 bad format.
int dosExec(const char* program, const char* commandText);
// The same with the arguments given one by one (argv[0] included). When
// exitStatus is given and the program ran, it receives the program's exit
// code (128 + the signal's number when a signal ended it).
int dosExecArgs(const char* program, std::span<const std::string> args,
                int* exitStatus = nullptr);
// Runs a program by its argument vector (args[0] is looked up along PATH;
// no shell is involved), writes input (at most 60 KB) to its standard input,
// and gives its standard output (the first `keep` bytes, a megabyte unless
// told; *cut, when given, tells whether it wrote more; standard error is
// discarded). 0 when it ran, with its exit code in exitStatus (128 + the
// signal's number when a signal ended it); -1 when it could not be started.
inline constexpr std::size_t kDosCaptureKeep = 1024 * 1024;
int dosRunCapture(std::span<const std::string> args, std::string_view input, std::string* output,
                  int* exitStatus, std::size_t keep = kDosCaptureKeep, bool* cut = nullptr);
// Runs program (a path, no search along PATH) as a command processor with
// the two arguments "-c" and the command text, in the foreground: the child
// gets the keyboard's interrupt, quit and stop signals at their defaults,
// while this process ignores interrupt and quit until it ends. 0 when it ran
// (its exit code, through exitStatus when given, is not otherwise looked
// at), else a DOS error code as dosExecArgs gives them.
int dosShellRun(const char* program, const char* commandText, int* exitStatus = nullptr);
// The process's own number (to make names of temporary files unique).
int dosProcessId();
// Looks the variable up with letters compared without regard to case; 1 and
// the value (at most room - 1 characters) when found, else 0.
int envGet(const char* name, char* buffer, std::size_t room);
// The same with the whole value, however long.
int envGet(const char* name, std::string& value);
// 1 and the program file's full path (from /proc/self/exe), or 0 when it is
// unknown or does not fit in room - 1 characters.
int progPath(char* buffer, std::size_t room);
// 1 and the program's base name (file name up to its first '.', at most 8
// characters; buffer needs 9 bytes), or 0.
int progBaseName(char* buffer);

// ---- paths and path lists ----

// The directory part including its final separator, or empty.
void pathDir(char* dest, const char* path);
// A file named relative to the current directory, named in full (a
// leading "./" dropped); a name that is full already or empty, or that
// cannot be made full, as it is.
std::string pathFull(const std::string& name);
// The part after the last separator, at most maxChars characters.
void pathFileName(char* dest, const char* path, std::size_t maxChars = 13);
// The file name up to its first '.', at most maxChars characters.
void pathBaseName(char* dest, const char* path, std::size_t maxChars = 8);
// Copies one entry of a directory list up to ';' (or ':', the separator of
// POSIX lists such as PATH) or the end, at most maxChars characters. Returns
// the number of characters consumed, counting one separator.
int pathListNext(char* dest, const char* list, std::size_t maxChars = kDosPathMax - 1);
// 1 when an entry of list equals dir exactly (file names on this system are
// case-sensitive), else 0.
int pathListHas(const char* list, const char* dir);
// Appends dir (empty or a bare "X:" means the current directory) behind a
// ';' unless the list has it already or list length + dir length reaches
// room. The list buffer holds room bytes.
void pathListAdd(char* list, const char* dir, std::size_t room);

// ---- errors ----

// The errno of the calling thread's last failed service call (0 when it
// succeeded); per thread, as errno is.
int dosLastErrno();
// The system's text for an errno value ("No such file or directory").
std::string dosErrnoText(int err);

// ---- replacing a file whole ----

// A temporary file for the text that is to replace a file: an open handle,
// and its name beside the file once it has one (empty before).
struct DosTempFile {
  int handle = -1;
  std::string name;
};

// Creates the temporary file in target's directory, readable and writable by
// its owner only. Where the file system allows it the file has no name at
// all until dosTempReplace (a process killed before leaves nothing behind);
// elsewhere it is created exclusively, never through a link, under an
// unpredictable name beside target. Temporary files of target that an
// earlier run left (older than a minute, of this user) are removed first.
// 0 or -1. (crit)
int dosTempCreate(DosTempFile& temp, const char* target);
// Names the file (when it has no name yet), closes it and renames it over
// target. On failure the temporary file is removed and target is untouched.
// 0 or -1. (crit)
int dosTempReplace(DosTempFile& temp, const char* target);
// Closes and removes the temporary file (nothing when there is none).
void dosTempDiscard(DosTempFile& temp);
// Sets the permission bits of the open file. 0 or -1. (crit)
int dosSetHandleMode(int handle, unsigned mode);
