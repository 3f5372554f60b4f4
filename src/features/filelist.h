// The file list: the hypertext databases and plain text files the viewer
// knows, found by searching the directories of the search list (and, while
// nothing at all has been found, those of PATH) for files with the
// extensions of manExtensions. At most 32 entries, in the order found; every
// title appears once.
//
// Each entry's strings live in one block of the working heap (dos/heap.h),
// so the list needs heapInit first; without heap memory nothing is added.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dos/path_room.h"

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

// ---- the search list --------------------------------------------------------

// Room of the search list, terminator included: a few directories of the
// full room of a path (dos/path_room.h) each.
inline constexpr std::size_t kSearchListRoom = 4 * kPathRoom;

// Builds the search list once at start-up: every directory of TAMBOPATH
// (separated by ';' or ':'), then, each only when not yet in the list and
// while it fits, the directory of the initial database name (the current
// directory when the name has none or is empty), the current directory and
// the program's own data directory (the program file's directory when
// "tambo.tmb" lies beside it; else share/tambo/ beside the program's bin
// directory when the manual is there; else the configured data directory,
// fileDataDir). Every entry is an absolute directory with a final '/';
// entries are separated by ';'.
void fileSearchListBuild(const char* initialDatabase);
// Replaces the search list (tests, and callers that build it otherwise).
void fileSearchListSet(const char* list);
const char* fileSearchList();
// The data directory the build was configured to install into (with its
// final '/'), the last resort of the search list.
const char* fileDataDir();

// ---- building ---------------------------------------------------------------

// Builds the list unless it has been built since the last clear. With
// showMessage the "Searching for files..." box stands on the screen while
// the directories are searched.
void fileListBuild(bool showMessage);
// True once the list has been built since the last clear.
bool fileListSearched();

// Searches each directory of a list (separated by ';' or ':') for files with
// the extension; a final '/' is added to each directory that lacks one.
// Empty entries are skipped.
void fileSearchDirs(const char* list, const char* extension);
// Adds every database and text file of directory + "*." + extension (letter
// case of the extension is ignored) to the list, in name order.
void fileSearchDir(const char* directory, const char* extension);

// The text test: a file of 1 to 40000 bytes whose first min(size, 255) bytes
// hold a carriage return directly followed by a line feed. 0 with the memory
// need (size + size / 16) and the title ("name (text)", at most 40
// characters; title needs kTextTitleRoom + 1 bytes), else 5.
int isTextFile(const char* path, std::uint16_t* memoryNeed, char* title);

// ---- entries ----------------------------------------------------------------

// Index of the new entry, or of the existing entry whose title equals title
// (letter case ignored); -1 when the list is full or there is no memory.
int fileListAdd(const char* title, const char* path, std::uint16_t memoryNeed,
                std::uint16_t kind);
// Index of the entry with that title (letter case ignored), or -1. Builds the
// list first (with the message) unless its only entry already matches.
int fileListIndexOf(const char* title);
int fileListCount();
// The entry's fields; title and path are null, need and kind 0, for an index
// outside the list.
const char* fileListTitle(int index);
const char* fileListPath(int index);
std::uint16_t fileListNeed(int index);
std::uint16_t fileListKind(int index);
// Builds the list silently if needed; the largest memory need of its entries.
std::uint16_t fileListMaxNeed();
// Frees every entry; count 0, searched flag cleared.
void fileListClear();
