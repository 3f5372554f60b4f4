// Links of the current page: records, texts, the ten movement rules and the
// search by name.
#include <cstdlib>
#include <cstring>

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/dbtext.h"
#include "kernel/kheap.h"
#include "kernel/kstate.h"

namespace {

const std::uint8_t* entry(int n) {
  return kheapPtr(kernel().page.links) + static_cast<std::size_t>(n) * dbfmt::linkEntrySize;
}
int lineOf(int n) { return kGet16(entry(n) + 2) >> 3; }
int columnOf(int n) { return entry(n)[0]; }

// The text of link n (whole, up to the expanded line's end).
std::size_t linkText(int n, char* out, std::size_t room) {
  const std::uint8_t* e = entry(n);
  char line[dbLineMax];
  std::size_t chars = 0;
  dbExpandPageLine(kGet16(e + 2) >> 3, line, dbLineMax, &chars);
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
bool beginsWith(int i, char letter) {
  char text[dbLineMax];
  const std::size_t len = linkText(i, text, sizeof text);
  const auto want = static_cast<unsigned char>(letter | 0x20);
  std::size_t at = 0;
  if (isAlnum(static_cast<unsigned char>(letter)))
    while (at < len && !isAlnum(static_cast<unsigned char>(text[at]))) ++at;
  return at < len && static_cast<unsigned char>(text[at] | 0x20) == want;
}

// The first link from i on, stepping by `step` (+1 down, -1 up), that is not
// on `line`; outside 0..count-1 when there is none.
int pastLine(int i, int step, int line, int count) {
  while (i >= 0 && i < count && lineOf(i) == line) i += step;
  return i;
}

// The next link in the direction of `step`, past the links of `from`'s line,
// that starts in `from`'s column.
int columnMove(int from, int step, int count) {
  const int column = columnOf(from);
  for (int i = pastLine(from + step, step, lineOf(from), count); i >= 0 && i < count; i += step)
    if (columnOf(i) == column) return i;
  return -1;
}

// On the nearest other line in the direction of `step`, the link whose
// column is closest to `from`'s (the first met wins a tie).
int nearestMove(int from, int step, int count) {
  const int column = columnOf(from);
  int i = pastLine(from + step, step, lineOf(from), count);
  if (i < 0 || i >= count) return -1;
  const int target = lineOf(i);
  int best = 1000, found = -1;
  for (; i >= 0 && i < count && lineOf(i) == target; i += step) {
    const int d = std::abs(columnOf(i) - column);
    if (d < best) best = d, found = i;
  }
  return found;
}

int moveTo(int from, int type, char letter) {
  const int count = kernel().page.linkCount;
  switch (type) {
    case dbMoveNext:
      return from + 1 < count ? from + 1 : -1;
    case dbMovePrev:
      return from - 1 >= 0 ? from - 1 : -1;
    case dbMoveNextLetter:
      for (int i = from + 1; i < count; ++i)
        if (beginsWith(i, letter)) return i;
      return -1;
    case dbMovePrevLetter:
      for (int i = from - 1; i >= 0; --i)
        if (beginsWith(i, letter)) return i;
      return -1;
    case dbMoveColumnUp:
      return columnMove(from, -1, count);
    case dbMoveColumnDown:
      return columnMove(from, +1, count);
    case dbMoveNearestDown:
      return nearestMove(from, +1, count);
    case dbMoveNearestUp:
      return nearestMove(from, -1, count);
    case dbMoveLeft:
      return from > 0 && lineOf(from - 1) == lineOf(from) ? from - 1 : -1;
    case dbMoveRight:
      return from + 1 < count && lineOf(from + 1) == lineOf(from) ? from + 1 : -1;
    default:
      return -1;
  }
}

}  // namespace

int dbGetLink(int n, LinkRec* out) {
  if (!kHasPage()) return dbNotOpen;
  PageDesc& p = kernel().page;
  if (n < 0 || n >= p.linkCount) return dbNotFound;
  if (p.cachedLinkIndex != n) {
    const std::uint8_t* e = entry(n);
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

int dbGetLinkText(int n, char* out, std::size_t room) {
  if (out && room > 0) out[0] = 0;
  if (!kHasPage()) return dbNotOpen;
  if (n < 0 || n >= kernel().page.linkCount) return dbNotFound;
  if (room > 0) linkText(n, out, room);
  return dbOk;
}

int dbMoveLink(int* n, int type, char letter) {
  if (!kHasPage()) return dbNotOpen;
  const int count = kernel().page.linkCount;
  const int from = *n;
  const bool fromStart = from == -1 && (type == dbMoveNext || type == dbMoveNextLetter);
  if (count == 0 || from >= count || from < -1 || type < dbMoveNext || type > dbMoveRight ||
      (from == -1 && !fromStart)) {
    *n = -1;
    return dbNotFound;
  }
  const int to = moveTo(from, type, letter);
  *n = to;
  return to < 0 ? dbNotFound : dbOk;
}

int dbFindLinkByName(const char* name, int* n) {
  if (!kHasPage()) return dbNotOpen;
  const int count = kernel().page.linkCount;
  const std::size_t want = std::strlen(name);
  for (int i = 0; i < count; ++i) {
    char text[dbLineMax];
    const std::size_t len = linkText(i, text, sizeof text);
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
