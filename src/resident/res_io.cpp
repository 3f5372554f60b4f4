// Reading and writing whole messages.
#include "resident/res_io.h"

#include <algorithm>
#include <chrono>

#include "dos/dos_socket.h"

namespace {

// Taken from the steady clock, so a change of the system's date or time cannot lengthen or cut
// short a running deadline.
long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Fills buffer[done..) up to its size; false on close, error or time out.
bool fill(int fd, std::vector<std::byte>& buffer, std::size_t want, long long endMs,
          int fds[kDosPassFds]) {
  std::size_t done = buffer.size();
  buffer.resize(want);
  while (done < want) {
    // A negative endMs means no limit, handed on as -1. Otherwise the time left is worked out anew
    // for each receive, so a peer sending byte by byte cannot stretch the total.
    int timeout = -1;
    if (endMs >= 0) {
      const long long left = endMs - nowMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(left);
    }
    int got[kDosPassFds];
    const long n = dosReceive(fd, std::span<std::byte>(buffer).subspan(done, want - done), timeout, got);
    // Kept in the order they came; any beyond the room are closed.
    for (int g : got) {
      if (g < 0) continue;
      int* room = std::find(fds, fds + kDosPassFds, -1);
      if (room != fds + kDosPassFds)
        *room = g;
      else
        dosCloseFd(g);
    }
    // Tested only after the loop above, so descriptors received with a failing call still reach
    // fds and the caller can close them.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool resReadMessage(int fd, int timeoutMs, std::uint16_t* op, std::vector<std::byte>* payload,
                    int fds[kDosPassFds], bool* badHeader) {
  std::fill(fds, fds + kDosPassFds, -1);
  if (badHeader) *badHeader = false;
  // One deadline covers header and payload: with 500 ms allowed and 200 spent on the header, 300
  // are left for the payload.
  const long long endMs = timeoutMs < 0 ? -1 : nowMs() + timeoutMs;
  std::vector<std::byte> header;
  if (!fill(fd, header, resHeaderSize, endMs, fds)) return false;
  std::uint32_t length = 0;
  if (!resDecodeHeader(header, op, &length)) {
    if (badHeader) *badHeader = true;
    return false;
  }
  payload->clear();
  return fill(fd, *payload, length, endMs, fds);
}

ResTake resTakeSome(int fd, ResPartial& p, std::uint16_t* op, std::vector<std::byte>* payload,
                    int fds[kDosPassFds]) {
  std::fill(fds, fds + kDosPassFds, -1);
  for (bool first = true;; first = false) {
    std::size_t want = resHeaderSize;
    std::uint32_t length = 0;
    if (p.bytes.size() >= resHeaderSize) {
      if (!resDecodeHeader(std::span<const std::byte>(p.bytes).first(resHeaderSize), op, &length))
        return ResTake::BadHeader;
      want = resHeaderSize + length;
    }
    // Tested before receiving, so a message without payload (12 bytes, length 0) is complete as
    // soon as its header is. No more than want is asked for, so the bytes of a following message
    // stay in the socket.
    if (p.bytes.size() >= resHeaderSize && p.bytes.size() == want) {
      payload->assign(p.bytes.begin() + resHeaderSize, p.bytes.end());
      std::copy(p.fds, p.fds + kDosPassFds, fds);
      // The descriptors now belong to the caller; left here as well, they would be closed a second
      // time by resPartialClear.
      std::fill(p.fds, p.fds + kDosPassFds, -1);
      p.bytes.clear();
      return ResTake::Whole;
    }
    const std::size_t done = p.bytes.size();
    p.bytes.resize(want);
    int got[kDosPassFds];
    const long n = dosReceive(fd, std::span<std::byte>(p.bytes).subspan(done), 0, got);
    for (int g : got) {
      if (g < 0) continue;
      int* room = std::find(p.fds, p.fds + kDosPassFds, -1);
      if (room != p.fds + kDosPassFds)
        *room = g;
      else
        dosCloseFd(g);
    }
    // The size of bytes is the only record of progress, so the unfilled tail is cut off: after 5
    // of 12 header bytes it is 5, and the next call asks for the other 7.
    p.bytes.resize(done + static_cast<std::size_t>(n > 0 ? n : 0));
    // Readable but nothing to read at the first try: closed or failed.
    // Later, nothing more has come yet.
    if (n == 0 || (n < 0 && first)) return ResTake::Gone;
    if (n < 0) return ResTake::More;
  }
}

void resPartialClear(ResPartial& p) {
  resCloseFds(p.fds);
  p.bytes.clear();
}

bool resWriteMessage(int fd, const std::vector<std::byte>& message, std::initializer_list<int> pass) {
  return dosSendAll(fd, message, std::span<const int>(pass.begin(), pass.size())) == 0;
}

void resCloseFds(int fds[kDosPassFds]) {
  for (int i = 0; i < kDosPassFds; ++i) {
    dosCloseFd(fds[i]);
    fds[i] = -1;
  }
}

bool resExchange(int fd, const ResRequest& r, ResAnswer* answer, int timeoutMs, int passFd) {
  if (!resWriteMessage(fd, resEncodeRequest(r), {passFd})) return false;
  std::uint16_t op = 0;
  std::vector<std::byte> payload;
  int fds[kDosPassFds];
  const bool ok = resReadMessage(fd, timeoutMs, &op, &payload, fds);
  // Closed whatever the outcome, since resReadMessage leaves them to its caller even on failure;
  // an answer's descriptors are not used.
  resCloseFds(fds);
  return ok && op == resOpAnswer && resDecodeAnswer(payload, *answer);
}
