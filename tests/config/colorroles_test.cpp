// The colour table built from the colours dialog's eleven roles, and the
// roles read back from a table.
#include "config/colorroles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "config/settings.h"

namespace {

using Roles = std::array<std::uint8_t, cfgRoleCount>;

TEST(ColorRoles, TableBuiltFromTheValues) {
  // Roles: background, text, links, cursor fg/bg, menu bg, menu text,
  // menu hot, highlights 1..3.
  const struct {
    const char* name;
    Roles roles;
    bool mono;
    std::array<std::pair<int, std::uint8_t>, 8> expect;  // entry, value
  } cases[] = {
      {"blue page, grey bar", {1, 15, 14, 15, 7, 7, 0, 1, 13, 12, 0}, false,
       {{{0, 0x1F}, {1, 0x1E}, {2, 0x7F}, {3, 0x1D}, {16, 0x70}, {17, 0x71}, {19, 0x78}, {20, 0x0F}}}},
      {"frame, title and scroll bar follow the text", {2, 11, 0, 0, 0, 3, 0, 0, 0, 0, 0}, false,
       {{{9, 0x2B}, {10, 0x2B}, {11, 0x2B}, {12, 0x2B}, {13, 0x30}, {14, 0x30}, {15, 0x32}, {18, 0x32}}}},
      {"dark grey bar: light grey disabled items, reverse selection", {0, 7, 0, 0, 0, 8, 15, 14, 0, 0, 0},
       false, {{{16, 0x8F}, {17, 0x8E}, {13, 0x8F}, {14, 0x8E}, {19, 0x87}, {20, 0x70}, {15, 0x80}, {0, 0x07}}}},
      {"black bar: reverse selection", {4, 7, 0, 0, 0, 0, 7, 15, 0, 0, 0}, false,
       {{{16, 0x07}, {19, 0x08}, {20, 0x70}, {18, 0x04}, {0, 0x47}, {1, 0x40}, {2, 0x00}, {5, 0x40}}}},
      {"monochrome adapter: disabled items as the menu", {0, 7, 15, 0, 7, 7, 0, 15, 15, 1, 7}, true,
       {{{19, 0x70}, {16, 0x70}, {17, 0x7F}, {2, 0x70}, {3, 0x0F}, {4, 0x01}, {5, 0x07}, {20, 0x0F}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t table[kColorCount];
    std::memset(table, 0x5A, sizeof table);
    cfgColorsFromRoles(c.roles.data(), table, c.mono);
    for (auto [entry, value] : c.expect) EXPECT_EQ(table[entry], value) << "entry " << entry;
    // Entries the roles do not decide keep their values; 22..24 become 0.
    for (int e : {6, 7, 8, 21}) EXPECT_EQ(table[e], 0x5A) << "entry " << e;
    for (int e : {22, 23, 24}) EXPECT_EQ(table[e], 0) << "entry " << e;
    // Read back, the roles are the ones given.
    Roles back{};
    cfgRolesFromColors(table, back.data());
    EXPECT_EQ(back, c.roles);
  }
}

TEST(ColorRoles, TheDefaultTablesReadAsRoles) {
  Roles r{};
  cfgRolesFromColors(cfgColorDefaults, r.data());
  EXPECT_EQ(r, (Roles{1, 15, 14, 15, 7, 7, 0, 1, 13, 12, 0}));
  cfgRolesFromColors(cfgMonoDefaults, r.data());
  EXPECT_EQ(r, (Roles{0, 7, 15, 0, 7, 7, 0, 0, 1, 15, 7}));
}

}  // namespace
