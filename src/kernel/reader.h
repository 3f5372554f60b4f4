// Buffered file reader of the kernel: one 128-byte read-ahead buffer shared
// by the probe and the open database (they never read at the same time).
// Files are reached through the DOS services. Every operation returns -1 on
// failure.
#pragma once

#include <cstdint>

inline constexpr int rdBufferSize = 128;

// Opens `path` read-only (deny-none sharing from DOS 3.0 on); a handle or -1.
int rdOpen(const char* path);

// Closes the file and empties the buffer. 0 or -1.
int rdClose(int handle);

// Positions the reader at `offset` from the start of the file. 0 or -1.
int rdSeek(int handle, std::uint32_t offset);

// Reads exactly n bytes into dest: n, or -1 when the file ends first or a
// read fails. Reads above 128 bytes go straight into dest.
int rdRead(int handle, std::uint16_t n, void* dest);

// Skips n bytes: n, or -1 when a seek fails. A skip of 0 returns 0.
int rdSkip(int handle, std::uint16_t n);

// Logical position of the next byte the reader hands out.
std::uint32_t rdTell();

// Total length of the file; the position is unchanged. 0 on error.
std::uint32_t rdFileSize(int handle);
