// Buffered file reader of the kernel: one 128-byte read-ahead buffer for
// the file it reads. Files are reached through the DOS services. Every
// operation returns -1 on failure. Private to the kernel.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr int rdBufferSize = 128;

struct ReaderState {
  std::uint8_t buffer[rdBufferSize] = {};
  int bufpos = -1;          // -1 empty, else index of the next unread byte
  int buflen = 0;           // bytes the last fill delivered
  std::uint32_t pos = 0;    // empty: position of the next byte; filled: of buffer[0]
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

// Reads up to n bytes from the logical position into dest: the buffered
// bytes first, the rest straight from the file. *got is the bytes delivered
// (fewer only at the end of the file). 0 when at least one byte came, else
// -1.
int rdReadSome(ReaderState& r, int handle, void* dest, std::size_t n, std::size_t* got);

// rdSeek to `offset`, then rdReadSome; when the buffer already holds the
// byte at `offset` the file is not positioned again.
int rdReadAt(ReaderState& r, int handle, std::uint32_t offset, void* dest, std::size_t n,
             std::size_t* got);

// Skips n bytes: n, or -1 when a seek fails. A skip of 0 returns 0.
int rdSkip(ReaderState& r, int handle, std::uint16_t n);

// Logical position of the next byte the reader hands out.
std::uint32_t rdTell(const ReaderState& r);

// Total length of the file; the position is unchanged. 0 on error.
std::uint32_t rdFileSize(int handle);
