// The file list: the hypertext databases and plain text files the viewer
// knows, found by searching the directories of the search list (and, while
// nothing at all has been found, those of PATH) for files with the
// extensions of manExtensions. At most 32 entries, in the order found; every
// title appears once.
//
// Each entry's strings live in one block of the working heap (dos/heap.h),
// so the list needs heapInit first; without heap memory nothing is added.
//
// The list and its search list are a FileList record owned by the caller;
// every operation takes it first. Its entries hold working-heap blocks, so a
// record is emptied with fileListClear before it or the heap goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dos/path_room.h"

struct Config;
struct Heap;
struct Ui;

inline constexpr int kFileListMax = 32;

// Kind marks: the two letters as a little-endian word.
inline constexpr std::uint16_t fileKindDatabase = 0x214B;  // 'K','!'
inline constexpr std::uint16_t fileKindText = 0x5854;      // 'T','X'

// Room of a title (terminator not included): a database's FN name has at
// most 43 characters, a text file's "name (text)" at most 40.
inline constexpr std::size_t kFileTitleRoom = 43;
inline constexpr std::size_t kTextTitleRoom = 40;

// The message box shown while the list is built on demand.
inline constexpr const char kSearchingText[] = "Searching for files...";

// ---- the record -------------------------------------------------------------

// One entry: its title and path (both inside block), memory need and kind.
struct FileListEntry {
  const char* title = nullptr;  // both strings inside block
  const char* path = nullptr;
  std::uint16_t need = 0;
  std::uint16_t kind = 0;
  void* block = nullptr;  // working-heap block holding path and title
};

struct FileList {
  FileListEntry entries[kFileListMax];
  int count = 0;
  bool searched = false;  // built since the last clear
  // The directories searched, separated by ';' (see fileSearchListBuild);
  // as long as the environment makes it.
  std::string searchList;
};

// Builds the search list once at start-up: every directory of TAMBOPATH
// (separated by ';' or ':'), then, each only when not yet in the list, the
// directory of the initial database name (the current
// directory when the name has none or is empty), the current directory and
// the program's own data directory (the program file's directory when
// "tambo.tmb" lies beside it; else share/tambo/ beside the program's bin
// directory when the manual is there; else the configured data directory,
// fileDataDir). Every entry is an absolute directory with a final '/';
// entries are separated by ';'.
void fileSearchListBuild(FileList& fl, const char* initialDatabase);
// Replaces the search list (tests, and callers that build it otherwise).
void fileSearchListSet(FileList& fl, const char* list);
const char* fileSearchList(const FileList& fl);
// The full path of the program's own manual ("tambo.tmb" in the program's
// data directory, as the search list finds it) in out; false when it is not
// there or does not fit in room.
bool fileBundledManual(char* out, std::size_t room);
// The data directory the build was configured to install into (with its
// final '/'), the last resort of the search list.
const char* fileDataDir();

// ---- building ---------------------------------------------------------------

// Builds the list unless it has been built since the last clear. With
// showMessage the "Searching for files..." box stands on the screen while
// the directories are searched.
void fileListBuild(FileList& fl, Config& config, Heap& heap, Ui& ui, bool showMessage);
// True once the list has been built since the last clear.
bool fileListSearched(const FileList& fl);

// Searches each directory of a list (separated by ';' or ':') for files with
// the extension; a final '/' is added to each directory that lacks one.
// Empty entries are skipped.
void fileSearchDirs(FileList& fl, Heap& heap, const char* list, const char* extension);
// Adds every database and text file of directory + "*." + extension (letter
// case of the extension is ignored) to the list, in name order.
void fileSearchDir(FileList& fl, Heap& heap, const char* directory, const char* extension);

// The text test: a file of 1 to 40000 bytes whose first min(size, 255) bytes
// hold a carriage return directly followed by a line feed. 0 with the memory
// need (size + size / 16) and the title ("name (text)", at most 40
// characters; title needs kTextTitleRoom + 1 bytes), else 5.
int isTextFile(const char* path, std::uint16_t* memoryNeed, char* title);

// ---- entries ----------------------------------------------------------------

// Index of the new entry, or of the existing entry whose title equals title
// (letter case ignored); -1 when the list is full or there is no memory.
int fileListAdd(FileList& fl, Heap& heap, const char* title, const char* path,
                std::uint16_t memoryNeed,
                std::uint16_t kind);
// Index of the entry with that title (letter case ignored), or -1. Builds the
// list first (with the message) unless its only entry already matches.
int fileListIndexOf(FileList& fl, Config& config, Heap& heap, Ui& ui, const char* title);
int fileListCount(const FileList& fl);
// The entry's fields; title and path are null, need and kind 0, for an index
// outside the list.
const char* fileListTitle(const FileList& fl, int index);
const char* fileListPath(const FileList& fl, int index);
std::uint16_t fileListNeed(const FileList& fl, int index);
std::uint16_t fileListKind(const FileList& fl, int index);
// Builds the list silently if needed; the largest memory need of its entries.
std::uint16_t fileListMaxNeed(FileList& fl, Config& config, Heap& heap, Ui& ui);
// Frees every entry; count 0, searched flag cleared.
void fileListClear(FileList& fl, Heap& heap);
