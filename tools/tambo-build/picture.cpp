/*
 * Converts pictures between PNG files, an in-memory grid of colour indexes (1 or 4 planes) and
 * packed records of a 16-byte header plus run-length coded bit planes. On the way in, pngRead
 * reduces a file to palette indexes and pictureEncode packs those into a record. On the way out,
 * pictureDecode unpacks a record and pngEncode codes the indexes as an indexed PNG in memory,
 * which pngWrite stores. Functions that can fail return false and put the reason in the caller's
 * error string. The rows of a record form one byte stream, so they must be decoded in order from
 * the top.
 */
#include "picture.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <set>

#include "outfile.h"

namespace tb {

// The position in this table is the pixel value, with bit p coming from plane p: value 1 (plane 0
// alone) is 0x0000AA, and bit 3 selects the brighter half. Reordering the entries would change the
// colours of existing records.
const std::uint32_t kPalette16[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

struct FileCloser {
  // unique_ptr skips its deleter for a null pointer, so a failed fopen never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The weights add up to 1000, so the result runs from 0 to 255000 and integers suffice;
// twoColourMap scales its threshold of 128 to match.
int luminance(std::uint32_t rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  return 299 * r + 587 * g + 114 * b;
}

// Picks the smallest squared RGB distance; on a tie the lower index stays. For 0x808080, entry 7
// (0xAAAAAA) is at 3 * 42 * 42 = 5292 and entry 8 (0x555555) at 3 * 43 * 43 = 5547, so the result
// is 7.
int nearest16(std::uint32_t rgb) {
  int best = 0;
  long bestDist = -1;
  for (int i = 0; i < 16; ++i) {
    long dr = static_cast<long>((rgb >> 16) & 0xFF) - static_cast<long>((kPalette16[i] >> 16) & 0xFF);
    long dg = static_cast<long>((rgb >> 8) & 0xFF) - static_cast<long>((kPalette16[i] >> 8) & 0xFF);
    long db = static_cast<long>(rgb & 0xFF) - static_cast<long>(kPalette16[i] & 0xFF);
    long d = dr * dr + dg * dg + db * db;
    if (bestDist < 0 || d < bestDist) { bestDist = d; best = i; }
  }
  return best;
}

// Maps at most two colours onto one plane: the lighter one is 1; a single
// colour is 1 when it is light.
std::vector<std::uint8_t> twoColourMap(const std::vector<std::uint32_t>& colours) {
  std::vector<std::uint8_t> bit(colours.size(), 0);
  if (colours.size() == 1) {
    bit[0] = luminance(colours[0]) >= 128 * 1000 ? 1 : 0;
  } else if (colours.size() == 2) {
    int l0 = luminance(colours[0]), l1 = luminance(colours[1]);
    // Equally light colours still need different bits, or the two would merge into one; the second
    // gets the 1.
    if (l0 == l1) { bit[1] = 1; }
    else if (l0 > l1) bit[0] = 1;
    else bit[1] = 1;
  }
  return bit;
}

// libpng reports through these: an error ends the read through its jump
// buffer, warnings are not printed (the reason given to the caller is ours).
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Returning lets libpng carry on with the read or write, unlike pngError, which must not return.
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

// Palette files keep their pixel indexes or have them mapped through the palette; other files are
// judged by the colours they actually use. On failure after the size check, out may already be
// partly filled.
bool pngRead(const std::string& path, Pixels& out, std::string& error) {
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) { error = "cannot open picture file '" + path + "'"; return false; }
  unsigned char sig[8];
  if (std::fread(sig, 1, 8, f.get()) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    error = "'" + path + "' is not a PNG file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) { error = "out of memory reading '" + path + "'"; return false; }
  png_infop info = png_create_info_struct(png);
  if (!info) { png_destroy_read_struct(&png, nullptr, nullptr); error = "out of memory"; return false; }
  // Everything libpng may long-jump over lives outside this frame.
  std::vector<std::uint8_t> data;
  std::vector<png_bytep> rows;
  // setjmp returns 0 when first called; a later libpng error comes back here with a non-zero
  // value, so the structs are freed in this one place.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "'" + path + "' is a damaged PNG file";
    return false;
  }
  png_init_io(png, f.get());
  // The signature check has already consumed these 8 bytes, and libpng must not expect them again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  int colourType = png_get_color_type(png, info);
  // Checked before the buffers are allocated, so their size is bounded by the picture limits and
  // not by what the file claims.
  if (w == 0 || h == 0 || w > kPictureMaxWidth || h > kPictureMaxHeight) {
    png_destroy_read_struct(&png, &info, nullptr);
    error = "picture '" + path + "' is " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels; at most 640 x 480 can be shown";
    return false;
  }
  std::vector<std::uint32_t> palette;
  bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_colorp plte = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &plte, &n);
    for (int i = 0; i < n; ++i)
      palette.push_back((std::uint32_t{plte[i].red} << 16) | (plte[i].green << 8) | plte[i].blue);
    // Transparency in a palette image is ignored: indexes are what count.
    png_set_packing(png);
  } else {
    // Together these bring every non-palette format to four bytes per pixel, R, G, B and alpha.
    // Files without transparency get alpha 0xFF, so the compositing below can always read p[3].
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  // Must follow the transformations above: it applies them to info, and the row size read next
  // depends on that.
  png_read_update_info(png, info);
  std::size_t rowBytes = png_get_rowbytes(png, info);
  data.resize(rowBytes * h);
  rows.resize(h);
  // The rows point into data, which must not be resized until the image has been read.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = data.data() + y * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.index.assign(static_cast<std::size_t>(w) * h, 0);
  if (indexed) {
    // A palette that is a prefix of kPalette16 keeps its indexes as they are; anything else goes
    // through nearest16.
    bool standard = palette.size() > 2 && palette.size() <= 16;
    for (std::size_t i = 0; standard && i < palette.size(); ++i)
      standard = palette[i] == kPalette16[i];
    std::vector<std::uint8_t> map(256, 0);
    // The number of palette entries decides here, not the colours in use: a 16-entry palette gives
    // four planes even if the picture shows just two of them.
    if (palette.size() <= 2) {
      out.planes = 1;
      auto bits = twoColourMap(palette);
      for (std::size_t i = 0; i < bits.size(); ++i) map[i] = bits[i];
    } else {
      out.planes = 4;
      for (std::size_t i = 0; i < palette.size(); ++i)
        map[i] = static_cast<std::uint8_t>(standard ? i : nearest16(palette[i]));
    }
    for (std::size_t y = 0; y < h; ++y)
      for (std::size_t x = 0; x < w; ++x) {
        std::uint8_t v = data[y * rowBytes + x];
        // Packed pixels can hold values beyond a short palette, for example 3 in a 2-bit image
        // with three entries.
        if (v >= palette.size()) {
          error = "picture '" + path + "' uses a colour index outside its palette";
          return false;
        }
        out.index[y * w + x] = map[v];
      }
    return true;
  }
  // True colour or grey: composite over black, then count colours.
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w) * h);
  std::set<std::uint32_t> distinct;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = &data[y * rowBytes + x * 4];
      unsigned a = p[3];
      // Each channel is scaled by alpha with the fraction dropped: 200 at alpha 128 becomes 25600
      // / 255 = 100.
      std::uint32_t c = ((p[0] * a / 255) << 16) | ((p[1] * a / 255) << 8) | (p[2] * a / 255);
      rgb[y * w + x] = c;
      // A third colour already settles the choice of four planes, so the set stops growing there.
      if (distinct.size() <= 2) distinct.insert(c);
    }
  if (distinct.size() <= 2) {
    out.planes = 1;
    // The set yields its colours in ascending order. With a single colour every pixel equals
    // colours[0], so bits[1] is not touched.
    std::vector<std::uint32_t> colours(distinct.begin(), distinct.end());
    auto bits = twoColourMap(colours);
    for (std::size_t i = 0; i < rgb.size(); ++i)
      out.index[i] = bits[rgb[i] == colours[0] ? 0 : 1];
  } else {
    out.planes = 4;
    for (std::size_t i = 0; i < rgb.size(); ++i)
      out.index[i] = static_cast<std::uint8_t>(nearest16(rgb[i]));
  }
  return true;
}

namespace {

// libpng's writer appends to a string.
void pngAppend(png_structp png, png_bytep data, png_size_t size) {
  // The io pointer is the output string that pngEncode hands to png_set_write_fn.
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), size);
}
void pngNoFlush(png_structp) {}

}  // namespace

// Writes 1 bit per pixel for one plane and 4 bits otherwise. It relies on pic.index holding width
// * height entries; out is emptied again if libpng reports an error.
bool pngEncode(const Pixels& pic, std::string& out, std::string& error) {
  out.clear();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
  if (!png) { error = "out of memory"; return false; }
  png_infop info = png_create_info_struct(png);
  if (!info) { png_destroy_write_struct(&png, nullptr); error = "out of memory"; return false; }
  int depth = pic.planes == 1 ? 1 : 4;
  // Rounded up to whole bytes: 10 pixels take 2 bytes at 1 bit and 5 bytes at 4 bits.
  std::size_t rowBytes = (static_cast<std::size_t>(pic.width) * depth + 7) / 8;
  std::vector<std::uint8_t> row(rowBytes);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    out.clear();
    error = "cannot code the picture as PNG";
    return false;
  }
  png_set_write_fn(png, &out, pngAppend, pngNoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(pic.width), static_cast<png_uint_32>(pic.height),
               depth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_color plte[16];
  int n = pic.planes == 1 ? 2 : 16;
  for (int i = 0; i < n; ++i) {
    // One-plane pictures come out as black and white, whatever two colours they were read from.
    std::uint32_t c = pic.planes == 1 ? (i ? 0xFFFFFF : 0) : kPalette16[i];
    plte[i].red = (c >> 16) & 0xFF;
    plte[i].green = (c >> 8) & 0xFF;
    plte[i].blue = c & 0xFF;
  }
  png_set_PLTE(png, info, plte, n);
  png_write_info(png, info);
  for (int y = 0; y < pic.height; ++y) {
    // The pixels are ORed in, so bits of the previous row would show through without this.
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < pic.width; ++x) {
      // The mask keeps a stray high value from spilling into neighbouring pixels. The leftmost
      // pixel takes the highest bits: at depth 1, x = 10 is bit 5 of byte 1; at depth 4, an even x
      // is the high half of its byte.
      unsigned v = pic.index[static_cast<std::size_t>(y) * pic.width + x] & (depth == 1 ? 1 : 15);
      if (depth == 1) row[x / 8] |= static_cast<std::uint8_t>(v << (7 - x % 8));
      else row[x / 2] |= static_cast<std::uint8_t>(v << (x % 2 ? 0 : 4));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The whole PNG is coded in memory first, so a coding error leaves the file untouched.
bool pngWrite(const std::string& path, const Pixels& pic, std::string& error) {
  std::string png;
  if (!pngEncode(pic, png, error)) return false;
  if (!outWriteFile(path, png, error)) {
    error = "cannot write picture file '" + path + "': " + error;
    return false;
  }
  return true;
}

// A run is 0xC0 plus its length, then the value; the length has six bits, hence at most 63. A
// single byte below 0xC0 stands for itself, while one from 0xC0 up needs a run of 1 to avoid being
// taken for a length. Five zeros become C5 00, a lone C1 becomes C1 C1, and 100 bytes of FF become
// FF FF E5 FF.
void rleEncodeRow(const std::uint8_t* row, std::size_t size, std::vector<std::uint8_t>& out) {
  std::size_t i = 0;
  while (i < size) {
    std::uint8_t b = row[i];
    std::size_t n = 1;
    while (i + n < size && n < 63 && row[i + n] == b) ++n;
    if (n > 1 || b >= 0xC0) {
      out.push_back(static_cast<std::uint8_t>(0xC0 | n));
      out.push_back(b);
    } else {
      out.push_back(b);
    }
    i += n;
  }
}

// Always fills the whole row: a run reaching past its end is cut off, and missing data reads as 0.
// pos is left after the last byte used, where the next row starts.
void rleDecodeRow(const std::uint8_t* data, std::size_t dataSize, std::size_t& pos,
                  std::uint8_t* row, std::size_t size) {
  std::size_t n = 0;
  while (n < size && pos < dataSize) {
    std::uint8_t b = data[pos++];
    if (b >= 0xC0) {
      std::size_t count = b & 0x3F;
      std::uint8_t v = pos < dataSize ? data[pos] : 0;
      if (pos < dataSize) ++pos;
      for (std::size_t k = 0; k < count && n < size; ++k) row[n++] = v;
    } else {
      row[n++] = b;
    }
  }
  while (n < size) row[n++] = 0;
}

namespace {
void putWord(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
}  // namespace

// The header is the two code bytes and seven words, low byte first, which makes the 16 bytes
// pictureDecode skips. Its word order must match the word() numbers there.
bool pictureEncode(const Pixels& pic, const Placement& where, std::vector<std::uint8_t>& out,
                   std::string& error) {
  if (pic.width <= 0 || pic.height <= 0 || pic.width > kPictureMaxWidth ||
      pic.height > kPictureMaxHeight || (pic.planes != 1 && pic.planes != 4)) {
    error = "a picture must be 1 to 640 pixels wide and 1 to 480 high";
    return false;
  }
  // Bytes per row of a single plane: a width of 10 gives 2.
  int bpp = (pic.width + 7) / 8;
  out.clear();
  out.push_back(static_cast<std::uint8_t>(where.code[0]));
  out.push_back(static_cast<std::uint8_t>(where.code[1]));
  putWord(out, static_cast<unsigned>(where.row));
  putWord(out, static_cast<unsigned>(where.column));
  putWord(out, static_cast<unsigned>(pic.width));
  putWord(out, static_cast<unsigned>(pic.height));
  putWord(out, static_cast<unsigned>(pic.planes));
  putWord(out, static_cast<unsigned>(bpp));
  putWord(out, 0);
  // One row holds all its planes one after another and is coded as a unit, so a run may cross from
  // one plane into the next. The decoder has to use the same length, bpp * planes.
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bpp) * pic.planes);
  for (int y = 0; y < pic.height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    // Spreads each index over the planes: value 5 at x = 9 sets mask 0x40 in byte 1 of planes 0
    // and 2.
    for (int p = 0; p < pic.planes; ++p)
      for (int x = 0; x < pic.width; ++x)
        if ((pic.index[static_cast<std::size_t>(y) * pic.width + x] >> p) & 1)
          row[static_cast<std::size_t>(p) * bpp + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    rleEncodeRow(row.data(), row.size(), out);
  }
  return true;
}

// Accepts larger pictures than pictureEncode produces, and rows wider than the pixels need. Data
// that ends early is no error; the rest of the picture becomes 0. where is filled before the
// checks, so it changes even when the size is refused.
bool pictureDecode(const std::vector<std::uint8_t>& record, Pixels& out, Placement& where,
                   std::string& error) {
  if (record.size() < 16) { error = "picture record shorter than its header"; return false; }
  // Words are counted from the start of the record, so word 0 is the code and the size begins at
  // word 3.
  auto word = [&](int i) { return static_cast<unsigned>(record[2 * i] | (record[2 * i + 1] << 8)); };
  where.code[0] = static_cast<char>(record[0]);
  where.code[1] = static_cast<char>(record[1]);
  where.row = static_cast<int>(word(1));
  where.column = static_cast<int>(word(2));
  int width = static_cast<int>(word(3)), height = static_cast<int>(word(4));
  int planes = static_cast<int>(word(5)), bpp = static_cast<int>(word(6));
  if (planes != 1 && planes != 4) { error = "picture with " + std::to_string(planes) + " planes"; return false; }
  // The last test guarantees that x / 8 stays inside its own plane for every pixel.
  if (width <= 0 || height <= 0 || width > 8 * 4096 || height > 4096 || bpp * 8 < width) {
    error = "picture of " + std::to_string(width) + " x " + std::to_string(height) +
            " pixels with " + std::to_string(bpp) + " bytes per row cannot be decoded";
    return false;
  }
  out.width = width;
  out.height = height;
  out.planes = planes;
  out.index.assign(static_cast<std::size_t>(width) * height, 0);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(bpp) * planes);
  std::size_t pos = 16;
  for (int y = 0; y < height; ++y) {
    rleDecodeRow(record.data(), record.size(), pos, row.data(), row.size());
    for (int p = 0; p < planes; ++p)
      for (int x = 0; x < width; ++x)
        if (row[static_cast<std::size_t>(p) * bpp + x / 8] & (0x80 >> (x % 8)))
          out.index[static_cast<std::size_t>(y) * width + x] |= static_cast<std::uint8_t>(1 << p);
  }
  return true;
}

bool pictureToPng(const PictureInfo& pic, std::string& png, Pixels& out, Placement& where,
                  std::string& error) {
  std::vector<std::uint8_t> record;
  // Turns the header words back into low-byte-first order, so that pictureDecode sees the same
  // layout pictureEncode writes.
  for (std::uint16_t h : pic.header) {
    record.push_back(static_cast<std::uint8_t>(h & 0xFF));
    record.push_back(static_cast<std::uint8_t>(h >> 8));
  }
  record.insert(record.end(), pic.data, pic.data + pic.dataSize);
  return pictureDecode(record, out, where, error) && pngEncode(out, png, error);
}

// out and where keep the decoded picture even if writing the file fails.
bool pictureWritePng(const PictureInfo& pic, const std::string& path, Pixels& out,
                     Placement& where, std::string& error) {
  std::string png;
  return pictureToPng(pic, png, out, where, error) && pngWrite(path, out, error);
}

}  // namespace tb
