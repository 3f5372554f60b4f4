// Page records: loading page n (plain or Huffman-coded), walking its
// chunks into the page descriptor, and pages built from memory.
#include <algorithm>
#include <cstring>

#include "kernel/db.h"
#include "kernel/dbformat.h"
#include "kernel/internal/dbcheck.h"
#include "kernel/internal/dbtext.h"
#include "kernel/internal/kstate.h"
#include "kernel/internal/reader.h"
#include "kernel/kheap.h"

namespace {

// Starts a fresh page: back to the page mark, a new descriptor there.
int newDescriptor(KernelState& k) {
  // Cleared before anything can fail. The callers set pageLoaded only as one of their last steps,
  // so a load that stops halfway leaves no page marked as loaded.
  k.pageLoaded = false;
  k.built = false;
  // The heap works as a stack: going back to the mark also frees what was allocated above it, such
  // as the old record buffer and title. This is why the error paths of the callers can return
  // without freeing their blocks.
  kheapRelease(k.heap, k.page.mark);
  const std::uint16_t mark = kheapAlloc(k.heap, dbPageDescBytes);
  k.page = PageDesc{};
  k.page.mark = mark;
  return mark == 0 ? dbNoMemory : dbOk;
}

// Drops what was remembered about the previous page. The cached link index becomes -1, which
// equals no valid link number, so dbGetLink decodes its first link afresh.
void finishPage(KernelState& k, std::uint16_t pageNumber) {
  PageDesc& p = k.page;
  p.pageNumber = pageNumber;
  p.lineIndexBuilt = 0;
  p.cachedLinkIndex = -1;
  p.seqLine = -1;
  p.seqOffset = 0;
}

}  // namespace

// Returns the input bytes used and advances *produced. The position in the tree and the unread
// bits stay in the object between calls, so a code cut off by the end of one buffer goes on with
// the first bit of the next.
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
    // A node is two words, and the bit picks one: at node 8 a 1 bit gives pos 10. If the word
    // there is 6, the next node is at 16; if it is 0x8041, the byte 0x41 goes out and the walk
    // returns to the root.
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
int decodeRecord(KernelState& k, std::uint32_t offset, std::uint32_t stored, std::uint8_t* out,
                 std::uint16_t count) {
  const DbHeader& hd = k.header;
  if (hd.decodeTree == 0 || hd.decodeTreeSize < 4) return dbFileError;
  const std::uint8_t* tree = kheapPtr(k.heap, hd.decodeTree);

  // The work buffer: the whole record plus 32 bytes when that fits, else all
  // free heap but 32 bytes (at least 128 free), refilled as often as needed.
  // A free heap between S and S + 32 takes the second form too, so that a
  // page that fits is never refused.
  const std::uint32_t freeBytes = kheapAvail(k.heap);
  std::uint32_t size = stored + 32;
  std::uint16_t work = 0;
  // A stored length of 65504 or more makes the sum exceed 0xFFFF and goes straight to the second
  // form, with its refills.
  if (size <= 0xFFFF) work = kheapAlloc(k.heap, size);
  if (work == 0) {
    if (freeBytes < 128) return dbNoMemory;
    size = freeBytes - 32;
    work = kheapAlloc(k.heap, size);
    if (work == 0) return dbNoMemory;
  }
  std::uint8_t* buf = kheapPtr(k.heap, work);
  const int h = k.file;
  std::size_t got = 0;
  // The work buffer is filled from the record's offset on, the bytes of the
  // file after it; a refill takes the bytes that follow.
  std::uint32_t next = offset;
  // At least two bytes must arrive, because decoding starts at 2 and got - in is unsigned.
  if (rdReadAt(k.reader, h, next, buf, size, &got) != 0 || got < 2) {
    kheapRelease(k.heap, work);
    return dbFileError;
  }
  // The table decodes several bytes a look-up.
  DecodeTable& table = k.decode;
  // The table is set up at the first compressed page and kept in the kernel state for later ones.
  // If it still is not ready after this, the loop falls back to the bit-by-bit walk.
  if (!table.ready()) table.use(tree, hd.decodeTreeSize);
  TreeDecoder dec{tree};
  // Lives outside the loop so that the table decoder, too, can carry a half-read code over a
  // refill.
  std::uint32_t node = 0;
  std::uint32_t produced = 0;
  // Only the first fill begins with the length word; a refill continues in the middle of the coded
  // data and is read from 0.
  std::size_t in = 2;  // behind the decoded length
  for (;;) {
    if (table.ready()) in += table.run(buf + in, got - in, out, &produced, count, &node);
    else in += dec.run(buf + in, got - in, out, &produced, count);
    // Tested before the refill, since a record at the end of the file may have no bytes after it
    // to read.
    if (produced == count) break;
    next += static_cast<std::uint32_t>(got);
    // No more bytes while output is still owed means the file is cut short; without this test the
    // loop would not end.
    if (rdReadAt(k.reader, h, next, buf, size, &got) != 0 || got == 0) {
      kheapRelease(k.heap, work);
      return dbFileError;
    }
    in = 0;
  }
  // The work buffer lies above the decoded record, so releasing it leaves the record alone and
  // frees the room before the title is allocated.
  kheapRelease(k.heap, work);
  return dbOk;
}

// Walks the record's chunks into the descriptor.
int parseRecord(KernelState& k, std::uint16_t bufOff, std::uint32_t size) {
  // Except for the title, chunks are not copied: the descriptor stores heap offsets into the
  // record buffer, which must therefore stay allocated as long as the page is current.
  PageDesc& p = k.page;
  const std::uint8_t* buf = kheapPtr(k.heap, bufOff);
  if (size < 2 || buf[0] != dbfmt::pageTag || buf[1] != dbfmt::pageStart) return dbFileError;
  // The mark must survive the reset, or the next page could not release this one.
  const std::uint16_t mark = p.mark;
  p = PageDesc{};
  p.mark = mark;
  std::uint32_t at = 2;
  bool haveText = false;
  for (;;) {
    if (at + 2 > size || buf[at] != dbfmt::pageTag) return dbFileError;
    const std::uint8_t letter = buf[at + 1];
    // Must come before the check for four bytes: the end chunk has no length word and may be the
    // last two bytes of the record.
    if (letter == dbfmt::pageEnd) break;
    if (at + 4 > size) return dbFileError;
    const std::uint32_t len = kGet16(buf + at + 2);
    const std::uint32_t data = at + 4;
    // The sum is made in 32 bits and cannot wrap. A chunk at 2 with length 10 has its data at 6
    // and the next chunk at 16.
    if (data + len > size) return dbFileError;
    const std::uint8_t* d = buf + data;
    const auto loc = static_cast<std::uint16_t>(bufOff + data);
    switch (letter) {
      case dbfmt::pagePicture:
        // Guarantees the full 16-byte header, so the subtraction in dbGetPicture cannot go below
        // zero.
        if (len < 2 * dbfmt::pictureHeaderWords) return dbFileError;
        // Pictures beyond the limit are passed over without an error, though their length is still
        // checked.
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
        // The count word takes two bytes of the chunk, so three links need a length of at least 2
        // + 18 = 20.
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
        // Low word first: the words 0x0001 and 0x0002 give 0x00020001.
        p.flags = kGet16(d + 6) | (static_cast<std::uint32_t>(kGet16(d + 8)) << 16);
        break;
      case dbfmt::pageTitle: {
        if (codedLineSize(d, len) == 0) return dbFileError;
        char title[dbLineMax];
        std::size_t chars = 0;
        expandCoded(k, d, len, title, dbLineMax, &chars);
        // The expanded title gets its own block above the record buffer, with one byte more for
        // the NUL, so that dbGetPageInfo can hand it out as a plain string.
        const std::uint16_t off = kheapAlloc(k.heap, static_cast<std::uint32_t>(chars) + 1);
        if (off == 0) return dbNoMemory;
        std::memcpy(kheapPtr(k.heap, off), title, chars + 1);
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
    // Tested after the walk because the info chunk and the text chunk may come in either order.
    if (!haveText) return dbFileError;
    if (countLines(kheapPtr(k.heap, p.text), p.textSize, p.lineCount) < p.lineCount)
      return dbFileError;
  }
  return dbOk;
}

}  // namespace

int dbLoadPage(Kernel& kernel, int n) {
  KernelState& k = kernelState(kernel);
  if (!k.open) return dbNotOpen;
  const DbHeader& hd = k.header;
  // Refused before newDescriptor, so a bad number leaves the current page in place. Any later
  // failure has already given it up.
  if (n < 0 || n >= hd.pageCount) return dbNotFound;
  int rc = newDescriptor(k);
  if (rc != dbOk) return rc;

  const std::uint8_t* table = kheapPtr(k.heap, hd.pageTable);
  const std::uint32_t offset = kGet32(table + 4 * n);
  // A record ends where the next one starts, so the table needs one entry more than there are
  // pages: the last page reads entry pageCount.
  const std::uint32_t next = kGet32(table + 4 * (n + 1));
  const bool compressed = (hd.flags & dbfmt::infoCompressed) != 0;
  std::uint16_t size = 0;
  if (compressed) {
    std::uint8_t w[2];
    std::size_t got = 0;
    if (next - offset < 2) return dbFileError;
    if (rdReadAt(k.reader, k.file, offset, w, 2, &got) != 0 || got != 2) return dbFileError;
    size = kGet16(w);
  } else {
    size = static_cast<std::uint16_t>(next - offset);
  }
  if (size == 0) return dbFileError;
  const std::uint16_t buf = kheapAlloc(k.heap, size);
  if (buf == 0) return dbNoMemory;
  if (compressed) {
    rc = decodeRecord(k, offset, next - offset, kheapPtr(k.heap, buf), size);
    if (rc != dbOk) return rc;
  } else {
    if (rdSeek(k.reader, k.file, offset) != 0 ||
        rdRead(k.reader, k.file, size, kheapPtr(k.heap, buf)) != size)
      return dbFileError;
  }
  rc = parseRecord(k, buf, size);
  if (rc != dbOk) return rc;
  // Has to follow parseRecord, which resets the whole descriptor apart from the mark.
  finishPage(k, static_cast<std::uint16_t>(n));
  k.pageLoaded = true;
  return dbOk;
}

int dbGetPageInfo(const Kernel& kernel, PageInfo* out) {
  const KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  const PageDesc& p = k.page;
  *out = PageInfo{};
  out->w0 = p.w0;
  out->pageNumber = p.pageNumber;
  out->lineCount = p.lineCount;
  static const char empty[1] = {0};
  // The title is never null for a page without one, but otherwise points into the kernel heap, so
  // it must not be kept past the next page load.
  out->title = p.title ? reinterpret_cast<const char*>(kheapPtr(k.heap, p.title)) : empty;
  out->flags = p.flags;
  out->valueCount = p.valueCount;
  out->pictureCount = p.pictureCount;
  out->linkCount = p.linkCount;
  return dbOk;
}

int dbGetPicture(const Kernel& kernel, int i, PictureInfo* out) {
  const KernelState& k = kernelState(kernel);
  if (!kHasPage(k)) return dbNotOpen;
  const PageDesc& p = k.page;
  if (i < 0 || i >= p.pictureCount) return dbNotFound;
  const std::uint8_t* d = kheapPtr(k.heap, p.pictures[i]);
  *out = PictureInfo{};
  for (unsigned w = 0; w < dbfmt::pictureHeaderWords; ++w) out->header[w] = kGet16(d + 2 * w);
  out->data = d + 2 * dbfmt::pictureHeaderWords;
  // The size without the header: a chunk of 116 bytes gives 100 bytes of data.
  out->dataSize = static_cast<std::uint16_t>(p.pictureSizes[i] - 2 * dbfmt::pictureHeaderWords);
  return dbOk;
}

// Builds the same descriptor as a loaded page, but from separate blocks: title, links, highlights,
// then text. The text must stay last, because dbAppendText grows it in place.
int dbBuildPage(Kernel& kernel, std::uint16_t pageNumber, const char* title, int linkCount,
                const LinkRec* links, int highlightCount, const LinkRec* highlights, int lineCount,
                const char* text) {
  KernelState& k = kernelState(kernel);
  if (!k.open) return dbNotOpen;
  if (linkCount < 0 || highlightCount < 0 || lineCount < 0 || lineCount > 0xFFFF ||
      linkCount > 0xFFFF || highlightCount > 0xFFFF)
    return dbNotFound;
  int rc = newDescriptor(k);
  if (rc != dbOk) return rc;
  PageDesc& p = k.page;

  const char* t = title ? title : "";
  const std::size_t titleLen = std::min<std::size_t>(std::strlen(t), dbLineMax - 1);
  p.title = kheapAlloc(k.heap, static_cast<std::uint32_t>(titleLen) + 1);
  if (p.title == 0) return dbNoMemory;
  std::memcpy(kheapPtr(k.heap, p.title), t, titleLen);
  kheapPtr(k.heap, p.title)[titleLen] = 0;

  std::size_t textSize = 0;
  const auto* src = reinterpret_cast<const std::uint8_t*>(text);
  // The text comes without a size, so its length is found by stepping over the lines. The caller
  // must supply lineCount whole coded lines.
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
    p.links = kheapAlloc(k.heap, static_cast<std::uint32_t>(linkCount) * dbfmt::linkEntrySize);
    if (p.links == 0) return dbNoMemory;
    for (int i = 0; i < linkCount; ++i)
      convert(links[i], kheapPtr(k.heap, p.links) + i * dbfmt::linkEntrySize, true);
  }
  if (highlightCount > 0) {
    p.highlights = kheapAlloc(k.heap, static_cast<std::uint32_t>(highlightCount) * dbfmt::highlightEntrySize);
    if (p.highlights == 0) return dbNoMemory;
    for (int i = 0; i < highlightCount; ++i)
      convert(highlights[i], kheapPtr(k.heap, p.highlights) + i * dbfmt::highlightEntrySize, false);
  }
  p.text = kheapAlloc(k.heap, static_cast<std::uint32_t>(textSize));
  if (p.text == 0) return dbNoMemory;
  if (textSize > 0) std::memcpy(kheapPtr(k.heap, p.text), text, textSize);
  p.lineCount = static_cast<std::uint16_t>(lineCount);
  p.textSize = static_cast<std::uint16_t>(textSize);
  p.linkCount = static_cast<std::uint16_t>(linkCount);
  p.highlightCount = static_cast<std::uint16_t>(highlightCount);
  finishPage(k, pageNumber);
  k.pageLoaded = true;
  k.built = true;
  return dbOk;
}

int dbAppendText(Kernel& kernel, int lineCount, const char* text, std::uint16_t size) {
  KernelState& k = kernelState(kernel);
  // A loaded page is refused: its text lies inside the record buffer, where other chunks may
  // follow it.
  if (!kHasPage(k) || !k.built) return dbNotOpen;
  PageDesc& p = k.page;
  // Checked while the text still has its block, so that running out of room here leaves the page
  // unchanged.
  if (kheapAvail(k.heap) < size) return dbNoMemory;
  if (lineCount < 0 || p.lineCount + lineCount > 0xFFFF ||
      static_cast<std::uint32_t>(p.textSize) + size > 0xFFFF)
    return dbNoMemory;
  const auto* src = reinterpret_cast<const std::uint8_t*>(text);
  // The bytes must hold the lines they claim, so that walks stay in the text.
  if (countLines(src, size, static_cast<std::uint32_t>(lineCount)) <
      static_cast<std::uint32_t>(lineCount))
    return dbFileError;
  // The text is the last block of a built page: grow it in place.
  kheapRelease(k.heap, p.text);
  // Releasing and allocating again gives the same offset with the old bytes still in it, so only
  // the new ones are copied. A text of 300 bytes grown by 50 gets a block of 350, filled from 300
  // on.
  const std::uint16_t grown = kheapAlloc(k.heap, static_cast<std::uint32_t>(p.textSize) + size);
  if (grown == 0 || grown != p.text) return dbNoMemory;
  if (size > 0) std::memmove(kheapPtr(k.heap, p.text) + p.textSize, src, size);
  p.lineCount = static_cast<std::uint16_t>(p.lineCount + lineCount);
  p.textSize = static_cast<std::uint16_t>(p.textSize + size);
  // The index was made for the old line count and no longer covers the page. The cached link can
  // stay, since links and earlier lines do not move.
  p.lineIndexBuilt = 0;
  return dbOk;
}
