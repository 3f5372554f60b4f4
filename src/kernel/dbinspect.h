// Raw tables of the open database and of the current page, as the kernel
// holds them after checking them, for tools that show a database whole (the
// decompiler). The spans point into the kernel heap and stay valid until
// the next page load or dbOpen/dbClose.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/kernel.h"

struct DbRawTables {
  bool compressed = false;  // page records are Huffman-coded
  std::uint16_t sizeA = 0, sizeB = 0;
  std::uint16_t dictCount = 0;             // words in the dictionary
  std::span<const std::uint8_t> settings;  // the settings block: key=value strings, then ""
  std::uint16_t settingsCount = 0;
  std::span<const std::uint8_t> topicMap;  // topicCount entries: topic word, page word
  std::uint16_t topicCount = 0;
};

struct DbPageRawTables {
  std::span<const std::uint8_t> highlights;  // highlightCount entries of dbfmt::highlightEntrySize
  std::uint16_t highlightCount = 0;
  std::span<const std::uint8_t> values;      // the value list: key=value strings, then ""
  std::uint16_t valueCount = 0;
};

// dbNotOpen when no database is open.
int dbGetTables(const Kernel& k, DbRawTables* out);

// dbNotOpen when no page is current.
int dbGetPageTables(const Kernel& k, DbPageRawTables* out);

// Line n of the current page as stored: its coded bytes up to the end of the
// page's text (the line's NUL comes first). dbNotOpen or dbNotFound.
int dbGetCodedLine(Kernel& k, int n, std::span<const std::uint8_t>* out);
