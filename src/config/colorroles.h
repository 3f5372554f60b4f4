// The eleven colours the user chooses in the colours dialog (the roles) and
// how the whole 25-entry colour table is built from them and read back.
#pragma once

#include <cstdint>

// The roles, in the dialog's order; each value is a colour 0..15.
enum CfgColorRoleIndex : int {
  roleBackground = 0,
  roleText = 1,        // text and frame
  roleLinks = 2,
  roleCursorFg = 3,
  roleCursorBg = 4,
  roleMenuBg = 5,
  roleMenuText = 6,
  roleMenuHot = 7,
  roleHigh1 = 8,
  roleHigh2 = 9,
  roleHigh3 = 10,
};
inline constexpr int cfgRoleCount = 11;

// The roles' values read from a colour table (kColorCount entries).
void cfgRolesFromColors(const std::uint8_t* colors, std::uint8_t* roles);

// Builds the entries of colors that the roles decide from roles; entries
// 6, 7, 8 and 21 keep their values, 22 to 24 become 0. On a monochrome
// adapter the disabled-item entry equals the menu entry (grey is not
// available there).
void cfgColorsFromRoles(const std::uint8_t* roles, std::uint8_t* colors, bool monoAdapter);
