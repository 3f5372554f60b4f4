// Database file: the probe scan, the chunk reading of the header, open and
// close. Every count and offset from the file is checked against the bytes
// it describes before the kernel relies on it.
#include <cstring>

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbcheck.h"
#include "kernel/internal/dbtext.h"
#include "kernel/internal/kstate.h"
#include "kernel/internal/reader.h"
#include "kernel/kheap.h"

namespace {

// False on a short read, with *w left as it was.
bool readWord(ReaderState& r, int h, std::uint16_t* w) {
  std::uint8_t b[2];
  if (rdRead(r, h, 2, b) != 2) return false;
  *w = kGet16(b);
  return true;
}

// Seeks to the start itself, so dbOpen can run the probe scan and then dbReadChunks over one
// handle. On success the reader stands at the first chunk tag; the two bytes after the magic are
// stepped over unchecked.
bool readMagic(ReaderState& r, int h) {
  std::uint8_t m[dbfmt::magicSize];
  if (rdSeek(r, h, 0) != 0 || rdRead(r, h, dbfmt::magicSize, m) != static_cast<int>(dbfmt::magicSize))
    return false;
  if (std::memcmp(m, dbfmt::magic, dbfmt::magicSize) != 0) return false;
  return rdSkip(r, h, 2) == 2;
}

// Reads n bytes into heap block `off` (nothing to read for n = 0).
bool readInto(KernelState& k, int h, std::uint16_t off, std::uint32_t n) {
  if (n == 0) return true;
  // The narrowing loses nothing because the callers' lengths come from 16-bit words. The block at
  // `off` must already have room for n bytes.
  return rdRead(k.reader, h, static_cast<std::uint16_t>(n), kheapPtr(k.heap, off)) ==
         static_cast<int>(n);
}

// A chunk holding a count word and then a block: reads L and the word,
// takes the block of L - 2 bytes from the heap (not yet read).
int beginBlock(KernelState& k, int h, std::uint16_t* word, std::uint16_t* size,
               std::uint16_t* off) {
  std::uint16_t len = 0;
  if (!readWord(k.reader, h, &len) || !readWord(k.reader, h, word)) return dbFileError;
  // L counts the word just read. Without this test L = 1 would wrap to a block of 65,535 bytes.
  if (len < 2) return dbBadHeader;
  *size = static_cast<std::uint16_t>(len - 2);
  *off = kheapAlloc(k.heap, *size);
  return *off == 0 ? dbNoMemory : dbOk;
}

// Copies the FN text of the probe into the caller's 44-byte buffer.
bool probeName(ReaderState& r, int h, std::uint16_t len, char* name) {
  // Bytes taken from the chunk and characters kept are counted apart, since the reader must end on
  // the next tag however short the copy is. With 60 bytes and no NUL, the 44th byte is read and
  // dropped (used = 44, stored = 43) and the last 16 are skipped.
  std::uint16_t used = 0;
  std::size_t stored = 0;
  while (used < len) {
    std::uint8_t c;
    if (rdRead(r, h, 1, &c) != 1) return false;
    ++used;
    if (c == 0) break;
    if (stored < dbNameRoom - 1) name[stored++] = static_cast<char>(c);
    else break;  // the buffer's end
  }
  name[stored] = 0;
  return rdSkip(r, h, static_cast<std::uint16_t>(len - used)) >= 0;
}

}  // namespace

// Walks the chunks up to the end tag without touching the kernel heap and returns the heap need,
// or 0 for a failure. The need is a fixed base plus two words of the info chunk plus a share for
// the dictionary. The name may already be filled in when a later chunk makes the result 0.
std::uint16_t dbProbeScan(ReaderState& r, int h, char* name) {
  if (name) name[0] = 0;
  if (!readMagic(r, h)) return 0;
  // Wider than the result: one info chunk can add 131,070, which 16 bits would wrap before the
  // limit is tested at the end chunk.
  std::uint32_t sum = dbfmt::heapNeedBase;
  for (;;) {
    std::uint8_t tag[2];
    if (rdRead(r, h, 2, tag) != 2 || tag[0] != dbfmt::headerTag) return 0;
    std::uint16_t len = 0;
    switch (tag[1]) {
      case dbfmt::chunkTree:
      case dbfmt::chunkPages:
      case dbfmt::chunkTopics:
      case dbfmt::chunkSettings:
        if (!readWord(r, h, &len) || rdSkip(r, h, len) < 0) return 0;
        break;
      case dbfmt::chunkInfo: {
        std::uint8_t info[dbfmt::infoSize];
        if (!readWord(r, h, &len) || len != dbfmt::infoSize) return 0;
        if (rdRead(r, h, dbfmt::infoSize, info) != dbfmt::infoSize) return 0;
        // The same two words that dbReadChunks keeps as sizeA and sizeB.
        sum += kGet16(info + 2) + kGet16(info + 4);
        break;
      }
      case dbfmt::chunkName:
        if (!readWord(r, h, &len)) return 0;
        if (name) {
          if (!probeName(r, h, len, name)) return 0;
        } else if (rdSkip(r, h, len) < 0) {
          return 0;
        }
        break;
      case dbfmt::chunkVersion: {
        std::uint16_t v = 0;
        if (!readWord(r, h, &len) || !readWord(r, h, &v) || v != dbfmt::version) return 0;
        break;
      }
      case dbfmt::chunkWords: {
        std::uint16_t n = 0;
        if (!readWord(r, h, &len) || !readWord(r, h, &n) || len < 2) return 0;
        sum += (4u * n) & 0xFFFFu;
        if (rdSkip(r, h, static_cast<std::uint16_t>(len - 2)) < 0) return 0;
        break;
      }
      case dbfmt::chunkEnd:
        return sum <= dbfmt::heapNeedMax ? static_cast<std::uint16_t>(sum) : 0;
      default:
        return 0;
    }
  }
}

// Loads the chunks into the heap in file order, so the file's order decides the heap layout.
// Header fields receive heap offsets, and a repeated tag replaces the earlier offset while the
// earlier block stays allocated. Success comes only through the end chunk. On failure the header
// may be half filled and blocks stay taken; dbOpen then closes the file and leaves the database
// not open.
int dbReadChunks(KernelState& k, int h, std::uint32_t fileSize) {
  DbHeader& hd = k.header;
  ReaderState& r = k.reader;
  if (!readMagic(r, h)) return dbFileError;
  for (;;) {
    std::uint8_t tag[2];
    if (rdRead(r, h, 2, tag) != 2) return dbFileError;
    if (tag[0] != dbfmt::headerTag) return dbBadHeader;
    std::uint16_t len = 0, word = 0;
    switch (tag[1]) {
      case dbfmt::chunkTree:
      case dbfmt::chunkTopics:
      case dbfmt::chunkSettings: {
        std::uint16_t size = 0, off = 0;
        if (const int rc = beginBlock(k, h, &word, &size, &off); rc != dbOk) return rc;
        if (!readInto(k, h, off, size)) return dbFileError;
        if (tag[1] == dbfmt::chunkTree) {
          hd.decodeTree = off;
          hd.decodeTreeSize = size;
        } else if (tag[1] == dbfmt::chunkTopics) {
          // A topic entry takes four bytes, so a count of 10 needs a block of at least 40.
          if (4u * word > size) return dbBadHeader;
          hd.topicMap = off;
          hd.topicCount = word;
        } else {
          hd.settings = off;
          hd.settingsSize = size;
          hd.settingsCount = word;
        }
        break;
      }
      case dbfmt::chunkPages: {
        if (!readWord(r, h, &len) || !readWord(r, h, &word)) return dbFileError;
        if (len < 2 || 4u * word > static_cast<std::uint32_t>(len - 2)) return dbBadHeader;
        // Room for the L - 2 table bytes and four more for an end entry. Three pages give L = 14:
        // 12 bytes are read into a block of 16.
        const std::uint16_t off = kheapAlloc(k.heap, static_cast<std::uint32_t>(len) + 2);
        if (off == 0) return dbNoMemory;
        if (!readInto(k, h, off, static_cast<std::uint32_t>(len - 2))) return dbFileError;
        // The file size becomes the entry after the last page, so the last record's length is also
        // the difference of two neighbours. If the chunk holds more than 4 * word bytes, this
        // overwrites the first of the surplus.
        std::uint8_t* end = kheapPtr(k.heap, off) + 4u * word;
        for (int i = 0; i < 4; ++i) end[i] = static_cast<std::uint8_t>(fileSize >> (8 * i));
        hd.pageTable = off;
        hd.pageTableCount = word;
        break;
      }
      case dbfmt::chunkInfo: {
        std::uint8_t info[dbfmt::infoSize];
        if (!readWord(r, h, &len)) return dbFileError;
        if (len != dbfmt::infoSize) return dbBadHeader;
        if (rdRead(r, h, dbfmt::infoSize, info) != dbfmt::infoSize) return dbFileError;
        hd.pageCount = kGet16(info);
        hd.sizeA = kGet16(info + 2);
        hd.sizeB = kGet16(info + 4);
        hd.flags = kGet16(info + 10);
        break;
      }
      case dbfmt::chunkName: {
        if (!readWord(r, h, &len)) return dbFileError;
        const std::uint16_t off = kheapAlloc(k.heap, static_cast<std::uint32_t>(len) + 1);
        if (off == 0) return dbNoMemory;
        if (!readInto(k, h, off, len)) return dbFileError;
        kheapPtr(k.heap, off)[len] = 0;  // the name ends inside its block, whatever the file holds
        hd.name = off;
        break;
      }
      case dbfmt::chunkVersion:
        if (!readWord(r, h, &len) || !readWord(r, h, &word)) return dbFileError;
        if (word != dbfmt::version) return dbBadVersion;
        hd.version = word;
        break;
      case dbfmt::chunkWords: {
        std::uint16_t size = 0, words = 0;
        if (const int rc = beginBlock(k, h, &word, &size, &words); rc != dbOk) return rc;
        // Words are numbered from 1 and entry 0 is kept, hence one entry more than there are
        // words: 3 words take 8 bytes.
        const std::uint16_t table =
            kheapAlloc(k.heap, 2u * (static_cast<std::uint32_t>(word) + 1));
        if (table == 0) return dbNoMemory;
        if (!readInto(k, h, words, size)) return dbFileError;
        if (!dbIndexWords(k.heap, words, size, word, table)) return dbBadHeader;
        hd.dictTable = table;
        hd.dictCount = word;
        break;
      }
      case dbfmt::chunkEnd:
        // The cross-checks wait for the end chunk because the chunks may come in any order: the
        // page count and the page table stand in different ones.
        return dbCheckHeader(k) ? dbOk : dbBadHeader;
      default:
        return dbBadHeader;
    }
  }
}

// Writes the heap offset of word k into entry k, low byte first. With the text "the", "of" at
// offset 101, entry 1 is 101 and entry 2 is 105. An empty word still takes a number. False when
// the block ends before `count` terminated words are found; the table must have room for count + 1
// entries.
bool dbIndexWords(KHeapState& h, std::uint16_t words, std::uint16_t size, std::uint16_t count,
                  std::uint16_t table) {
  const std::uint8_t* base = kheapPtr(h, words);
  std::uint8_t* tab = kheapPtr(h, table);
  tab[0] = tab[1] = 0;
  std::uint32_t at = 0;
  for (std::uint32_t k = 1; k <= count; ++k) {
    if (at >= size) return false;
    const void* nul = std::memchr(base + at, 0, size - at);
    if (!nul) return false;
    const std::uint32_t off = words + at;
    tab[2 * k] = static_cast<std::uint8_t>(off);
    tab[2 * k + 1] = static_cast<std::uint8_t>(off >> 8);
    at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - base) + 1;
  }
  return true;
}

bool dbCheckHeader(const KernelState& k) {
  const DbHeader& hd = k.header;
  // The page table: one entry per page of FI, in ascending order, inside the file.
  if (hd.pageTableCount != hd.pageCount) return false;
  // Offset 0 means the chunk did not occur; the test above then lets through only a page count of
  // 0.
  if (hd.pageTable != 0) {
    const std::uint8_t* t = kheapPtr(k.heap, hd.pageTable);
    // This is the end entry dbReadChunks appended. The loop compares the last page with it through
    // i + 1. Equal neighbours pass, so a record of no bytes is accepted here.
    const std::uint32_t fileSize = kGet32(t + 4u * hd.pageTableCount);
    for (std::uint32_t i = 0; i < hd.pageTableCount; ++i) {
      if (kGet32(t + 4 * i) > kGet32(t + 4 * (i + 1)) || kGet32(t + 4 * i) > fileSize) return false;
    }
  }
  if (hd.decodeTree != 0 && !dbCheckTree(kheapPtr(k.heap, hd.decodeTree), hd.decodeTreeSize))
    return false;
  // A settings block holds at least as many strings as its count, and ends.
  if (hd.settingsCount != 0 &&
      dbCountValues(kheapPtr(k.heap, hd.settings), hd.settingsSize) < hd.settingsCount)
    return false;
  return true;
}

// A node is two words, one for each value of the next bit. A word without the leaf flag is the
// distance from its own position to the child, as treeStep adds it: the word at 2 holding 6 leads
// to the node at 8, which needs a tree of at least 12 bytes. A distance of 0 at position 0 would
// loop forever and is refused.
bool dbCheckTree(const std::uint8_t* tree, std::uint32_t size) {
  // An empty tree passes here; DecodeTable::use turns it down.
  if (size % 4 != 0) return false;
  for (std::uint32_t pos = 0; pos < size; pos += 2) {
    const std::uint16_t w = kGet16(tree + pos);
    if (w & dbfmt::treeLeaf) continue;
    // A child is a whole node, strictly behind the node that names it, so
    // that every walk moves forward and ends inside the tree.
    const std::uint32_t child = pos + w;
    // Rounds down to the start of the node that holds this word: 6 gives 4.
    const std::uint32_t node = pos & ~3u;
    if (child % 4 != 0 || child <= node || child + 4 > size) return false;
  }
  return true;
}

// Counts the strings before the closing empty one, or gives -1 when the block ends without it. The
// bytes "a", NUL, "b", NUL, NUL count 2; without the last NUL the result is -1, which is below any
// count and so fails the test in dbCheckHeader.
long dbCountValues(const std::uint8_t* list, std::uint32_t size) {
  std::uint32_t at = 0;
  long count = 0;
  while (at < size) {
    if (list[at] == 0) return count;  // the empty string that closes the list
    const void* nul = std::memchr(list + at, 0, size - at);
    if (!nul) return -1;
    at = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - list) + 1;
    ++count;
  }
  return -1;
}

// The length is tested first, so memcmp does not read past a short span.
bool dbHasMagic(std::span<const std::uint8_t> head) {
  return head.size() >= dbfmt::magicSize && std::memcmp(head.data(), dbfmt::magic, dbfmt::magicSize) == 0;
}

// When the file cannot be opened, *heapNeed is not written; test the result before using it.
int dbProbe(const char* path, std::uint16_t* heapNeed, char* name) {
  if (name) name[0] = 0;
  // The probe reads with a reader of its own: no open database is disturbed.
  ReaderState r;
  const int h = rdOpen(r, path);
  if (h < 0) return dbFileError;
  const std::uint16_t need = dbProbeScan(r, h, name);
  rdClose(r, h);
  if (heapNeed) *heapNeed = need;
  return need == 0 ? dbFileError : dbOk;
}

// The handle belongs to the caller, so it is not closed here. A failed seek is reported like an
// unusable file, with a need of 0.
int dbProbeOpen(int handle, std::uint16_t* heapNeed, char* name) {
  if (name) name[0] = 0;
  ReaderState r;
  const std::uint16_t need = rdSeek(r, handle, 0) == 0 ? dbProbeScan(r, handle, name) : 0;
  if (heapNeed) *heapNeed = need;
  return need == 0 ? dbFileError : dbOk;
}

namespace {

// For failures once s.file is set, since dbClose is what closes the handle. The earlier returns in
// dbOpen have no file to close.
int failOpen(Kernel& k, int code) {
  dbClose(k);
  return code;
}

}  // namespace

// The old database is closed first, so a failed open leaves none open. Then come the heap, the
// file scan, the chunks, the path copy and the page mark, in the order db.h gives for the
// allocations. s.open is set last, after the steps that can fail.
int dbOpen(Kernel& k, const char* path, std::span<std::uint8_t> heap) {
  KernelState& s = kernelState(k);
  // Heap offsets are 16 bits wide and 0 stands for no block, which leaves offsets 1 to 65,535.
  if (heap.size() > 65535) heap = heap.first(65535);
  dbClose(k);
  // dbClose leaves these two as they were. Stale offsets would make dbCheckHeader take a chunk of
  // the old file for one of the new.
  s.header = DbHeader{};
  s.page = PageDesc{};
  kheapInit(s.heap, heap);
  if (kheapAlloc(s.heap, dbHeaderRecordBytes) == 0) return dbNoMemory;

  const int h = rdOpen(s.reader, path);
  if (h < 0) return dbFileError;
  // Stored at once, because failOpen can close only the handle kept here.
  s.file = h;
  const std::uint16_t need = dbProbeScan(s.reader, h, nullptr);
  if (need == 0) return failOpen(k, dbNoMemory);
  const std::uint32_t fileSize = rdFileSize(h);
  const int rc = dbReadChunks(s, h, fileSize);
  if (rc != dbOk) return failOpen(k, rc);

  s.header.heapNeed = need;
  const std::size_t pathLen = std::strlen(path);
  const std::uint16_t pathCopy = kheapAlloc(s.heap, static_cast<std::uint32_t>(pathLen) + 1);
  if (pathCopy == 0) return failOpen(k, dbNoMemory);
  std::memcpy(kheapPtr(s.heap, pathCopy), path, pathLen + 1);
  s.header.path = pathCopy;

  // Taken last: loading a page releases the heap back to this mark, so whatever must outlast a
  // page has to be allocated before it.
  s.page.mark = kheapAlloc(s.heap, dbPageDescBytes);
  if (s.page.mark == 0) return failOpen(k, dbNoMemory);
  kIndexWords(s);
  s.open = true;
  return dbOk;
}

// A null pointer gives an empty region whatever heapSize says, so the open ends with dbNoMemory.
int dbOpen(Kernel& k, const char* path, std::uint8_t* heap, std::size_t heapSize) {
  return dbOpen(k, path, std::span<std::uint8_t>(heap, heap ? heapSize : 0));
}

// May be called with nothing open, as dbOpen does on a new kernel. The heap bytes and the header
// stay; clearing s.open is what makes dbGetInfo refuse.
int dbClose(Kernel& k) {
  KernelState& s = kernelState(k);
  // The decode table and the word cache hold pointers to data of the database being closed, so
  // both are dropped before the heap is set up again.
  s.decode.reset();
  s.words = WordCache{};
  if (s.file >= 0) rdClose(s.reader, s.file);
  s.file = -1;
  s.open = false;
  s.pageLoaded = false;
  return dbOk;
}

// The two strings point into the kernel heap, so they must not be used once that region is
// reopened or given up.
int dbGetInfo(const Kernel& k, DbInfo* out) {
  const KernelState& s = kernelState(k);
  if (!s.open) return dbNotOpen;
  *out = DbInfo{};
  const DbHeader& hd = s.header;
  out->version = hd.version;
  out->pageCount = hd.pageCount;
  out->heapNeed = hd.heapNeed;
  out->settingsCount = hd.settingsCount;
  // Stands in for a missing name chunk, so the name is not null. It is static because the pointer
  // outlives the call.
  static const char empty[1] = {0};
  out->name = hd.name ? reinterpret_cast<const char*>(kheapPtr(s.heap, hd.name)) : empty;
  out->path = reinterpret_cast<const char*>(kheapPtr(s.heap, hd.path));
  return dbOk;
}

const char* dbReasonText(int code) {
  switch (code) {
    case dbBadHeader: return "Its file header is malformed.";
    case dbNoMemory: return "It needs more memory than the kernel has.";
    case dbFileError: return "It cannot be read, or it is not a hypertext database.";
    case dbNotFound: return "A page it names is not in the file.";
    case dbBadVersion: return "It is of a version this viewer does not read.";
    default: return "The database kernel refused it.";
  }
}
