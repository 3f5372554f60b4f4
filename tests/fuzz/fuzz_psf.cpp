// Any bytes as a console font file: the PSF reader must read nothing
// outside the bytes, and a font it takes must hold what its header says
// (count glyphs of height rows, a table entry per glyph when it has one);
// picking the code page 437 glyphs from it must stay inside both buffers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/psf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PsfFont font;
  if (psfParse(std::span<const uint8_t>(data, size), font) != 0) return 0;
  const size_t rowBytes = static_cast<size_t>((font.width + 7) / 8);
  if (font.glyphs.size() != static_cast<size_t>(font.count) * font.height * rowBytes) std::abort();
  if (!font.unicode.empty() && font.unicode.size() != static_cast<size_t>(font.count)) std::abort();
  std::vector<uint8_t> glyphs(256u * static_cast<size_t>(font.height));
  const std::vector<int> missing = psfCp437Glyphs(font, glyphs);
  for (int b : missing)
    if (b < 0 || b > 255) std::abort();
  return 0;
}
