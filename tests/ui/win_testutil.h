// Shared helpers of the window and menu tests.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

// One attribute row, as HeadlessScreen::attrRow gives it, from runs of
// (count, attribute).
inline std::string runs(std::initializer_list<std::pair<int, int>> list) {
  std::string s;
  char hex[3];
  for (auto [n, a] : list)
    for (int i = 0; i < n; ++i) {
      std::snprintf(hex, sizeof hex, "%02X", a);
      s += hex;
    }
  return s;
}
