// Pictures of picture pages: PNG files in, planar run-length records out,
// and back. A record is 8 little-endian header words (placement code, text
// row, text column, width, height, planes, bytes per plane per row, unused)
// followed by the rows, each run-length coded on its own: a byte 0xC0..0xFF
// repeats the next byte (byte AND 0x3F) times, any smaller byte stands for
// itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/db.h"

namespace tb {

// The 16 colours of the 16-colour graphics modes, as 0xRRGGBB.
extern const std::uint32_t kPalette16[16];

inline constexpr int kPictureMaxWidth = 640;
inline constexpr int kPictureMaxHeight = 480;

// A picture as colour indexes, one byte per pixel: 0/1 with one plane,
// 0..15 with four.
struct Pixels {
  int width = 0;
  int height = 0;
  int planes = 1;
  std::vector<std::uint8_t> index;  // width * height
};

struct Placement {
  char code[2] = {'C', 'C'};  // vertical, horizontal ("TL", "CC", "NN", ...)
  int row = 0;                // text row for "NN"
  int column = 0;             // text column for "NN"
};

// Reads a PNG file. Two-colour images (a palette of at most two entries, or
// at most two distinct colours) give one plane, the lighter colour as 1; an
// image with a palette of up to 16 entries that are the first entries of
// the 16-colour palette keeps its indexes; anything else gets four planes,
// each pixel the nearest of the 16 colours (transparency shows black).
// Returns false with a reason in `error`.
bool pngRead(const std::string& path, Pixels& out, std::string& error);

// Codes a picture as a 1-bit (black, white) or 4-bit (16-colour palette)
// indexed PNG file's bytes.
bool pngEncode(const Pixels& pic, std::string& out, std::string& error);

// Writes the PNG file whole or not at all (through a file beside it).
bool pngWrite(const std::string& path, const Pixels& pic, std::string& error);

// Codes a picture into a record. false when it is larger than 640 x 480.
bool pictureEncode(const Pixels& pic, const Placement& where, std::vector<std::uint8_t>& out,
                   std::string& error);

// Decodes a record. Rows the data does not cover come out as 0. false when
// the header is unusable (planes other than 1 or 4, too few bytes per row).
bool pictureDecode(const std::vector<std::uint8_t>& record, Pixels& out, Placement& where,
                   std::string& error);

// A picture of a loaded page, as the kernel gives it, decoded and coded as
// a PNG file's bytes. false with a reason when it cannot be decoded.
bool pictureToPng(const PictureInfo& pic, std::string& png, Pixels& out, Placement& where,
                  std::string& error);

// The same written as the PNG file path, whole or not at all. false with a
// reason in `error` when it cannot be decoded or written.
bool pictureWritePng(const PictureInfo& pic, const std::string& path, Pixels& out,
                     Placement& where, std::string& error);

// Run-length codes one row / decodes one row of `size` bytes from data at
// `pos` (pos advances; missing bytes are 0).
void rleEncodeRow(const std::uint8_t* row, std::size_t size, std::vector<std::uint8_t>& out);
void rleDecodeRow(const std::uint8_t* data, std::size_t dataSize, std::size_t& pos,
                  std::uint8_t* row, std::size_t size);

}  // namespace tb
