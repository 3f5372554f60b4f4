// Database writer: turns a plain in-memory description of a hypertext
// database into the bytes of a database file (header chunks, page records,
// coded text, optional compression) and computes its heap need.
//
// The model knows nothing of the file's coding: text is plain code page 437,
// links and highlights are positions in that text, values are key/value
// pairs. The writer chooses the dictionary, codes the lines, compresses the
// records and picks size A and size B so that opening the database and
// loading any of its pages fits a kernel heap of exactly the heap need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/db.h"

// One key=value string (database settings block, page value list).
struct DbwKeyValue {
  std::string key;    // non-empty, no '=' and no NUL
  std::string value;  // no NUL
};

// A link of a page: `length` characters from `column` of line `line` (both
// in the plain text), leading to `target` (a page or topic number, negative
// for topic codes and commands).
struct DbwLink {
  int line = 0;
  int column = 0;   // 0..255
  int length = 0;   // 0..255
  int target = 0;   // -32768..32767
  int kind = 0;     // colour kind 0..7; ordinary links use 0
};

// A highlight: coloured like a link of kind `kind`, never followed.
struct DbwHighlight {
  int line = 0;
  int column = 0;  // 0..255
  int length = 0;  // 0..255
  int kind = 1;    // 1..6 for the highlight colours (0..7 accepted)
};

// A raw page chunk written as it is ('P' + letter + word length + bytes),
// after the regular chunks. Meant for test files and future chunk kinds.
struct DbwRawChunk {
  char letter = 'Z';
  std::vector<std::uint8_t> data;
};

// Page flag bits (low byte of the 32-bit page flags): the kernel's.
inline constexpr std::uint32_t dbwPageColumns = dbPageColumns;
inline constexpr std::uint32_t dbwPageScrollable = dbPageScrollable;
inline constexpr std::uint32_t dbwPageAnnounce = dbPageAnnounce;
inline constexpr std::uint32_t dbwPagePicture = dbPagePicture;
inline constexpr std::uint32_t dbwPageCommand = dbPageCommand;
inline constexpr std::uint32_t dbwPageNoPrompt = dbPageNoPrompt;
inline constexpr std::uint32_t dbwPageNoTitle = dbPageNoTitle;
inline constexpr std::uint32_t dbwPagePopup = dbPagePopup;

struct DbwPage {
  std::string title;                 // plain text, at most 132 characters; empty: no title chunk
  std::uint32_t flags = 0;           // page flags (dbwPage...)
  std::uint16_t w0 = 0;              // first word of the page info, kept but not interpreted
  std::vector<std::string> lines;    // plain text lines, no NUL bytes
  std::vector<DbwLink> links;        // any order; written sorted by line, then column (stable)
  std::vector<DbwHighlight> highlights;  // any order; written sorted the same way
  std::vector<DbwKeyValue> values;   // the page's value list, in order
  // Picture records as they stand in a picture chunk: 8 header words (16
  // bytes, little-endian), then the run-length coded bitmap. At most 9.
  std::vector<std::vector<std::uint8_t>> pictures;
  std::vector<DbwRawChunk> extraChunks;  // written before the end chunk
};

// One topic map entry: topic number -> page number (index into pages).
struct DbwTopic {
  int topic = 0;  // -32768..32767
  int page = 0;   // 0..pageCount-1
};

struct DbwOptions {
  bool compress = false;    // store every page record Huffman-coded
  bool dictionary = true;   // choose up to 255 dictionary entries by the bits they save
  // When not empty, exactly these words form the dictionary (in this order;
  // at most 255, no NUL) and `dictionary` is not consulted. A word with a
  // lower-case initial also serves the same word with a capital initial.
  std::vector<std::string> words;
  // Order of the header chunks, as their letters ("VIDRSWCN" by default).
  // Letters left out follow in the default order; FZ always comes last.
  // Chunks with nothing to say (no topic map, no settings, no compression)
  // are not written at all.
  std::string headerOrder = "VIDRSWCN";
  // Heap bytes reserved for the copy of the path the database is opened
  // from (including its NUL). Longer paths may make pages not fit.
  unsigned pathRoom = 128;
  std::uint8_t reserved[2] = {0, 0};  // the two bytes after the magic
};

struct DbwDatabase {
  std::string name;                    // display name, at most 40 characters
  std::vector<DbwKeyValue> settings;   // the settings block, in order
  std::vector<DbwTopic> topics;        // the topic map, searched in this order
  std::vector<DbwPage> pages;
  DbwOptions options;
};

// The most pages a database holds: the length of the page table fits a
// word.
inline constexpr std::size_t dbwMaxPages = (0xFFFF - 2) / 4;

// Result codes of the writer.
enum DbwCode : int {
  dbwOk = 0,
  dbwBadModel = 1,     // a field is out of range or holds a forbidden byte
  dbwTooLarge = 2,     // a chunk, record or the file exceeds what the format can hold
  dbwHeapTooLarge = 3, // the heap need would pass 65,500 bytes
  dbwWriteFailed = 4,  // the file could not be created or written
};

struct DbwError {
  int code = dbwOk;
  std::string message;  // what went wrong, naming the page/field; empty on success
};

// What the writer produced besides the bytes.
struct DbwStats {
  std::uint32_t heapNeed = 0;   // what the probe will report
  std::uint16_t sizeA = 0;
  std::uint16_t sizeB = 0;
  std::vector<std::string> words;       // the dictionary written, in order
  std::uint32_t recordBytes = 0;        // sum of the decoded page records
  std::uint32_t storedBytes = 0;        // sum of the page records as stored
  std::vector<std::uint32_t> pageOffsets;  // file offset of each page record
  std::uint32_t largestRecord = 0;      // the largest decoded page record
  std::uint32_t largestPage = 0;        // its page (the first of that size)
};

// Builds the file. On success returns dbwOk and fills `out` (and `stats`
// when given); otherwise returns the code, fills `err` and leaves `out` empty.
// A database whose heap need passes the limit (dbwHeapTooLarge) fills
// `stats` too: heapNeed is then what it would need.
int dbwBuild(const DbwDatabase& db, std::vector<std::uint8_t>& out, DbwError& err,
             DbwStats* stats = nullptr);

// Builds the file and writes it to `path` through the DOS services.
int dbwWriteFile(const DbwDatabase& db, const char* path, DbwError& err,
                 DbwStats* stats = nullptr);
