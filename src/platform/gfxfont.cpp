// The graphics modes' fonts (platform/gfxfont.h).
#include "platform/gfxfont.h"

#include <algorithm>
#include <cstdlib>

#include "platform/psf.h"

namespace {

// The first of the files that is an 8-pixel-wide font of the height, as
// 256 code page 437 glyphs; the bytes it lacks are listed in missing (all
// of them when none of the files is there).
bool loadFirst(const std::string& dir, std::initializer_list<const char*> names, int height,
               GfxFont& font, std::vector<int>& missing) {
  for (const char* name : names) {
    PsfFont psf;
    if (psfLoadFile(dir + "/" + name, psf) != 0 || psf.width != 8 || psf.height != height) continue;
    font.height = height;
    font.glyphs.assign(256u * static_cast<size_t>(height), 0);
    missing = psfCp437Glyphs(psf, font.glyphs);
    return true;
  }
  return false;
}

}  // namespace

std::string gfxFontDir() {
  const char* dir = std::getenv("TAMBO_FONT_DIR");
  return dir && *dir ? dir : "/usr/share/consolefonts";
}

GfxFont gfxFontLoad(const std::string& dir, int height) {
  GfxFont font16;
  std::vector<int> missing16;
  const bool have16 = loadFirst(dir, {"default8x16.psf.gz", "Uni2-VGA16.psf.gz"}, 16, font16, missing16);
  if (height == 16) return have16 ? font16 : GfxFont{};
  if (height != 14) return GfxFont{};
  GfxFont font;
  std::vector<int> missing;
  if (!loadFirst(dir, {"Uni2-VGA14.psf.gz"}, 14, font, missing)) {
    if (!have16) return GfxFont{};
    font.height = 14;
    font.glyphs.assign(256u * 14, 0);
    missing.clear();
    for (int b = 0; b < 256; ++b) missing.push_back(b);
  }
  // A glyph left empty for a character that is not blank counts as missing
  // too (the 8 x 14 font has such a hole).
  for (int b = 1; b < 255; ++b) {
    if (b == ' ') continue;
    const auto first = font.glyphs.begin() + b * 14;
    if (std::all_of(first, first + 14, [](uint8_t v) { return v == 0; }) &&
        std::find(missing.begin(), missing.end(), b) == missing.end())
      missing.push_back(b);
  }
  if (have16)
    for (int b : missing)
      for (int r = 0; r < 14; ++r)
        font.glyphs[static_cast<size_t>(b) * 14 + r] = font16.glyphs[static_cast<size_t>(b) * 16 + r + 1];
  return font;
}
