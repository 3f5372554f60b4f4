// PSF console fonts (platform/psf.h).
#include "platform/psf.h"

#include <zlib.h>

#include <algorithm>

#include "text/cp437.h"

namespace {

// Little-endian read, low byte first. There is no bounds check, so the caller must make sure that
// at + 3 lies inside b.
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Has512 = 0x01;
constexpr uint8_t kPsf1HasTable = 0x02;
constexpr uint8_t kPsf1HasSeq = 0x04;
// As le32 reads it, so the file starts with the bytes 72h B5h 4Ah 86h.
constexpr uint32_t kPsf2Magic = 0x864AB572;
constexpr uint32_t kPsf2HasTable = 0x01;
// Glyph sizes beyond these are no console font.
constexpr uint32_t kMaxGlyphs = 65536;
constexpr uint32_t kMaxSide = 64;

// One UTF-8 character from b at pos (pos advances); U+FFFD for a bad one.
char32_t utf8Next(std::span<const uint8_t> b, size_t& pos) {
  const uint8_t c = b[pos++];
  // The lead byte gives the number of continuation bytes. pos must be inside b on entry, since the
  // first byte is read unchecked.
  int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  char32_t cp = more == 3 ? c & 0x07 : more == 2 ? c & 0x0F : more == 1 ? c & 0x1F : c;
  if (c >= 0x80 && more == 0) return 0xFFFD;
  for (; more > 0; --more) {
    // The offending byte is not consumed. A character cut short by the FFh that ends a glyph's
    // list still leaves that FFh for parsePsf2 to see.
    if (pos >= b.size() || (b[pos] & 0xC0) != 0x80) return 0xFFFD;
    // Six bits per continuation byte: E2h 94h 80h goes 02h, 94h, 2500h.
    cp = cp << 6 | (b[pos++] & 0x3F);
  }
  return cp;
}

int parsePsf1(std::span<const uint8_t> b, PsfFont& out) {
  const uint8_t mode = b[2];
  const int height = b[3];
  const int count = (mode & kPsf1Has512) ? 512 : 256;
  if (height == 0) return 1;
  // Width is fixed at 8, so a glyph takes height bytes: 256 glyphs of height 16 need 4096 bytes,
  // and a file of at least 4100.
  const size_t glyphBytes = static_cast<size_t>(count) * height;
  if (b.size() < 4 + glyphBytes) return 1;
  // out is replaced only after the size checks, so a rejected font leaves the caller's old one
  // intact.
  out = PsfFont{};
  out.width = 8;
  out.height = height;
  out.count = count;
  out.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<long>(glyphBytes));
  if (!(mode & (kPsf1HasTable | kPsf1HasSeq))) return 0;
  // The table: for each glyph, 16-bit characters up to FFFFh; a FFFEh
  // starts sequences, which are skipped.
  out.unicode.assign(static_cast<size_t>(count), {});
  size_t pos = 4 + glyphBytes;
  // A table that ends early is accepted, and the glyphs it does not reach keep empty lists.
  for (int g = 0; g < count && pos + 1 < b.size(); ++g) {
    bool inSeq = false;
    while (pos + 1 < b.size()) {
      const uint16_t u = static_cast<uint16_t>(b[pos] | b[pos + 1] << 8);
      pos += 2;
      if (u == 0xFFFF) break;
      if (u == 0xFFFE) inSeq = true;
      else if (!inSeq) out.unicode[static_cast<size_t>(g)].push_back(u);
    }
  }
  return 0;
}

int parsePsf2(std::span<const uint8_t> b, PsfFont& out) {
  if (b.size() < 32) return 1;
  const uint32_t headerSize = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
                 charSize = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
  // The side limits also keep the arithmetic below from overflowing. Rows are padded to whole
  // bytes: a 12 x 24 glyph has charSize 24 * 2 = 48.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || count == 0 ||
      count > kMaxGlyphs || charSize != height * ((width + 7) / 8))
    return 1;
  const size_t glyphBytes = static_cast<size_t>(count) * charSize;
  // headerSize is compared with the file size before the subtraction, which would otherwise wrap
  // around. Glyphs start at headerSize, not at 32, so longer headers work.
  if (headerSize < 32 || headerSize > b.size() || b.size() - headerSize < glyphBytes) return 1;
  out = PsfFont{};
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.count = static_cast<int>(count);
  out.glyphs.assign(b.begin() + headerSize, b.begin() + headerSize + static_cast<long>(glyphBytes));
  if (!(flags & kPsf2HasTable)) return 0;
  // The table: for each glyph, UTF-8 characters up to FFh; FEh starts
  // sequences, which are skipped.
  out.unicode.assign(count, {});
  size_t pos = headerSize + glyphBytes;
  for (uint32_t g = 0; g < count && pos < b.size(); ++g) {
    bool inSeq = false;
    while (pos < b.size()) {
      const uint8_t c = b[pos];
      // FFh and FEh must be caught before utf8Next, which would take either for the lead of a
      // four-byte character.
      if (c == 0xFF) {
        ++pos;
        break;
      }
      if (c == 0xFE) {
        ++pos;
        inSeq = true;
        continue;
      }
      // Decoded even inside a sequence, because this is what moves pos on.
      const char32_t cp = utf8Next(b, pos);
      if (!inSeq) out.unicode[g].push_back(cp);
    }
  }
  return 0;
}

}  // namespace

int psfParse(std::span<const uint8_t> bytes, PsfFont& out) {
  if (bytes.size() >= 4 && bytes[0] == kPsf1Magic[0] && bytes[1] == kPsf1Magic[1])
    return parsePsf1(bytes, out);
  if (bytes.size() >= 32 && le32(bytes, 0) == kPsf2Magic) return parsePsf2(bytes, out);
  return 1;
}

int psfLoadFile(const std::string& path, PsfFont& out) {
  // gzread reads plain files as they are, so both forms go through it.
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return 1;
  std::vector<uint8_t> bytes;
  constexpr size_t kLimit = 8u << 20;  // far more than any console font
  uint8_t buf[16384];
  int n = 0;
  // The limit counts uncompressed bytes, so a small gzip file cannot grow without bound in memory.
  // A negative n is a read error.
  while ((n = gzread(f, buf, sizeof buf)) > 0 && bytes.size() < kLimit)
    bytes.insert(bytes.end(), buf, buf + n);
  const bool failed = n < 0 || bytes.size() >= kLimit;
  gzclose(f);
  if (failed) return 1;
  return psfParse(bytes, out);
}

std::vector<int> psfCp437Glyphs(const PsfFont& font, std::span<uint8_t> glyphs) {
  std::vector<int> missing;
  const size_t h = static_cast<size_t>(font.height);
  const size_t rowBytes = static_cast<size_t>((font.width + 7) / 8);
  if (glyphs.size() < 256 * h) return missing;
  // Takes the first byte of each row, so a wider font is cut to its leftmost 8 pixels. At 12 x 16,
  // row 3 of glyph 65 is read from (65 * 16 + 3) * 2 = 2086 and written to 1043.
  auto copyGlyph = [&](int from, int to) {
    for (size_t r = 0; r < h; ++r)
      glyphs[static_cast<size_t>(to) * h + r] = font.glyphs[(static_cast<size_t>(from) * h + r) * rowBytes];
  };
  for (int b = 0; b < 256; ++b) {
    int found = -1;
    if (font.unicode.empty()) {
      if (b < font.count) found = b;
    } else {
      const char32_t want = cp437Unicode[static_cast<size_t>(b)];
      // The lowest-numbered glyph that lists the character wins.
      for (int g = 0; g < font.count && found < 0; ++g) {
        const auto& list = font.unicode[static_cast<size_t>(g)];
        if (std::find(list.begin(), list.end(), want) != list.end()) found = g;
      }
    }
    if (found >= 0)
      copyGlyph(found, b);
    else
      missing.push_back(b);
  }
  return missing;
}
