// Database kernel: one open hypertext database, one current page, and the
// queries the viewer asks about them. Every operation works on the Kernel
// passed first (kernel.h), returns a result code (below) and writes its
// results through out-parameters.
//
// Kernel heap use (what a writer must cover with size A and size B). The
// region handed to dbOpen starts at heap offset 1 (kheap.h): avail starts at
// size - 1 and every allocation of n bytes costs n, plus one alignment byte
// when the top is odd. In this order:
//   dbOpen:  the database header record (dbHeaderRecordBytes); each header
//            chunk in file order: FC L-2, FD L+2, FN L+1, FR L-2, FS L-2,
//            FW L-2 and then 2*(N+1); the path copy (length + 1); the page
//            descriptor (dbPageDescBytes), which is the page mark.
//   dbLoadPage(n): released back to the mark, a new descriptor
//            (dbPageDescBytes); the record buffer (uncompressed: the
//            difference of the page-table entries, low 16 bits; compressed:
//            the decoded length D); compressed only: a work buffer of S + 32
//            bytes (S = stored length, the D word included) when it fits,
//            else all free heap but 32 bytes (at least 128 free needed),
//            released once the record is decoded; the expanded title
//            (length + 1, at most 133) when the record has a PN chunk.
//   first line access: a line index of 2 * lineCount bytes when it fits
//            (otherwise lines are found by walking; nothing fails).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/kernel.h"

// Result codes shared by all kernel operations.
enum : int {
  dbOk = 0,
  dbBadHeader = 3,   // malformed file header
  dbNoMemory = 4,    // not enough kernel heap
  dbFileError = 5,   // cannot open/seek/read, bad magic, refused, bad page record
  dbNotOpen = 6,     // no database open, or no page loaded
  dbNotFound = 7,    // out of range or not found
  dbNoRoom = 8,      // value does not fit the caller's buffer
  dbBadVersion = 9,  // FV is not "00"
};

// One sentence saying what a result code means for a database file, for the
// line that follows a failure message ("The file header is malformed.").
const char* dbReasonText(int code);

// Page flags (low byte of the PI flags).
enum : std::uint32_t {
  dbPageColumns = 0x01,     // links stand in columns
  dbPageScrollable = 0x02,  // set by the viewer: needs a scroll bar
  dbPageAnnounce = 0x04,    // announcement page
  dbPagePicture = 0x08,     // picture page
  dbPageCommand = 0x10,     // command page
  dbPageNoPrompt = 0x20,    // picture page without the continue line
  dbPageNoTitle = 0x40,     // no title
  dbPagePopup = 0x80,       // pop-up page
};

// dbMoveLink movement rules.
enum : int {
  dbMoveNext = 0,
  dbMovePrev = 1,
  dbMoveNextLetter = 2,
  dbMovePrevLetter = 3,
  dbMoveColumnUp = 4,
  dbMoveColumnDown = 5,
  dbMoveNearestDown = 6,
  dbMoveNearestUp = 7,
  dbMoveLeft = 8,
  dbMoveRight = 9,
};

// Topic codes the system gives meaning to.
enum : int {
  dbTopicIndex = -7,
  dbTopicHome = -8,
  dbTopicTitle1 = -9,
  dbTopicTitle2 = -10,
  dbTopicHelp = -11,
  dbTopicNotFound = -13,
  dbTopicNoGraphics = -14,  // shown when a picture page cannot be shown
};

inline constexpr std::uint16_t dbHeaderRecordBytes = 30;  // 15 words
inline constexpr std::uint16_t dbPageDescBytes = 70;
inline constexpr std::size_t dbNameRoom = 44;   // dbProbe name buffer
inline constexpr std::size_t dbLineMax = 133;   // expanded line/title buffer (132 chars + NUL)
inline constexpr std::size_t dbLinkTextRoom = 64;

// A link or highlight. From dbGetLink, style is kind + 1 (1..8), the index
// into the colour list; handed to dbBuildPage, style is the kind (low 3 bits).
struct LinkRec {
  std::int16_t line;
  std::int16_t column;
  std::int16_t length;
  std::int16_t style;
  std::int16_t target;
};

struct DbInfo {
  std::uint16_t version;
  std::uint16_t pageCount;
  std::uint16_t heapNeed;
  std::uint16_t settingsCount;
  std::uint16_t reserved[2];
  const char* name;  // in the kernel heap
  const char* path;  // in the kernel heap
};

struct PageInfo {
  std::uint16_t w0;
  std::uint16_t pageNumber;
  std::uint16_t lineCount;
  const char* title;  // expanded title, "" when the page has none
  std::uint32_t flags;
  std::uint16_t valueCount;
  std::uint16_t pictureCount;
  std::uint16_t linkCount;
};

struct PictureInfo {
  std::uint16_t header[8];     // the picture's header words as stored
  const std::uint8_t* data;    // the bytes after the header
  std::uint16_t dataSize;      // how many bytes of picture data follow
};

// ---- Database file and open ----

// Scans the file: heap need (0 when unusable) and, when name is not null, the
// FN text in a 44-byte buffer (at most 43 characters). 5 when the file cannot
// be opened or is refused, else 0. Needs no Kernel: the probe reads with a
// reader of its own, so no open database is disturbed.
int dbProbe(const char* path, std::uint16_t* heapNeed, char* name);
// dbProbe on a file already open (a DOS handle), read from its start; the
// handle stays open, at an unknown position.
int dbProbeOpen(int handle, std::uint16_t* heapNeed, char* name);
// True when the first bytes of a file begin as a database's do (its magic):
// a file without them is never a database, so its probe can be skipped.
bool dbHasMagic(std::span<const std::uint8_t> head);

// Makes the file the current database, its tables in `heap` (at most 65,535
// bytes are used). The region must stay valid until the next dbOpen/dbClose.
int dbOpen(Kernel& k, const char* path, std::span<std::uint8_t> heap);
int dbOpen(Kernel& k, const char* path, std::uint8_t* heap, std::size_t heapSize);

// Closes the database and forgets it and its page. Always 0.
int dbClose(Kernel& k);

int dbGetInfo(const Kernel& k, DbInfo* out);

// ---- Pages ----

int dbLoadPage(Kernel& k, int n);
int dbGetPageInfo(const Kernel& k, PageInfo* out);
int dbGetPicture(const Kernel& k, int i, PictureInfo* out);

// Makes a page from memory. `text` holds lineCount coded lines, each ending
// in its NUL; links/highlights are arrays of LinkRec (style = kind).
int dbBuildPage(Kernel& k, std::uint16_t pageNumber, const char* title, int linkCount,
                const LinkRec* links, int highlightCount, const LinkRec* highlights, int lineCount,
                const char* text);

// Appends `size` bytes holding lineCount more lines to a built page's text.
int dbAppendText(Kernel& k, int lineCount, const char* text, std::uint16_t size);

// ---- Text ----

// Expands the coded line at `source` into out (NUL-terminated, at most
// max - 1 characters) with the open database's dictionary; returns the
// number of source bytes of the line, its NUL included. max = 0 makes out
// the empty string and returns 0.
std::uint16_t expandLine(const Kernel& k, const char* source, char* out, std::uint16_t max);

// As expandLine, for a source of `size` bytes: the end of the source counts
// as the end of the line when no NUL comes first.
std::uint16_t expandLineIn(const Kernel& k, const std::uint8_t* source, std::size_t size,
                           char* out, std::uint16_t max);

// Number of source bytes of the coded line at `source` (its NUL included),
// codes and their operands stepped over whole; 0 when no NUL ends the line
// inside `size` bytes.
std::size_t codedLineSize(const std::uint8_t* source, std::size_t size);

// Heap offset of line n's coded text in the current page (see kheapPtr and
// dbHeap), 0
// when n is out of range or no page is current.
std::uint16_t lineOffset(Kernel& k, int n);

int dbGetLine(Kernel& k, int n, std::uint16_t max, char* out);

// Line n as cells (character low byte, attribute high byte), at most *width
// (and 133) characters; *width becomes the expanded length. colours[0] is
// plain text, colours[k + 1] links and highlights of kind k.
int dbGetLineCells(Kernel& k, int n, int* width, std::uint16_t* cells,
                   const std::uint8_t colours[8]);

// ---- Searching ----

inline constexpr std::size_t dbFindTextMax = 63;  // characters of a search text

// A search text prepared for the open database: the two bytes each position
// may be (upper[j] or lower[j], as the caller's case rules give them), the
// position scanned for first (the key) and the bytes of coded text that can
// stand for it. The fields belong to the kernel.
struct DbFindText {
  char upper[dbFindTextMax + 1] = {};
  char lower[dbFindTextMax + 1] = {};
  std::size_t length = 0;
  std::size_t key = 0;
  std::uint64_t codeBytes[4] = {};  // bit b: coded byte b can give the key
  std::uint8_t few[4] = {};         // the first of them
  unsigned fewCount = 0;
};

// Prepares the text upper/lower (of the same length, at most dbFindTextMax
// characters taken) for dbFindInPage with the open database's dictionary.
void dbFindPrepare(const Kernel& k, const char* upper, const char* lower, DbFindText* out);

// The first line of the current page, from line `from` on, that holds the
// text at some position (each character equal to upper or lower there), the
// line taken as dbGetLine gives it up to its first NUL; *column is the first
// such position. -1 when no line holds it, the text is empty or no page is
// current.
int dbFindInPage(Kernel& k, const DbFindText& t, int from, int* column);

// ---- Links ----

int dbGetLink(Kernel& k, int n, LinkRec* out);
int dbGetLinkText(Kernel& k, int n, char* out, std::size_t room = dbLinkTextRoom);
int dbMoveLink(Kernel& k, int* n, int type, char letter);
int dbFindLinkByName(Kernel& k, const char* name, int* n);

// ---- Topics and values ----

int dbMapTopic(const Kernel& k, int number, int* page);
int dbGetFileValue(const Kernel& k, char* out, const char* key, std::size_t room);
int dbGetPageValue(const Kernel& k, char* out, const char* key, std::size_t room);

// Index lookup: loads the page of topic -7 and finds the first link whose
// text begins with `name`; *target is its target. The index page stays the
// current page.
int dbIndexLookup(Kernel& k, const char* name, int* target);
