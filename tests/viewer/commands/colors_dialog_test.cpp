// The colours dialog on the real viewer loop: keys and clicks against the
// colour table it leaves in the live record, accepted and cancelled, from
// the menu's key F7 and from command -27 of a link.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/colorroles.h"
#include "viewer_fixture.h"

namespace {

using vloop::Page;
using vloop::ViewerLoop;

// The dialog on an 80 x 25 screen: its box from column 11, row 1.
constexpr int kLeft = 11, kTop = 1;

class ColorsDialog : public ViewerLoop {
 protected:
  void onePage(std::vector<DbwKeyValue> values = {}) {
    DbwDatabase db;
    db.settings = std::move(values);
    db.pages.push_back(Page("Home").line("Welcome.").link("Colours", viewCmdColors).page);
    db.topics.push_back({dbTopicHome, 0});
    write(db);
  }
  // Presses and releases the left button on a cell, each seen by a look.
  void press(int col, int row) {
    screen.pause(1);
    screen.mouse(col, row, 1);
    screen.pause(1);
    screen.mouse(col, row, 0);
  }
};

// The table that the roles give over a live table.
std::array<std::uint8_t, kColorCount> builtFrom(const std::uint8_t* live, std::array<std::uint8_t, 11> roles) {
  std::array<std::uint8_t, kColorCount> t{};
  std::memcpy(t.data(), live, kColorCount);
  cfgColorsFromRoles(roles.data(), t.data(), false);
  return t;
}

TEST_F(ColorsDialog, KeysAndClicksDecideTheTable) {
  // A database without colours of its own starts with the defaults.
  std::uint8_t base[kColorCount];
  std::memcpy(base, cfgColorDefaults, kColorCount);
  std::array<std::uint8_t, 11> roles{};
  cfgRolesFromColors(base, roles.data());
  auto with = [&](std::initializer_list<std::pair<int, int>> changes) {
    auto r = roles;
    for (auto [role, value] : changes) r[role] = static_cast<std::uint8_t>(value);
    return r;
  };
  std::array<std::uint8_t, 11> mono{};
  cfgRolesFromColors(cfgMonoDefaults, mono.data());

  const struct {
    const char* name;
    std::vector<int> keys;
    std::vector<std::pair<int, int>> clicks;  // after the keys
    bool accepted;
    std::array<std::uint8_t, 11> result;  // roles of the table left
  } cases[] = {
      {"Right on Background, Enter", {keyF7, keyRight, keyEnter}, {}, true,
       with({{roleBackground, 2}})},
      {"Right, then Esc: as before", {keyF7, keyRight, keyEsc}, {}, false, roles},
      {"Left from 1 reaches black", {keyF7, keyLeft, keyEnter}, {}, true, with({{roleBackground, 0}})},
      {"Left twice wraps to 15", {keyF7, keyLeft, keyLeft, keyEnter}, {}, true,
       with({{roleBackground, 15}})},
      {"M selects the menu background", {keyF7, 'M', keyRight, keyEnter}, {}, true,
       with({{roleMenuBg, 8}})},
      {"lower-case m selects nothing", {keyF7, 'm', keyRight, keyEnter}, {}, true,
       with({{roleBackground, 2}})},
      {"Up wraps to the last role", {keyF7, keyUp, keyRight, keyEnter}, {}, true,
       with({{roleHigh3, 1}})},
      {"End, Home, Down", {keyF7, keyEnd, keyHome, keyDown, keyRight, keyEnter}, {}, true,
       with({{roleText, 0}})},
      {"3 selects highlight 3", {keyF7, '3', keyLeft, keyEnter}, {}, true, with({{roleHigh3, 15}})},
      {"F9 then Esc: as before", {keyF7, keyF9, keyEsc}, {}, false, roles},
      {"F9 then Enter: the monochrome colours", {keyF7, keyF9, keyEnter}, {}, true, mono},
      {"a click on swatch 4", {keyF7}, {{kLeft + 4 + 3 * 4 + 1, kTop + 2}, {kLeft + 3, kTop + 21}}, true,
       with({{roleBackground, 4}})},
      {"a click on a label, then on swatch 12",
       {keyF7},
       {{kLeft + 5, kTop + 11}, {kLeft + 4 + 3 * 12 + 1, kTop + 2}, {kLeft + 3, kTop + 21}},
       true, with({{roleMenuBg, 12}})},
      {"the arrow buttons", {keyF7}, {{kLeft + 24, kTop + 19}, {kLeft + 6, kTop + 19}, {kLeft + 3, kTop + 21}},
       true, with({{roleHigh3, 1}})},
      {"a change, then a click on Esc=Cancel", {keyF7}, {{kLeft + 6, kTop + 19}, {kLeft + 16, kTop + 21}},
       false, roles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    onePage();
    start.flags &= static_cast<std::uint16_t>(~cfgFlagMouseIgnore);
    for (int k : c.keys) screen.key(k);
    for (auto [col, row] : c.clicks) press(col, row);
    screen.pause(1);
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ(screen.bells(), 0);
    const auto expect = c.accepted ? builtFrom(base, c.result) : [&] {
      std::array<std::uint8_t, kColorCount> t{};
      std::memcpy(t.data(), base, kColorCount);
      return t;
    }();
    for (int e = 0; e < kColorCount; ++e) EXPECT_EQ(s.view.live.colors[e], expect[e]) << "entry " << e;
    // Nothing is saved from the menu's key.
    EXPECT_FALSE(std::filesystem::exists(s.config.strings.iniPath));
  }
}

TEST_F(ColorsDialog, TheMenuPathClearsBlackAndWhiteAndTheCommandSaves) {
  const struct {
    const char* name;
    std::vector<int> keys;
    bool blackWhiteAfter;
    bool saved;
  } cases[] = {
      {"F7 accepted clears black and white", {keyF7, keyRight, keyEnter}, false, false},
      {"the menu item cancelled keeps it", {menuAltCode('C'), 'c', 'c', keyEsc}, true, false},
      // The link leads to -27: accepted, the database part is saved at once.
      {"command -27 keeps the flag and saves", {keyEnter, keyRight, keyEnter}, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    onePage();
    std::ofstream(s.config.strings.iniPath) << "; kept\n";
    start.flags |= cfgFlagBlackWhite;
    for (int k : c.keys) screen.key(k);
    if (c.saved) screen.key(keyEnter);  // "Configuration saved."
    screen.key(keyF10);
    EXPECT_EQ(run(dbTopicHome), 0);
    EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
    EXPECT_EQ(headlessPending(s.pc), 0);
    EXPECT_EQ((s.view.live.flags & cfgFlagBlackWhite) != 0, c.blackWhiteAfter);
    EXPECT_FALSE(screenHas("Unimplemented Feature"));
    std::ifstream in(s.config.strings.iniPath);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (c.saved) {
      // Background 1 on the monochrome set: entry 0 is 17h. Only the
      // database's part is written.
      EXPECT_NE(text.find("[Loop test]"), std::string::npos) << text;
      EXPECT_NE(text.find("colors=17,"), std::string::npos) << text;
      EXPECT_EQ(text.find("[Viewer Global]"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "; kept\n");
    }
  }
}

TEST_F(ColorsDialog, ResetTakesTheDatabaseColours) {
  std::string colours = "2e,2f,3f,,,,11,12,13";
  onePage({{"Colors", colours}});
  for (int k : {keyF7, keyF10, keyEnter}) screen.key(k);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  // The database's own table, entries 6..8 included; 22..24 are 0.
  EXPECT_EQ(s.view.live.colors[clrText], 0x2E);
  EXPECT_EQ(s.view.live.colors[clrLink], 0x2F);
  EXPECT_EQ(s.view.live.colors[clrCursor], 0x3F);
  EXPECT_EQ(s.view.live.colors[clrHigh4], 0x11);
  EXPECT_EQ(s.view.live.colors[clrHigh6], 0x13);
}

TEST_F(ColorsDialog, ASmallScreenSaysTheBoxDoesNotFit) {
  // 50 x 18: the 55 x 22 box would have its buttons below the screen; a
  // line says so instead, and a key takes it away with nothing changed.
  headlessStart(s.pc, 18, 50);
  vidResetModule(s.ui);
  onePage();
  start.window = CfgWindow{0, 0, 18, 50};
  const std::uint8_t text = cfgColorDefaults[clrText];
  for (int k : {keyF7, keyDown}) screen.key(k);
  screen.key(keyF10);
  EXPECT_EQ(run(dbTopicHome), 0);
  EXPECT_EQ(headlessExhaustedReads(s.pc), 0);
  EXPECT_EQ(s.view.live.colors[clrText], text);
  EXPECT_EQ(screen.bells(), 1);
}

}  // namespace
