// Any bytes as a pane capture: the first two bytes choose the rows and
// columns (1..255 each once in range), the rest is the captured text.
// Nothing may read or write outside a buffer, the picture is always
// rows x columns cells, and no cell holds character 00h (controls take no
// cell; what cannot be shown becomes '?').
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/screenimage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int rows = data[0] == 0 ? 256 : data[0];  // 256: refused
  const int cols = data[1] == 0 ? 1 : data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  ScreenImage image;
  const bool ok = pcParsePaneCapture(text, rows, cols, image);
  if (ok != (rows <= 255)) {
    std::fprintf(stderr, "size %d x %d answered %d\n", rows, cols, ok);
    std::abort();
  }
  if (!ok) return 0;
  if (image.rows != rows || image.cols != cols ||
      image.cells.size() != static_cast<std::size_t>(rows) * cols) {
    std::fprintf(stderr, "picture of the wrong size\n");
    std::abort();
  }
  for (std::uint16_t cell : image.cells) {
    const int ch = cell & 0xFF;
    if (ch == 0x00) {
      std::fprintf(stderr, "control character %02x stored\n", ch);
      std::abort();
    }
  }
  return 0;
}
