// Buffered file reader of the kernel: one 128-byte read-ahead buffer for
// the header reads of the file it reads, and a larger window for the page
// records. Files are reached through the DOS services. Every operation
// returns -1 on failure. Private to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int rdBufferSize = 128;

inline constexpr std::size_t rdWindowSize = 16384;

struct ReaderState {
  std::uint8_t buffer[rdBufferSize] = {};
  int bufpos = -1;          // -1 empty, else index of the next unread byte
  int buflen = 0;           // bytes the last fill delivered
  std::uint32_t pos = 0;    // empty: position of the next byte; filled: of buffer[0]
  // The read-ahead window of rdReadAt: file bytes windowPos onwards,
  // windowLen of them; atEnd when they reach the end of the file. Emptied
  // when a file is opened or closed.
  std::vector<std::uint8_t> window;
  std::size_t windowLen = 0;
  std::uint32_t windowPos = 0;
  bool windowAtEnd = false;
};

// Opens `path` read-only (deny-none sharing from DOS 3.0 on); a handle or -1.
int rdOpen(ReaderState& r, const char* path);

// Closes the file and empties the buffer. 0 or -1.
int rdClose(ReaderState& r, int handle);

// Positions the reader at `offset` from the start of the file. 0 or -1.
int rdSeek(ReaderState& r, int handle, std::uint32_t offset);

// Reads exactly n bytes into dest: n, or -1 when the file ends first or a
// read fails. Reads above 128 bytes go straight into dest.
int rdRead(ReaderState& r, int handle, std::uint16_t n, void* dest);

// Reads up to n bytes of the file from `offset` into dest, as one seek and
// one read of the file would deliver them (fewer only at the end of the
// file); *got is the count. Page records are read this way: the bytes come
// from a read-ahead window of rdWindowSize bytes, filled from `offset` on
// when it does not hold them, so that pages read one after another cost one
// read of the file per window. 0 when at least one byte came, else -1.
int rdReadAt(ReaderState& r, int handle, std::uint32_t offset, void* dest, std::size_t n,
             std::size_t* got);

// Skips n bytes: n, or -1 when a seek fails. A skip of 0 returns 0.
int rdSkip(ReaderState& r, int handle, std::uint16_t n);

// Logical position of the next byte the reader hands out.
std::uint32_t rdTell(const ReaderState& r);

// Total length of the file; the position is unchanged. 0 on error.
std::uint32_t rdFileSize(int handle);
