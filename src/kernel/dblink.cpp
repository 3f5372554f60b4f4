// Links of the current page: records, texts, the ten movement rules and the
// search by name.
#include <cstdlib>
#include <cstring>

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbtext.h"
#include "kernel/internal/kstate.h"
#include "kernel/kheap.h"

namespace {

const std::uint8_t* entry(const KernelState& k, int n) {
  return kheapPtr(k.heap, k.page.links) + static_cast<std::size_t>(n) * dbfmt::linkEntrySize;
}
int lineOf(const KernelState& k, int n) { return kGet16(entry(k, n) + 2) >> 3; }
int columnOf(const KernelState& k, int n) { return entry(k, n)[0]; }

// The text of link n (whole, up to the expanded line's end).
std::size_t linkText(KernelState& k, int n, char* out, std::size_t room) {
  const std::uint8_t* e = entry(k, n);
  char line[dbLineMax];
  std::size_t chars = 0;
  dbExpandPageLine(k, kGet16(e + 2) >> 3, line, dbLineMax, &chars);
  std::size_t len = 0;
  for (std::size_t c = e[0]; c < static_cast<std::size_t>(e[0]) + e[1] && c < chars; ++c) {
    if (len + 1 >= room) break;
    out[len++] = line[c];
  }
  out[len] = 0;
  return len;
}

bool isAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Link i's text begins with the letter: leading characters that are not
// letters or digits are passed over when the letter itself is one.
bool beginsWith(KernelState& k, int i, char letter) {
  char text[dbLineMax];
  const std::size_t len = linkText(k, i, text, sizeof text);
  const auto want = static_cast<unsigned char>(letter | 0x20);
  std::size_t at = 0;
  if (isAlnum(static_cast<unsigned char>(letter)))
    while (at < len && !isAlnum(static_cast<unsigned char>(text[at]))) ++at;
  return at < len && static_cast<unsigned char>(text[at] | 0x20) == want;
}

// The first link from i on, stepping by `step` (+1 down, -1 up), that is not
// on `line`; outside 0..count-1 when there is none.
int pastLine(const KernelState& k, int i, int step, int line, int count) {
  while (i >= 0 && i < count && lineOf(k, i) == line) i += step;
  return i;
}

// The next link in the direction of `step`, past the links of `from`'s line,
// that starts in `from`'s column.
int columnMove(const KernelState& k, int from, int step, int count) {
  const int column = columnOf(k, from);
  for (int i = pastLine(k, from + step, step, lineOf(k, from), count); i >= 0 && i < count;
       i += step)
    if (columnOf(k, i) == column) return i;
  return -1;
}

// On the nearest other line in the direction of `step`, the link whose
// column is closest to `from`'s (the first met wins a tie).
int nearestMove(const KernelState& k, int from, int step, int count) {
  const int column = columnOf(k, from);
  int i = pastLine(k, from + step, step, lineOf(k, from), count);
  if (i < 0 || i >= count) return -1;
  const int target = lineOf(k, i);
  int best = 1000, found = -1;
  for (; i >= 0 && i < count && lineOf(k, i) == target; i += step) {
    const int d = std::abs(columnOf(k, i) - column);
    if (d < best) best = d, found = i;
  }
  return found;
}

int moveTo(KernelState& k, int from, int type, char letter) {
  const int count = k.page.linkCount;
  switch (type) {
    case dbMoveNext:
      return from + 1 < count ? from + 1 : -1;
    case dbMovePrev:
      return from - 1 >= 0 ? from - 1 : -1;
    case dbMoveNextLetter:
      for (int i = from + 1; i < count; ++i)
        if (beginsWith(k, i, letter)) return i;
      return -1;
    case dbMovePrevLetter:
      for (int i = from - 1; i >= 0; --i)
        if (beginsWith(k, i, letter)) return i;
      return -1;
    case dbMoveColumnUp:
      return columnMove(k, from, -1, count);
    case dbMoveColumnDown:
      return columnMove(k, from, +1, count);
    case dbMoveNearestDown:
      return nearestMove(k, from, +1, count);
    case dbMoveNearestUp:
      return nearestMove(k, from, -1, count);
    case dbMoveLeft:
      return from > 0 && lineOf(k, from - 1) == lineOf(k, from) ? from - 1 : -1;
    case dbMoveRight:
      return from + 1 < count && lineOf(k, from + 1) == lineOf(k, from) ? from + 1 : -1;
    default:
      return -1;
  }
}

}  // namespace

int dbGetLink(Kernel& kernel, int n, LinkRec* out) {
  KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  PageDesc& p = k.page;
  if (n < 0 || n >= p.linkCount) return dbNotFound;
  if (p.cachedLinkIndex != n) {
    const std::uint8_t* e = entry(k, n);
    const std::uint16_t third = kGet16(e + 2);
    p.cachedLink.line = static_cast<std::int16_t>(third >> 3);
    p.cachedLink.column = e[0];
    p.cachedLink.length = e[1];
    p.cachedLink.style = static_cast<std::int16_t>((third & 7) + 1);
    p.cachedLink.target = static_cast<std::int16_t>(kGet16(e + 4));
    p.cachedLinkIndex = static_cast<std::int16_t>(n);
  }
  *out = p.cachedLink;
  return dbOk;
}

int dbGetLinkText(Kernel& kernel, int n, char* out, std::size_t room) {
  KernelState& k = kernelState(kernel);
  if (out && room > 0) out[0] = 0;
  if (!kHasPage(k)) return dbNotOpen;
  if (n < 0 || n >= k.page.linkCount) return dbNotFound;
  if (room > 0) linkText(k, n, out, room);
  return dbOk;
}

int dbMoveLink(Kernel& kernel, int* n, int type, char letter) {
  KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  const int count = k.page.linkCount;
  const int from = *n;
  const bool fromStart = from == -1 && (type == dbMoveNext || type == dbMoveNextLetter);
  if (count == 0 || from >= count || from < -1 || type < dbMoveNext || type > dbMoveRight ||
      (from == -1 && !fromStart)) {
    *n = -1;
    return dbNotFound;
  }
  const int to = moveTo(k, from, type, letter);
  *n = to;
  return to < 0 ? dbNotFound : dbOk;
}

int dbFindLinkByName(Kernel& kernel, const char* name, int* n) {
  KernelState& s = kernelState(kernel);
  if (!kHasPage(s)) return dbNotOpen;
  const int count = s.page.linkCount;
  const std::size_t want = std::strlen(name);
  for (int i = 0; i < count; ++i) {
    char text[dbLineMax];
    const std::size_t len = linkText(s, i, text, sizeof text);
    if (want > len) continue;
    std::size_t k = 0;
    while (k < want && (static_cast<unsigned char>(name[k]) | 0x20) ==
                           (static_cast<unsigned char>(text[k]) | 0x20))
      ++k;
    if (k == want) {
      *n = i;
      return dbOk;
    }
  }
  *n = -1;
  return dbNotFound;
}
