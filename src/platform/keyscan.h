// Scan codes of the standard PC keyboard (US layout), for building BIOS key
// words from characters.
#pragma once

#include <cstdint>

// The scan code of the key that types ch (control characters: the Ctrl+key
// combination; 8 Backspace, 9 Tab, 13 Enter, 27 Esc); 0 for characters no
// key types directly (code page 437 bytes from 80h).
uint8_t keyScanForChar(uint8_t ch);
// The scan code of a letter key (A..Z, either case); 0 otherwise.
uint8_t keyScanForLetter(uint8_t ch);
