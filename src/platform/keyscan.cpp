/*
 * Finds the key that types a character by table lookup on the US layout, so both characters of a
 * shifted key give the same scan code. Control characters are handled first, then printable ASCII,
 * and whatever is left yields 0.
 */
#include "platform/keyscan.h"

namespace {

constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                  49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// Printable ASCII 20h..7Eh, unshifted and shifted keys alike.
constexpr uint8_t kPrintable[95] = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0-9:;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @A-O
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // P-Z[\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `a-o
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // p-z{|}~
};

}  // namespace

uint8_t keyScanForLetter(uint8_t ch) {
  if (ch >= 'a' && ch <= 'z') return kLetters[ch - 'a'];
  if (ch >= 'A' && ch <= 'Z') return kLetters[ch - 'A'];
  return 0;
}

uint8_t keyScanForChar(uint8_t ch) {
  switch (ch) {
    case 8: return 14;
    case 9: return 15;
    case 13: return 28;
    case 27: return 1;
    case 127: return 14;  // Ctrl+Backspace
    default: break;
  }
  if (ch >= 1 && ch <= 26) return kLetters[ch - 1];  // Ctrl+letter
  if (ch >= 0x20 && ch <= 0x7E) return kPrintable[ch - 0x20];
  return 0;
}
