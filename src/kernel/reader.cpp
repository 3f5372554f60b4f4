// Buffered reader: small header reads come from one 128-byte buffer, larger
// ones go straight to their destination; page records come through the
// read-ahead window.
#include "kernel/internal/reader.h"

#include <algorithm>
#include <cstring>

#include "dos/dos.h"

namespace {

int seekTo(int handle, std::uint32_t offset) {
  if (offset > 0x7FFFFFFFu) return -1;
  return dosSeekStart(handle, static_cast<std::uint16_t>(offset & 0xFFFF),
                      static_cast<std::uint16_t>(offset >> 16));
}

// Fills the buffer from the file's current position (which is r.pos).
bool fill(ReaderState& r, int handle) {
  std::size_t got = 0;
  if (dosRead(handle, r.buffer, rdBufferSize, &got) != 0 || got == 0) {
    r.bufpos = -1;
    return false;
  }
  r.buflen = static_cast<int>(got);
  r.bufpos = 0;
  return true;
}

}  // namespace

int rdOpen(ReaderState& r, const char* path) {
  r.windowLen = 0;
  r.bufpos = -1;
  r.buflen = 0;
  r.pos = 0;
  const int mode = dosVersion() >= 0x0300 ? 0x40 : 0;
  return dosOpen(path, mode);
}

int rdClose(ReaderState& r, int handle) {
  r.windowLen = 0;
  r.bufpos = -1;
  r.buflen = 0;
  r.pos = 0;
  return dosClose(handle) == 0 ? 0 : -1;
}

int rdSeek(ReaderState& r, int handle, std::uint32_t offset) {
  r.pos = offset;
  r.bufpos = -1;
  r.buflen = 0;
  return seekTo(handle, offset) == 0 ? 0 : -1;
}

std::uint32_t rdTell(const ReaderState& r) {
  return r.bufpos < 0 ? r.pos : r.pos + static_cast<std::uint32_t>(r.bufpos);
}

int rdRead(ReaderState& r, int handle, std::uint16_t n, void* dest) {
  auto* out = static_cast<std::uint8_t*>(dest);
  if (n > rdBufferSize) {
    const std::uint32_t logical = rdTell(r);
    r.bufpos = -1;
    r.buflen = 0;
    if (seekTo(handle, logical) != 0) return -1;
    r.pos = logical;
    std::size_t got = 0;
    const int rc = dosRead(handle, out, n, &got);
    r.pos = logical + static_cast<std::uint32_t>(got);
    if (rc != 0 || got != n) return -1;
    return n;
  }
  if (r.bufpos < 0 && !fill(r, handle)) return -1;
  const int left = r.buflen - r.bufpos;
  if (left < n) {
    // A short buffer is the end of the file: the bytes asked for are not there.
    if (r.buflen < rdBufferSize) return -1;
    std::memcpy(out, r.buffer + r.bufpos, static_cast<std::size_t>(left));
    r.pos += static_cast<std::uint32_t>(r.buflen);
    if (!fill(r, handle)) return -1;
    const int rest = n - left;
    if (r.buflen < rest) return -1;
    std::memcpy(out + left, r.buffer, static_cast<std::size_t>(rest));
    r.bufpos = rest;
  } else {
    std::memcpy(out, r.buffer + r.bufpos, n);
    r.bufpos += n;
  }
  return n;
}

int rdReadAt(ReaderState& r, int handle, std::uint32_t offset, void* dest, std::size_t n,
             std::size_t* got) {
  *got = 0;
  if (n == 0) return -1;
  // From the window when it holds the bytes, or all the file has of them.
  if (r.windowLen != 0 && offset >= r.windowPos && offset - r.windowPos < r.windowLen) {
    const std::size_t at = offset - r.windowPos;
    const std::size_t have = r.windowLen - at;
    if (have >= n || r.windowAtEnd) {
      const std::size_t take = std::min(have, n);
      std::memcpy(dest, r.window.data() + at, take);
      *got = take;
      return 0;
    }
  }
  // Positioned anew: the header buffer is empty and the file stands after
  // the bytes read.
  if (rdSeek(r, handle, offset) != 0) return -1;
  std::size_t read = 0, delivered = 0;
  int rc = 0;
  if (n > rdWindowSize) {
    r.windowLen = 0;
    rc = dosRead(handle, dest, n, &read);
    delivered = read;
  } else {
    r.window.resize(rdWindowSize);
    rc = dosRead(handle, r.window.data(), rdWindowSize, &read);
    r.windowPos = offset;
    r.windowLen = rc == 0 ? read : 0;
    r.windowAtEnd = read < rdWindowSize;
    delivered = std::min(r.windowLen, n);
    std::memcpy(dest, r.window.data(), delivered);
  }
  r.pos = offset + static_cast<std::uint32_t>(read);
  *got = delivered;
  return rc == 0 && delivered > 0 ? 0 : -1;
}

int rdSkip(ReaderState& r, int handle, std::uint16_t n) {
  if (n == 0) return 0;
  if (r.bufpos < 0) {
    r.pos += n;
    return seekTo(handle, r.pos) == 0 ? n : -1;
  }
  if (n > r.buflen - r.bufpos) {
    r.pos += static_cast<std::uint32_t>(r.bufpos) + n;
    r.bufpos = -1;
    r.buflen = 0;
    return seekTo(handle, r.pos) == 0 ? n : -1;
  }
  r.bufpos += n;
  return n;
}

std::uint32_t rdFileSize(int handle) { return dosFileSize(handle); }
