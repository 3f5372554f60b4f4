// Key codes of the keys the toolkit and the menu table use: the character,
// or the negated PC scan code of an extended key.
#pragma once

inline constexpr int keyBackspace = 8;
inline constexpr int keyTab = 9;
inline constexpr int keyEnter = 13;
inline constexpr int keyEsc = 27;
inline constexpr int keyPlus = '+';
inline constexpr int keyMinus = '-';

inline constexpr int keyF1 = -59;  // F1..F10: -59..-68
inline constexpr int keyShiftF1 = -84;  // Shift+F1..F10: -84..-93
inline constexpr int keyCtrlF1 = -94;   // Ctrl+F1..F10: -94..-103
inline constexpr int keyAltF1 = -104;   // Alt+F1..F10: -104..-113

// F1..F10 and with Shift, Ctrl or Alt, n = 1..10.
constexpr int keyF(int n) { return keyF1 - (n - 1); }
constexpr int keyShiftF(int n) { return keyShiftF1 - (n - 1); }
constexpr int keyCtrlF(int n) { return keyCtrlF1 - (n - 1); }
constexpr int keyAltF(int n) { return keyAltF1 - (n - 1); }

inline constexpr int keyF2 = keyF(2), keyF3 = keyF(3), keyF4 = keyF(4), keyF5 = keyF(5),
                     keyF6 = keyF(6), keyF7 = keyF(7), keyF8 = keyF(8), keyF9 = keyF(9),
                     keyF10 = keyF(10);
inline constexpr int keyShiftF4 = keyShiftF(4), keyShiftF5 = keyShiftF(5),
                     keyShiftF9 = keyShiftF(9);
inline constexpr int keyF11 = -133;
inline constexpr int keyF12 = -134;

inline constexpr int keyHome = -71;
inline constexpr int keyUp = -72;
inline constexpr int keyPgUp = -73;
inline constexpr int keyLeft = -75;
inline constexpr int keyRight = -77;
inline constexpr int keyEnd = -79;
inline constexpr int keyDown = -80;
inline constexpr int keyPgDn = -81;
inline constexpr int keyIns = -82;
inline constexpr int keyDel = -83;
inline constexpr int keyShiftTab = -15;
inline constexpr int keyCtrlLeft = -115;
inline constexpr int keyCtrlRight = -116;
inline constexpr int keyCtrlEnd = -117;
inline constexpr int keyCtrlPgDn = -118;
inline constexpr int keyCtrlHome = -119;
inline constexpr int keyCtrlPgUp = -132;

inline constexpr int keyCtrlUp = -141;
inline constexpr int keyCtrlDown = -145;
inline constexpr int keyCtrlIns = -146;
inline constexpr int keyCtrlDel = -147;
inline constexpr int keyAltUp = -152;
inline constexpr int keyAltDown = -160;
inline constexpr int keyAltLeft = -155;
inline constexpr int keyAltRight = -157;
// Not a key: the screen changed size (only with kbdSetResizeKey (1)).
inline constexpr int keyResize = -255;
// Not keys: a notch of the mouse wheel up / down (only with
// kbdSetWheelKeys (1)).
inline constexpr int keyWheelUp = -254;
inline constexpr int keyWheelDown = -253;

inline constexpr int keyAlt1 = -120;  // Alt+1..Alt+9: -120..-128
constexpr int keyAltDigit(int n) { return keyAlt1 - (n - 1); }  // n = 1..9
inline constexpr int keyAlt0 = -129;
inline constexpr int keyAltMinus = -130;
inline constexpr int keyAltEquals = -131;

// Alt+letter: the negated scan code of the letter key.
constexpr int keyAlt(char letter) {
  constexpr signed char scans[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter < 'A' || letter > 'Z') return 0;
  return -scans[letter - 'A'];
}
