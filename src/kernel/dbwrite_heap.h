// Heap need of a database: replays, allocation by allocation, what the
// kernel takes from its heap when it opens the database and loads a page, and
// finds the smallest heap size in which that works for every page.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/db.h"

// The kernel's decode work buffer: the stored record plus this margin when
// it fits, else all free heap but the margin (at least dbwWorkMin free).
inline constexpr std::uint32_t dbwWorkSlack = 32;
inline constexpr std::uint32_t dbwWorkMin = 128;

// One page as the kernel's loader sees it.
struct DbwPageLoad {
  std::uint32_t recordBytes = 0;  // decoded record (the page buffer)
  std::uint32_t storedBytes = 0;  // bytes in the file (compressed: with the length word)
  bool compressed = false;
  std::uint32_t titleBytes = 0;   // heap copy of the expanded title, 0 without a title
  std::uint32_t lineCount = 0;    // the line index takes two bytes a line
};

// `tables`: the sizes that dbOpen allocates for the header's chunks, in file
// order (after the header record and before the path copy). `pathRoom`: the
// path copy. Returns the smallest heap size H (at least `floor`, at most
// 65,535) such that the open and the load of every page succeed in a heap of
// exactly H bytes; 0 when no size up to 65,535 works.
std::uint32_t dbwHeapSize(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                          const std::vector<DbwPageLoad>& pages, std::uint32_t floor);
// The same size without the bound of 65,535: what a database too large for
// any heap would need, so that its maker knows by how much it is too large.
std::uint64_t dbwHeapSizeUnbounded(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                                   const std::vector<DbwPageLoad>& pages, std::uint32_t floor);

// Replays the open and the load of `page` in a heap of `size` bytes; true
// when every allocation succeeds. The search above relies on it; tests use it
// to cross-check.
bool dbwHeapFits(const std::vector<std::uint32_t>& tables, std::uint32_t pathRoom,
                 const DbwPageLoad& page, std::uint32_t size);
