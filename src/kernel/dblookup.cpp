// Topic map, key=value lists and the index lookup.
#include <cstring>

#include "kernel/db.h"
#include "kernel/internal/kstate.h"
#include "kernel/kheap.h"

namespace {

// Finds key in the list of `size` bytes (NUL-terminated key=value strings,
// closed by an empty string); letters compare with bit 5 set on both sides.
int findValue(const std::uint8_t* list, std::size_t size, const char* key, char* out,
              std::size_t room) {
  const auto* k = reinterpret_cast<const std::uint8_t*>(key);
  std::size_t at = 0;
  // The empty string ends the list. The size bound ends the walk too when that string is absent.
  while (at < size && list[at] != 0) {
    const std::uint8_t* s = list + at;
    const std::size_t left = size - at;
    std::size_t i = 0;
    while (k[i] != 0 && i < left && s[i] != 0 && (k[i] | 0x20) == (s[i] | 0x20)) ++i;
    // The key must be used up exactly where the '=' stands: "ab" finds "AB=1" but not "abc=1",
    // where i stops at 2 on the 'c'.
    if (k[i] == 0 && i < left && s[i] == '=') {
      const std::uint8_t* value = s + i + 1;
      const void* nul = std::memchr(value, 0, left - i - 1);
      const std::size_t len =
          nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - value)
              : left - i - 1;
      // room includes the closing NUL, so a value of 5 characters needs 6. Zero is tested first
      // because room - 1 would wrap around.
      if (room == 0 || len > room - 1) return dbNoRoom;
      std::memcpy(out, value, len);
      out[len] = 0;
      return dbOk;
    }
    const void* nul = std::memchr(s, 0, left);
    if (!nul) break;
    at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - list) + 1;
  }
  return dbNotFound;
}

}  // namespace

int dbMapTopic(const Kernel& kernel, int number, int* page) {
  *page = number;
  const KernelState& k = kernelState(kernel);
  if (!k.open) return dbNotOpen;
  // Both sides are compared as signed 16-bit values, so an entry stored as 0xFFFE is found by the
  // number -2.
  const auto topic = static_cast<std::int16_t>(number);
  const std::uint8_t* map = kheapPtr(k.heap, k.header.topicMap);
  for (unsigned i = 0; i < k.header.topicCount; ++i) {
    const std::uint8_t* e = map + 4 * i;
    if (static_cast<std::int16_t>(kGet16(e)) == topic) {
      *page = kGet16(e + 2);
      return dbOk;
    }
  }
  return dbNotFound;
}

int dbGetFileValue(const Kernel& kernel, char* out, const char* key, std::size_t room) {
  const KernelState& k = kernelState(kernel);
  if (!k.open) return dbNotOpen;
  if (k.header.settingsCount == 0 || k.header.settings == 0) return dbNotFound;
  return findValue(kheapPtr(k.heap, k.header.settings), k.header.settingsSize, key, out, room);
}

int dbGetPageValue(const Kernel& kernel, char* out, const char* key, std::size_t room) {
  const KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  const PageDesc& p = k.page;
  if (p.valueCount == 0 || p.values == 0) return dbNotFound;
  return findValue(kheapPtr(k.heap, p.values), p.valuesSize, key, out, room);
}

// Goes through the ordinary page load, so the index page becomes the current page and stays so
// afterwards, even when the name is not found.
int dbIndexLookup(Kernel& k, const char* name, int* target) {
  if (!kernelState(k).open) return dbNotOpen;
  int page = 0;
  // The result can be ignored: without a map entry, page holds dbTopicIndex itself, and dbLoadPage
  // refuses a number outside the page table.
  dbMapTopic(k, dbTopicIndex, &page);
  int rc = dbLoadPage(k, page);
  if (rc != dbOk) return rc;
  int link = -1;
  rc = dbFindLinkByName(k, name, &link);
  if (rc != dbOk) return rc;
  LinkRec rec{};
  rc = dbGetLink(k, link, &rec);
  if (rc != dbOk) return rc;
  *target = rec.target;
  return dbOk;
}
