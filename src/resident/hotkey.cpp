/*
 * Turns a packed hot-key value into the key names and byte sequences to bind, then spells such
 * bytes in bash or zsh notation. Both list builders go through hotkeyDecode first and return an
 * empty list when it refuses the value. Where Shift gives a second form, the unshifted one comes
 * first. No state is kept between calls.
 */
#include "resident/hotkey.h"

namespace {

// xterm's key codes of F5..F12 in "Esc [ n ~"; F1..F4 are Esc O P..S.
constexpr int kFunctionCodes[12] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};

std::string tmuxBase(const HotkeyParts& k, bool upper) {
  if (k.function) return "F" + std::to_string(k.function);
  return std::string(1, static_cast<char>(upper ? k.letter : k.letter - 'A' + 'a'));
}

// Modifier 1 means no modifier and selects the short form: F5 gives Esc [15~, but with modifier 5
// Esc [15;5~. The function number must be 1 to 12, as it indexes the table unchecked.
std::string functionSequence(int function, int modifier) {
  if (function <= 4) {
    const char final = static_cast<char>('P' + function - 1);
    if (modifier == 1) return std::string("\x1bO") + final;
    return "\x1b[1;" + std::to_string(modifier) + final;
  }
  std::string seq = "\x1b[" + std::to_string(kFunctionCodes[function - 1]);
  if (modifier != 1) seq += ";" + std::to_string(modifier);
  return seq + "~";
}

}  // namespace

// The table position identifies the key: 0423h has scan code 23h at index 19, so the letter is 'A'
// + 7 = 'H', with Ctrl. On failure *parts is left untouched.
bool hotkeyDecode(std::uint16_t value, HotkeyParts* parts) {
  const std::uint8_t scan = value & 0xFF;
  const std::uint8_t mods = value >> 8;
  if (value == 0 || (mods & ~(hotkeyCtrlBit | hotkeyAltBit)) != 0) return false;
  for (int i = 0; i < hotkeyTableSize; ++i) {
    if (hotkeyScans[i] != scan) continue;
    HotkeyParts k;
    if (i < 12)
      k.function = i + 1;
    else
      k.letter = static_cast<char>('A' + i - 12);
    k.ctrl = (mods & hotkeyCtrlBit) != 0;
    k.alt = (mods & hotkeyAltBit) != 0;
    *parts = k;
    return true;
  }
  return false;
}

std::vector<std::string> hotkeyTmuxNames(std::uint16_t value) {
  HotkeyParts k;
  if (!hotkeyDecode(value, &k)) return {};
  std::string mods;
  if (k.ctrl) mods += "C-";
  if (k.alt) mods += "M-";
  if (k.function) return {mods + tmuxBase(k, false), mods + "S-" + tmuxBase(k, false)};
  if (k.ctrl) return {mods + tmuxBase(k, false)};
  return {mods + tmuxBase(k, false), mods + tmuxBase(k, true)};
}

std::vector<std::string> hotkeyTermSequences(std::uint16_t value) {
  HotkeyParts k;
  if (!hotkeyDecode(value, &k)) return {};
  const std::string esc = k.alt ? "\x1b" : "";
  if (k.function) {
    const int modifier = 1 + (k.alt ? 2 : 0) + (k.ctrl ? 4 : 0);
    // Shift weighs 1, so adding 1 gives the shifted form: Ctrl+Alt+F12 has modifier 7, then 8.
    return {functionSequence(k.function, modifier), functionSequence(k.function, modifier + 1)};
  }
  if (k.ctrl) return {esc + static_cast<char>(k.letter - 'A' + 1)};
  return {esc + static_cast<char>(k.letter - 'A' + 'a'), esc + k.letter};
}

std::string hotkeyBashSeq(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Esc must be tested before the control range, which includes it and would write it as \C-{.
    if (c == '\x1b')
      out += "\\e";
    else if (c > 0 && c < 0x20)
      out += std::string("\\C-") + static_cast<char>(c - 1 + 'a');
    else
      out += c;
  }
  return out;
}

std::string hotkeyZshSeq(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // NUL and, where char is signed, bytes from 80h up fail c > 0 and are copied unchanged.
    if (c == '\x1b')
      out += "^[";
    else if (c > 0 && c < 0x20)
      out += std::string("^") + static_cast<char>(c - 1 + 'A');
    else
      out += c;
  }
  return out;
}
