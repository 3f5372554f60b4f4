// Malformed files, made by changing bytes of the writer's output: every
// count, offset and length that does not fit what it points into is an
// error code at open or at load, never a crash.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/db.h"
#include "kernel_testutil.h"

namespace {

using namespace ktest;

// Damages well-formed databases and checks the result codes of the open and of the page loads
// after it. base() describes a two-page database, the test has it written to bytes, the function
// of a table entry patches it, and the result is opened and loaded. The helpers walk the chunks to
// find the place to patch, so the entries hold no absolute file offsets. Numbers are stored low
// byte first, and these accessors use at(), which throws on an offset outside the file.
unsigned get16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
void put16(Bytes& b, std::size_t at, unsigned v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// Offset of the header chunk tagged F + letter.
std::size_t headerChunk(const Bytes& f, char letter) {
  // The first chunk follows 6 bytes of file head. A chunk is a two-byte tag, a length word and
  // that many bytes, so the next one starts 4 + length further on. FZ ends the walk: a letter the
  // header lacks records a test failure and returns 0.
  for (std::size_t at = 6;; at += 4 + get16(f, at + 2)) {
    if (f.at(at + 1) == letter) return at;
    if (f.at(at + 1) == 'Z') {
      ADD_FAILURE() << "no F" << letter;
      return 0;
    }
  }
}

// Offset of page n's record (from the page table).
std::size_t pageAt(const Bytes& f, int n) {
  const std::size_t fd = headerChunk(f, 'D');
  // The table follows the chunk's tag, length and count, 6 bytes in all, with 4 bytes per page.
  // For n = 1 the words at fd + 10 and fd + 12 are read, so the cases that write at offset 10 of
  // FD move page 1.
  return get16(f, fd + 6 + 4 * n) | (get16(f, fd + 8 + 4 * n) << 16);
}

// Offset of the chunk P + letter in page n's (uncompressed) record.
std::size_t pageChunk(const Bytes& f, int n, char letter) {
  // The record opens with the bare two-byte tag PA, which has no length word, so the walk starts 2
  // bytes in. In a compressed record these bytes are coded, and the walk would find no tags.
  for (std::size_t at = pageAt(f, n) + 2;; at += 4 + get16(f, at + 2)) {
    if (f.at(at + 1) == letter) return at;
    if (f.at(at + 1) == 'Z') {
      ADD_FAILURE() << "no P" << letter;
      return 0;
    }
  }
}

// Page 0 has a title, a link, a highlight, a value and a picture, so that the chunk of each exists
// to be damaged; page 1 has text alone. With compress set the header also has the FC chunk that
// the tree cases patch.
DbwDatabase base(bool compress) {
  DbwDatabase db;
  db.name = "Base";
  db.settings = {{"Colors", "1f"}};
  db.topics = {{-8, 0}};
  db.options.words = {"alpha"};
  db.options.compress = compress;
  DbwPage home;
  home.title = "Home";
  home.lines = {"alpha beta", "gamma"};
  home.links = {{0, 0, 5, 1, 0}};
  home.highlights = {{1, 0, 5, 1}};
  home.values = {{"Fill", "x"}};
  home.pictures = {Bytes(18, 1)};
  DbwPage second;
  second.lines = {"second"};
  db.pages = {home, second};
  return db;
}

class DbMalformed : public KernelTest {};

TEST_F(DbMalformed, Table) {
  using Mutate = std::function<void(Bytes&)>;
  struct Case {
    const char* what;
    bool compressed;
    Mutate mutate;
    // dbNoMemory here does not speak of a small heap: it is what dbOpen returns when its probe
    // refuses the file. dbBadHeader means that the probe passed and a later check failed.
    int open;  // dbOpen's code
    int page = 0;      // the page loaded when the open succeeds
    int load = dbOk;   // dbLoadPage's code
    // A record ends where the next page's entry begins. In "record of 0 bytes" entry 1 is set to
    // entry 0: page 0 has no bytes, while page 1 starts at page 0's record and loads. In "stored
    // record of 1 byte" page 1 starts in the middle of a record, so its code is left open with -1.
    int other = dbOk;  // loading the other page afterwards
  };
  const Case cases[] = {
      // The header.
      {"unchanged", false, [](Bytes&) {}, dbOk, 0, dbOk},
      {"unchanged, compressed", true, [](Bytes&) {}, dbOk, 1, dbOk},
      {"FD count differs from FI", false, [](Bytes& f) { put16(f, headerChunk(f, 'I') + 4, 3); }, dbBadHeader},
      {"FD count larger than its chunk", false,
       [](Bytes& f) {
         // Both counts are raised together: with FD alone changed, the mismatch with FI would give
         // the same code and the size check would go untested.
         put16(f, headerChunk(f, 'D') + 4, 5);
         put16(f, headerChunk(f, 'I') + 4, 5);
       },
       dbBadHeader},
      {"page table not ascending", false,
       [](Bytes& f) {
         // Exchanges entries 0 and 1, each 4 bytes; the first is saved because the copy overwrites
         // it. Only a falling order is refused: two equal entries open, as "record of 0 bytes"
         // shows.
         const std::size_t fd = headerChunk(f, 'D');
         const Bytes first(f.begin() + static_cast<long>(fd + 6), f.begin() + static_cast<long>(fd + 10));
         std::copy(f.begin() + static_cast<long>(fd + 10), f.begin() + static_cast<long>(fd + 14),
                   f.begin() + static_cast<long>(fd + 6));
         std::copy(first.begin(), first.end(), f.begin() + static_cast<long>(fd + 10));
       },
       dbBadHeader},
      {"page entry past the file", false,
       [](Bytes& f) { put32(f, headerChunk(f, 'D') + 10, static_cast<std::uint32_t>(f.size() + 10)); },
       dbBadHeader},
      {"page entry far past the file", false,
       [](Bytes& f) { put32(f, headerChunk(f, 'D') + 10, 0xFFFFFFF0u); }, dbBadHeader},
      {"FR count larger than its chunk", false, [](Bytes& f) { put16(f, headerChunk(f, 'R') + 4, 2); },
       dbBadHeader},
      {"FS count above its strings", false, [](Bytes& f) { put16(f, headerChunk(f, 'S') + 4, 2); },
       dbBadHeader},
      {"FS not closed", false,
       [](Bytes& f) {
         const std::size_t fs = headerChunk(f, 'S');
         // The body starts 4 bytes after the tag, so its last byte, the zero that closes the
         // string list, is at fs + 4 + length - 1.
         f[fs + 4 + get16(f, fs + 2) - 1] = 'x';
       },
       dbBadHeader},
      {"FS count 0, not closed", false,
       [](Bytes& f) {
         const std::size_t fs = headerChunk(f, 'S');
         // With a count of 0 the strings are not looked at, so the same damage no longer matters.
         put16(f, fs + 4, 0);
         f[fs + 4 + get16(f, fs + 2) - 1] = 'x';
       },
       dbOk, 0, dbOk},
      {"FW word without NUL", false,
       [](Bytes& f) {
         const std::size_t fw = headerChunk(f, 'W');
         f[fw + 4 + get16(f, fw + 2) - 1] = 'x';
       },
       dbBadHeader},
      {"FW count above its words", false, [](Bytes& f) { put16(f, headerChunk(f, 'W') + 4, 2); }, dbBadHeader},
      {"FW length below 2", false, [](Bytes& f) { put16(f, headerChunk(f, 'W') + 2, 1); }, dbNoMemory},
      {"FI length 10", false, [](Bytes& f) { put16(f, headerChunk(f, 'I') + 2, 10); }, dbNoMemory},
      {"FV not 00", false, [](Bytes& f) { f[headerChunk(f, 'V') + 5] = '1'; }, dbNoMemory},
      {"letter E", false, [](Bytes& f) { f[headerChunk(f, 'R') + 1] = 'E'; }, dbNoMemory},
      {"chunk length past the file", false, [](Bytes& f) { put16(f, headerChunk(f, 'N') + 2, 0xFFF0); },
       dbNoMemory},
      {"header cut before FZ", false, [](Bytes& f) { f.resize(headerChunk(f, 'N') + 3); }, dbNoMemory},
      {"tree child outside the tree", true,
       [](Bytes& f) { put16(f, headerChunk(f, 'C') + 6, 0x4000); }, dbBadHeader},
      {"tree child on its own node", true, [](Bytes& f) { put16(f, headerChunk(f, 'C') + 6, 0); },
       dbBadHeader},
      {"tree child half a node ahead", true, [](Bytes& f) { put16(f, headerChunk(f, 'C') + 6, 6); },
       dbBadHeader},
      {"tree length not whole nodes", true,
       [](Bytes& f) {
         const std::size_t fc = headerChunk(f, 'C');
         const unsigned len = get16(f, fc + 2);
         // Length and bytes grow together by 2, so the next chunk is still found and only the rule
         // of whole 4-byte nodes is broken. The page table is not adjusted to the shift, which has
         // no effect because the open is refused.
         put16(f, fc + 2, len + 2);
         f.insert(f.begin() + static_cast<long>(fc + 4 + len), {0x41, 0x80});
       },
       dbBadHeader},
      // Plain page records.
      {"PX chunk", false, [](Bytes& f) { f[pageChunk(f, 1, 'T') + 1] = 'X'; }, dbOk, 1, dbFileError},
      {"record without PA", false, [](Bytes& f) { f[pageAt(f, 1) + 1] = 'B'; }, dbOk, 1, dbFileError},
      {"chunk tag not P", false, [](Bytes& f) { f[pageChunk(f, 1, 'I')] = 'Q'; }, dbOk, 1, dbFileError},
      {"PL count larger than its chunk", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'L') + 4, 2); }, dbOk,
       0, dbFileError},
      {"PH count larger than its chunk", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'H') + 4, 2); }, dbOk,
       0, dbFileError},
      {"PS count above its strings", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'S') + 4, 2); }, dbOk, 0,
       dbFileError},
      {"PS not closed", false,
       [](Bytes& f) {
         const std::size_t ps = pageChunk(f, 0, 'S');
         f[ps + 4 + get16(f, ps + 2) - 1] = 'y';
         // Both last bytes are replaced, so that no zero is left at the end of the chunk to stop a
         // string.
         f[ps + 4 + get16(f, ps + 2) - 2] = 'y';
       },
       dbOk, 0, dbFileError},
      {"PI line count above PT", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'I') + 8, 3); }, dbOk, 0,
       dbFileError},
      {"PT last line without NUL", false,
       [](Bytes& f) {
         const std::size_t pt = pageChunk(f, 1, 'T');
         f[pt + 4 + get16(f, pt + 2) - 1] = 'z';
       },
       dbOk, 1, dbFileError},
      {"PN without NUL", false,
       [](Bytes& f) {
         const std::size_t pn = pageChunk(f, 0, 'N');
         f[pn + 4 + get16(f, pn + 2) - 1] = 'z';
       },
       dbOk, 0, dbFileError},
      {"PI shorter than five words", false, [](Bytes& f) { put16(f, pageChunk(f, 1, 'I') + 2, 8); }, dbOk, 1,
       dbFileError},
      {"chunk length past the record", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'G') + 2, 0x7000); },
       dbOk, 0, dbFileError},
      {"picture shorter than its header", false, [](Bytes& f) { put16(f, pageChunk(f, 0, 'G') + 2, 15); },
       dbOk, 0, dbFileError},
      {"record cut by the end of the file", false, [](Bytes& f) { f.pop_back(); }, dbOk, 1, dbFileError},
      {"record of 0 bytes", false,
       [](Bytes& f) { put32(f, headerChunk(f, 'D') + 10, static_cast<std::uint32_t>(pageAt(f, 0))); }, dbOk,
       0, dbFileError},
      {"compressed flag without a tree", false, [](Bytes& f) { f[headerChunk(f, 'I') + 14] |= 0x08; }, dbOk,
       0, dbFileError, dbFileError},
      // Compressed page records.
      {"decoded length 0", true, [](Bytes& f) { put16(f, pageAt(f, 1), 0); }, dbOk, 1, dbFileError},
      {"decoded length beyond the bit stream", true, [](Bytes& f) { put16(f, pageAt(f, 1), 40000); }, dbOk, 1,
       dbFileError},
      {"stored record of 1 byte", true,
       [](Bytes& f) { put32(f, headerChunk(f, 'D') + 10, static_cast<std::uint32_t>(pageAt(f, 0) + 1)); }, dbOk,
       0, dbFileError, -1},
      {"decoded record not a page", true, [](Bytes& f) { put16(f, pageAt(f, 1), 1); }, dbOk, 1, dbFileError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each entry, so no damage carries over to the next.
    Bytes bytes = build(base(c.compressed));
    ASSERT_FALSE(bytes.empty());
    c.mutate(bytes);
    ASSERT_EQ(openBytes(bytes), c.open);
    if (c.open != dbOk) continue;
    EXPECT_EQ(dbLoadPage(k, c.page), c.load);
    PageInfo info;
    // A failed load leaves no page current, so the query reports dbNotOpen although the database
    // itself is still open.
    EXPECT_EQ(dbGetPageInfo(k, &info), c.load == dbOk ? dbOk : dbNotOpen);
    // The other page still loads after a failure (-1: whatever it gives).
    const int rc = dbLoadPage(k, 1 - c.page);
    if (c.other >= 0) {
      EXPECT_EQ(rc, c.other);
    }
  }
}

}  // namespace
