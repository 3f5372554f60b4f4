// Any bytes as a picture record (8 header words, then the rows) drawn as
// the picture display draws it: placed by its code, each row decoded and
// written through the map mask into the graphics adapter. Nothing may read
// or write outside a buffer, a decoded row is always its full size, and
// the decoder never moves back or past the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/graphics.h"
#include "viewer/pages/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  uint16_t header[8];
  for (int i = 0; i < 8; ++i) header[i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const uint8_t flags = data[16];
  const std::span<const uint8_t> rows(data + 17, size - 17);
  GfxAdapter g;
  gfxSetMode(g, (flags & 1) ? gfxModeEga16 : gfxModeVga16);
  PictureScreen screen{g.height, g.charHeight, (flags & 2) != 0, (flags & 4) != 0};
  const PicturePos at = picturePlace(header, screen);
  if (at.x < 0 || at.x > 0xFFFF * 8) std::abort();  // a column of 8 pixels at most 0FFFFh
  const int planes = header[5] == 1 ? 1 : 4;
  const size_t bytes = std::min<size_t>(header[6], 512);
  std::vector<uint8_t> row(planes * bytes);
  size_t pos = 0;
  for (int r = 0; r < header[4] && r < 600; ++r) {
    const size_t before = pos;
    pictureDecodeRow(rows, pos, row);
    if (pos < before || pos > rows.size()) std::abort();
    const int count = (header[3] + 7) / 8;
    if (count > 80 || static_cast<size_t>(count) > bytes) continue;
    for (int p = 0; p < planes; ++p) {
      gfxSetMapMask(g, static_cast<uint8_t>(1 << p));
      const long offset = static_cast<long>(at.y + r) * gfxBytesPerRow + (at.x + 7) / 8;
      if (offset >= 0)
        gfxWrite(g, static_cast<size_t>(offset), std::span<const uint8_t>(row.data() + p * bytes, count));
    }
  }
  return 0;
}
