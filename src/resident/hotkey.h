// The hot keys outside the viewer: a hot-key value (low byte the key's scan
// code, high byte 04h Ctrl and/or 08h Alt; 0 no key) turned into the names
// and byte sequences under which the programs that own the keyboard see it:
// the terminal multiplexer's key names and the terminal's key sequences that
// a shell's line editor binds.
//
// The Ctrl/Alt state must match exactly and Shift does not matter, so a key
// is bound under every form that differs only in Shift: both cases of a
// letter with Alt or without a modifier, a function key with and without
// Shift. Ctrl+letter has one form (the terminal sends the same control
// character with or without Shift). A value 0, a scan code outside the key
// table or other high-byte bits bind nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The key table of /K in its order: F1..F12, then the letters A..Z.
inline constexpr int hotkeyTableSize = 38;
inline constexpr std::uint8_t hotkeyScans[hotkeyTableSize] = {
    0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x85, 0x86,
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
inline constexpr std::uint8_t hotkeyCtrlBit = 0x04;
inline constexpr std::uint8_t hotkeyAltBit = 0x08;

// A hot-key value taken apart.
struct HotkeyParts {
  int function = 0;  // 1..12 for F1..F12, else 0
  char letter = 0;   // 'A'..'Z' for a letter key, else 0
  bool ctrl = false;
  bool alt = false;
};

// False for 0, a scan code not in the table, or high-byte bits other than
// Ctrl and Alt.
bool hotkeyDecode(std::uint16_t value, HotkeyParts* parts);

// The terminal multiplexer's names of the key ("M-h", "M-H"; "C-l"; "F1",
// "S-F1"; "C-M-F12", "C-M-S-F12"), modifiers in its order C-, M-, S-.
// Empty when the value binds nothing.
std::vector<std::string> hotkeyTmuxNames(std::uint16_t value);

// The bytes a terminal of the common kind (xterm's key encoding, which the
// multiplexer and most emulators send) sends for the key: Alt as an Esc
// prefix, Ctrl+letter as its control character, function keys as Esc O P..S
// and Esc [ n ~ with the modifier parameter (1 + 1 Shift + 2 Alt + 4 Ctrl).
// Empty when the value binds nothing.
std::vector<std::string> hotkeyTermSequences(std::uint16_t value);

// A key sequence written for bash's `bind -x` ("\e" for Esc, "\C-x" for a
// control character, other bytes as they are) and for zsh's `bindkey`
// ("^[" for Esc, "^X" for a control character).
std::string hotkeyBashSeq(std::string_view bytes);
std::string hotkeyZshSeq(std::string_view bytes);
