// What a Kernel holds: heap, reader, open database and current page, in one
// record so that dbReset can start it afresh. Private to the kernel.
#pragma once

#include <cstdint>

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbdecode.h"
#include "kernel/internal/reader.h"
#include "kernel/kernel.h"
#include "kernel/kheap.h"

// The open database (the fields of the 15-word header record, plus the sizes
// the kernel keeps to check every access against the bytes it points into).
struct DbHeader {
  std::uint16_t version = 0;
  std::uint16_t pageCount = 0;
  std::uint16_t sizeA = 0;
  std::uint16_t heapNeed = 0;
  std::uint16_t flags = 0;
  std::uint16_t sizeB = 0;
  std::uint16_t pageTable = 0;   // N + 1 longs
  std::uint16_t pageTableCount = 0;  // N of FD
  std::uint16_t dictTable = 0;   // N + 1 words, entry k = offset of word k
  std::uint16_t dictCount = 0;
  std::uint16_t decodeTree = 0;
  std::uint16_t decodeTreeSize = 0;  // bytes
  std::uint16_t topicCount = 0;
  std::uint16_t topicMap = 0;
  std::uint16_t name = 0;
  std::uint16_t settingsCount = 0;
  std::uint16_t settings = 0;
  std::uint16_t settingsSize = 0;
  std::uint16_t path = 0;
};

// The current page. Every location is a heap offset into the page buffer
// (or the built page's own blocks); sizes are kept beside them.
struct PageDesc {
  std::uint16_t mark = 0;  // heap offset of the descriptor block: the page mark
  std::uint16_t w0 = 0;
  std::uint16_t pageNumber = 0;
  std::uint16_t lineCount = 0;
  std::uint16_t title = 0;
  std::uint32_t flags = 0;
  std::uint16_t linkCount = 0;
  std::uint16_t links = 0;
  std::uint16_t highlightCount = 0;
  std::uint16_t highlights = 0;
  std::uint16_t pictureCount = 0;
  std::uint16_t pictures[dbfmt::maxPictures] = {};
  std::uint16_t pictureSizes[dbfmt::maxPictures] = {};  // chunk lengths
  std::uint16_t valueCount = 0;
  std::uint16_t values = 0;
  std::uint16_t valuesSize = 0;
  std::uint16_t textSize = 0;
  std::uint16_t text = 0;
  std::uint16_t lineIndexBuilt = 0;
  std::uint16_t lineIndex = 0;
  std::int16_t cachedLinkIndex = -1;
  LinkRec cachedLink = {};
  std::int16_t seqLine = -1;
  std::uint16_t seqOffset = 0;
};

// The dictionary words of the open database and their lengths, so that a
// line expands without walking the word table (entry 0 and words past the
// dictionary's count are null).
struct WordCache {
  const char* text[dbfmt::maxDictWords + 1] = {};
  std::uint32_t length[dbfmt::maxDictWords + 1] = {};
};

struct KernelState {
  KHeapState heap;
  ReaderState reader;
  int file = -1;          // the open database file, -1 when closed
  bool open = false;      // a database is current
  bool pageLoaded = false;
  bool built = false;     // the current page was made by dbBuildPage
  DbHeader header;
  PageDesc page;
  DecodeTable decode;  // rows for the open database's decode tree
  WordCache words;     // filled when a database opens
};

KernelState& kernelState(Kernel& k);
const KernelState& kernelState(const Kernel& k);

// Little-endian reads from heap memory.
inline std::uint16_t kGet16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t kGet32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// True when a database is open and a page is current.
inline bool kHasPage(const KernelState& k) { return k.open && k.pageLoaded; }
