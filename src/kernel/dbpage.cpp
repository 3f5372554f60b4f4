// Page records: loading page n (plain or Huffman-coded), walking its
// chunks into the page descriptor, and pages built from memory.
#include <algorithm>
#include <cstring>

#include "dos/dos.h"
#include "kernel/db.h"
#include "kernel/dbcheck.h"
#include "kernel/dbformat.h"
#include "kernel/dbtext.h"
#include "kernel/kheap.h"
#include "kernel/kstate.h"
#include "kernel/reader.h"

namespace {

// Starts a fresh page: back to the page mark, a new descriptor there.
int newDescriptor() {
  KernelState& k = kernel();
  k.pageLoaded = false;
  k.built = false;
  kheapRelease(k.page.mark);
  const std::uint16_t mark = kheapAlloc(dbPageDescBytes);
  k.page = PageDesc{};
  k.page.mark = mark;
  return mark == 0 ? dbNoMemory : dbOk;
}

void finishPage(std::uint16_t pageNumber) {
  PageDesc& p = kernel().page;
  p.pageNumber = pageNumber;
  p.lineIndexBuilt = 0;
  p.cachedLinkIndex = -1;
  p.seqLine = -1;
  p.seqOffset = 0;
}

}  // namespace

std::size_t TreeDecoder::run(const std::uint8_t* in, std::size_t size, std::uint8_t* out,
                             std::uint32_t* produced, std::uint32_t count) {
  std::size_t used = 0;
  std::uint32_t n = *produced;
  while (n < count) {
    if (bits == 0) {
      if (used == size) break;
      cur = in[used++];
      bits = 8;
    }
    --bits;
    const std::uint32_t pos = node + (((cur >> bits) & 1u) << 1);
    const std::uint16_t w = kGet16(tree + pos);
    if (w & dbfmt::treeLeaf) {
      out[n++] = static_cast<std::uint8_t>(w);
      node = 0;
    } else {
      node = pos + w;  // checked at open: a whole node ahead, inside the tree
    }
  }
  *produced = n;
  return used;
}

namespace {

// Decodes the compressed record at `offset` (stored length `stored`) into
// out[0..count): the bytes of one tree walk per output byte, bits most
// significant first.
int decodeRecord(std::uint32_t offset, std::uint32_t stored, std::uint8_t* out,
                 std::uint16_t count) {
  KernelState& k = kernel();
  const DbHeader& hd = k.header;
  if (hd.decodeTree == 0 || hd.decodeTreeSize < 4) return dbFileError;
  const std::uint8_t* tree = kheapPtr(hd.decodeTree);

  // The work buffer: the whole record plus 32 bytes when that fits, else all
  // free heap but 32 bytes (at least 128 free), refilled as often as needed.
  // A free heap between S and S + 32 takes the second form too, so that a
  // page that fits is never refused.
  const std::uint32_t freeBytes = kheapAvail();
  std::uint32_t size = stored + 32;
  std::uint16_t work = 0;
  if (size <= 0xFFFF) work = kheapAlloc(size);
  if (work == 0) {
    if (freeBytes < 128) return dbNoMemory;
    size = freeBytes - 32;
    work = kheapAlloc(size);
    if (work == 0) return dbNoMemory;
  }
  std::uint8_t* buf = kheapPtr(work);
  const int h = k.file;
  std::size_t got = 0;
  // The work buffer is filled straight from the file, past the reader's
  // buffer, which the seek empties.
  if (rdSeek(h, offset) != 0 || dosRead(h, buf, size, &got) != 0 || got < 2) {
    kheapRelease(work);
    return dbFileError;
  }
  // The table decodes four bits at a time; trees too large for it bit by bit.
  DecodeTable& table = k.decode;
  if (!table.ready()) table.use(tree, hd.decodeTreeSize);
  TreeDecoder dec{tree};
  std::uint32_t node = 0;
  std::uint32_t produced = 0;
  std::size_t in = 2;  // behind the decoded length
  for (;;) {
    if (table.ready()) in += table.run(buf + in, got - in, out, &produced, count, &node);
    else in += dec.run(buf + in, got - in, out, &produced, count);
    if (produced == count) break;
    if (dosRead(h, buf, size, &got) != 0 || got == 0) {
      kheapRelease(work);
      return dbFileError;
    }
    in = 0;
  }
  kheapRelease(work);
  return dbOk;
}

// Walks the record's chunks into the descriptor.
int parseRecord(std::uint16_t bufOff, std::uint32_t size) {
  PageDesc& p = kernel().page;
  const std::uint8_t* buf = kheapPtr(bufOff);
  if (size < 2 || buf[0] != dbfmt::pageTag || buf[1] != dbfmt::pageStart) return dbFileError;
  const std::uint16_t mark = p.mark;
  p = PageDesc{};
  p.mark = mark;
  std::uint32_t at = 2;
  bool haveText = false;
  for (;;) {
    if (at + 2 > size || buf[at] != dbfmt::pageTag) return dbFileError;
    const std::uint8_t letter = buf[at + 1];
    if (letter == dbfmt::pageEnd) break;
    if (at + 4 > size) return dbFileError;
    const std::uint32_t len = kGet16(buf + at + 2);
    const std::uint32_t data = at + 4;
    if (data + len > size) return dbFileError;
    const std::uint8_t* d = buf + data;
    const auto loc = static_cast<std::uint16_t>(bufOff + data);
    switch (letter) {
      case dbfmt::pagePicture:
        if (len < 2 * dbfmt::pictureHeaderWords) return dbFileError;
        if (p.pictureCount < dbfmt::maxPictures) {
          p.pictures[p.pictureCount] = loc;
          p.pictureSizes[p.pictureCount] = static_cast<std::uint16_t>(len);
          ++p.pictureCount;
        }
        break;
      case dbfmt::pageHighlights:
      case dbfmt::pageLinks: {
        if (len < 2) return dbFileError;
        const std::uint32_t n = kGet16(d);
        const unsigned entry =
            letter == dbfmt::pageLinks ? dbfmt::linkEntrySize : dbfmt::highlightEntrySize;
        if (n * entry > len - 2) return dbFileError;
        if (letter == dbfmt::pageLinks) {
          p.linkCount = static_cast<std::uint16_t>(n);
          p.links = static_cast<std::uint16_t>(loc + 2);
        } else {
          p.highlightCount = static_cast<std::uint16_t>(n);
          p.highlights = static_cast<std::uint16_t>(loc + 2);
        }
        break;
      }
      case dbfmt::pageInfo:
        if (len < dbfmt::pageInfoSize) return dbFileError;
        p.w0 = kGet16(d);
        p.lineCount = kGet16(d + 4);
        p.flags = kGet16(d + 6) | (static_cast<std::uint32_t>(kGet16(d + 8)) << 16);
        break;
      case dbfmt::pageTitle: {
        if (codedLineSize(d, len) == 0) return dbFileError;
        char title[dbLineMax];
        std::size_t chars = 0;
        expandCoded(d, len, title, dbLineMax, &chars);
        const std::uint16_t off = kheapAlloc(static_cast<std::uint32_t>(chars) + 1);
        if (off == 0) return dbNoMemory;
        std::memcpy(kheapPtr(off), title, chars + 1);
        p.title = off;
        break;
      }
      case dbfmt::pageValues: {
        if (len < 2) return dbFileError;
        const std::uint16_t n = kGet16(d);
        if (n != 0 && dbCountValues(d + 2, len - 2) < n) return dbFileError;
        p.valueCount = n;
        p.values = static_cast<std::uint16_t>(loc + 2);
        p.valuesSize = static_cast<std::uint16_t>(len - 2);
        break;
      }
      case dbfmt::pageText:
        p.text = loc;
        p.textSize = static_cast<std::uint16_t>(len);
        haveText = true;
        break;
      default:
        return dbFileError;
    }
    at = data + len;
  }
  // The text must hold as many whole lines as the page claims.
  if (p.lineCount > 0) {
    if (!haveText) return dbFileError;
    if (countLines(kheapPtr(p.text), p.textSize, p.lineCount) < p.lineCount) return dbFileError;
  }
  return dbOk;
}

}  // namespace

int dbLoadPage(int n) {
  KernelState& k = kernel();
  if (!k.open) return dbNotOpen;
  const DbHeader& hd = k.header;
  if (n < 0 || n >= hd.pageCount) return dbNotFound;
  int rc = newDescriptor();
  if (rc != dbOk) return rc;

  const std::uint8_t* table = kheapPtr(hd.pageTable);
  const std::uint32_t offset = kGet32(table + 4 * n);
  const std::uint32_t next = kGet32(table + 4 * (n + 1));
  const bool compressed = (hd.flags & dbfmt::infoCompressed) != 0;
  std::uint16_t size = 0;
  if (compressed) {
    std::uint8_t w[2];
    if (next - offset < 2) return dbFileError;
    if (rdSeek(k.file, offset) != 0 || rdRead(k.file, 2, w) != 2) return dbFileError;
    size = kGet16(w);
  } else {
    size = static_cast<std::uint16_t>(next - offset);
  }
  if (size == 0) return dbFileError;
  const std::uint16_t buf = kheapAlloc(size);
  if (buf == 0) return dbNoMemory;
  if (compressed) {
    rc = decodeRecord(offset, next - offset, kheapPtr(buf), size);
    if (rc != dbOk) return rc;
  } else {
    if (rdSeek(k.file, offset) != 0 || rdRead(k.file, size, kheapPtr(buf)) != size)
      return dbFileError;
  }
  rc = parseRecord(buf, size);
  if (rc != dbOk) return rc;
  finishPage(static_cast<std::uint16_t>(n));
  k.pageLoaded = true;
  return dbOk;
}

int dbGetPageInfo(PageInfo* out) {
  if (!kHasPage()) return dbNotOpen;
  const PageDesc& p = kernel().page;
  *out = PageInfo{};
  out->w0 = p.w0;
  out->pageNumber = p.pageNumber;
  out->lineCount = p.lineCount;
  static const char empty[1] = {0};
  out->title = p.title ? reinterpret_cast<const char*>(kheapPtr(p.title)) : empty;
  out->flags = p.flags;
  out->valueCount = p.valueCount;
  out->pictureCount = p.pictureCount;
  out->linkCount = p.linkCount;
  return dbOk;
}

int dbGetPicture(int i, PictureInfo* out) {
  if (!kHasPage()) return dbNotOpen;
  const PageDesc& p = kernel().page;
  if (i < 0 || i >= p.pictureCount) return dbNotFound;
  const std::uint8_t* d = kheapPtr(p.pictures[i]);
  *out = PictureInfo{};
  for (unsigned w = 0; w < dbfmt::pictureHeaderWords; ++w) out->header[w] = kGet16(d + 2 * w);
  out->data = d + 2 * dbfmt::pictureHeaderWords;
  out->dataSize = static_cast<std::uint16_t>(p.pictureSizes[i] - 2 * dbfmt::pictureHeaderWords);
  return dbOk;
}

int dbBuildPage(std::uint16_t pageNumber, const char* title, int linkCount, const LinkRec* links,
                int highlightCount, const LinkRec* highlights, int lineCount, const char* text) {
  KernelState& k = kernel();
  if (!k.open) return dbNotOpen;
  if (linkCount < 0 || highlightCount < 0 || lineCount < 0 || lineCount > 0xFFFF ||
      linkCount > 0xFFFF || highlightCount > 0xFFFF)
    return dbNotFound;
  int rc = newDescriptor();
  if (rc != dbOk) return rc;
  PageDesc& p = k.page;

  const char* t = title ? title : "";
  const std::size_t titleLen = std::min<std::size_t>(std::strlen(t), dbLineMax - 1);
  p.title = kheapAlloc(static_cast<std::uint32_t>(titleLen) + 1);
  if (p.title == 0) return dbNoMemory;
  std::memcpy(kheapPtr(p.title), t, titleLen);
  kheapPtr(p.title)[titleLen] = 0;

  std::size_t textSize = 0;
  const auto* src = reinterpret_cast<const std::uint8_t*>(text);
  for (int i = 0; i < lineCount; ++i) textSize += codedLineSize(src + textSize, SIZE_MAX);
  if (textSize > 0xFFFF) return dbNoMemory;

  auto convert = [](const LinkRec& r, std::uint8_t* e, bool withTarget) {
    e[0] = static_cast<std::uint8_t>(r.column);
    e[1] = static_cast<std::uint8_t>(r.length);
    const auto third = static_cast<std::uint16_t>(r.line * 8 + (r.style & 7));
    e[2] = static_cast<std::uint8_t>(third);
    e[3] = static_cast<std::uint8_t>(third >> 8);
    if (withTarget) {
      e[4] = static_cast<std::uint8_t>(r.target);
      e[5] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(r.target) >> 8);
    }
  };
  if (linkCount > 0) {
    p.links = kheapAlloc(static_cast<std::uint32_t>(linkCount) * dbfmt::linkEntrySize);
    if (p.links == 0) return dbNoMemory;
    for (int i = 0; i < linkCount; ++i)
      convert(links[i], kheapPtr(p.links) + i * dbfmt::linkEntrySize, true);
  }
  if (highlightCount > 0) {
    p.highlights = kheapAlloc(static_cast<std::uint32_t>(highlightCount) * dbfmt::highlightEntrySize);
    if (p.highlights == 0) return dbNoMemory;
    for (int i = 0; i < highlightCount; ++i)
      convert(highlights[i], kheapPtr(p.highlights) + i * dbfmt::highlightEntrySize, false);
  }
  p.text = kheapAlloc(static_cast<std::uint32_t>(textSize));
  if (p.text == 0) return dbNoMemory;
  if (textSize > 0) std::memcpy(kheapPtr(p.text), text, textSize);
  p.lineCount = static_cast<std::uint16_t>(lineCount);
  p.textSize = static_cast<std::uint16_t>(textSize);
  p.linkCount = static_cast<std::uint16_t>(linkCount);
  p.highlightCount = static_cast<std::uint16_t>(highlightCount);
  finishPage(pageNumber);
  k.pageLoaded = true;
  k.built = true;
  return dbOk;
}

int dbAppendText(int lineCount, const char* text, std::uint16_t size) {
  KernelState& k = kernel();
  if (!kHasPage() || !k.built) return dbNotOpen;
  PageDesc& p = k.page;
  if (kheapAvail() < size) return dbNoMemory;
  if (lineCount < 0 || p.lineCount + lineCount > 0xFFFF ||
      static_cast<std::uint32_t>(p.textSize) + size > 0xFFFF)
    return dbNoMemory;
  const auto* src = reinterpret_cast<const std::uint8_t*>(text);
  // The bytes must hold the lines they claim, so that walks stay in the text.
  if (countLines(src, size, static_cast<std::uint32_t>(lineCount)) <
      static_cast<std::uint32_t>(lineCount))
    return dbFileError;
  // The text is the last block of a built page: grow it in place.
  kheapRelease(p.text);
  const std::uint16_t grown = kheapAlloc(static_cast<std::uint32_t>(p.textSize) + size);
  if (grown == 0 || grown != p.text) return dbNoMemory;
  if (size > 0) std::memmove(kheapPtr(p.text) + p.textSize, src, size);
  p.lineCount = static_cast<std::uint16_t>(p.lineCount + lineCount);
  p.textSize = static_cast<std::uint16_t>(p.textSize + size);
  p.lineIndexBuilt = 0;
  return dbOk;
}
