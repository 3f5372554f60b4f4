// The code page 437 fonts of the graphics modes, 8 x 14 and 8 x 16 pixels,
// read from the console fonts that the system's console-font packages
// install (scripts/install-deps.sh: console-data and console-setup-linux).
#pragma once

#include <string>

#include "platform/graphics.h"

// The directory the fonts are read from: the environment variable
// TAMBO_FONT_DIR when set, else /usr/share/consolefonts.
std::string gfxFontDir();

// The font of the given height (14 or 16) from dir. 16: the 8 x 16 code
// page 437 font "default8x16.psf.gz", else "Uni2-VGA16.psf.gz". 14: the
// 8 x 14 font "Uni2-VGA14.psf.gz", whose few missing code page 437
// characters (those it lacks or leaves empty; all of them when it is not
// there) come from the 8 x 16 font without its top and bottom pixel rows. A height no font gives
// yields an empty font (text then draws nothing).
GfxFont gfxFontLoad(const std::string& dir, int height);
