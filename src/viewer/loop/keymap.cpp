// The key sets as data.
#include "viewer/loop/keymap.h"

#include <algorithm>
#include <array>

#include "config/settings.h"
#include "kernel/db.h"
#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"

namespace {

// Control keys as the terminal gives them.
constexpr int kCtrlB = 2, kCtrlC = 3, kCtrlF = 6, kCtrlZ = 26;

// Lines a notch of the wheel scrolls.
constexpr int kWheelLines = 3;

constexpr KeyBind kPageKeys[] = {
    {keyBackspace, KeyAct::command, viewCmdBack},
    {keyEsc, KeyAct::command, viewCmdBack},
    {keyEnter, KeyAct::followLink},
    {keyPlus, KeyAct::command, viewCmdBrowseNext},
    {'=', KeyAct::command, viewCmdBrowseNext},
    {keyMinus, KeyAct::command, viewCmdBrowsePrev},
    {'_', KeyAct::command, viewCmdBrowsePrev},
    // Ctrl+Z stops the program, as in a shell.
    {kCtrlZ, KeyAct::suspend},
    {keyWheelUp, KeyAct::line, kWheelLines},
    {keyWheelDown, KeyAct::line, -kWheelLines},
    // The leave code itself arriving as input leaves without pushing the
    // page.
    {viewCmdLeave, KeyAct::leave},
};

// The keys of an Info reader. Tab and the arrows still move between links;
// Enter follows one.
constexpr KeyBind kInfoOwnKeys[] = {
    {'n', KeyAct::command, viewCmdNodeNext},
    {'p', KeyAct::command, viewCmdNodePrev},
    {'u', KeyAct::command, viewCmdNodeUp},
    {'t', KeyAct::topic, dbTopicHome},
    {']', KeyAct::command, viewCmdBrowseNext},
    {'[', KeyAct::command, viewCmdBrowsePrev},
    {'l', KeyAct::command, viewCmdBack},
    {'d', KeyAct::command, viewCmdDirectory},  // the directory of every manual
    {'i', KeyAct::command, viewCmdIndexLookup},
    {',', KeyAct::command, viewCmdIndexNext},
    {'m', KeyAct::command, viewCmdMenuItem},
    {'g', KeyAct::command, viewCmdGoNode},
    {'s', KeyAct::command, viewCmdFind},
    {'/', KeyAct::command, viewCmdFind},
    {'}', KeyAct::command, viewCmdFindAgain},
    {' ', KeyAct::pageOn, viewCmdBrowseNext},
    {keyBackspace, KeyAct::pageOn, viewCmdBrowsePrevEnd},
    {'b', KeyAct::moveAs, keyHome},
    {'e', KeyAct::moveAs, keyEnd},
    {'q', KeyAct::command, viewCmdLeave},
    {keyEnter, KeyAct::followLink},
};

// The keys of a man page pager.
constexpr KeyBind kManOwnKeys[] = {
    {'q', KeyAct::command, viewCmdLeave},
    {'/', KeyAct::command, viewCmdFind},
    {'n', KeyAct::command, viewCmdFindAgain},
    {' ', KeyAct::moveAs, keyPgDn},
    {'f', KeyAct::moveAs, keyPgDn},
    {kCtrlF, KeyAct::moveAs, keyPgDn},
    {'b', KeyAct::moveAs, keyPgUp},
    {kCtrlB, KeyAct::moveAs, keyPgUp},
    {'j', KeyAct::line, -1},
    {keyEnter, KeyAct::line, -1},
    {'k', KeyAct::line, 1},
    {'g', KeyAct::moveAs, keyHome},
    {'G', KeyAct::moveAs, keyEnd},
    {keyBackspace, KeyAct::command, viewCmdBack},
};

// The rows both readers share: leaving, stopping, going back, browsing,
// the function keys of the viewer's own bar (which the reader bars leave
// out to name their own keys) and the wheel.
constexpr KeyBind kReaderKeys[] = {
    {kCtrlC, KeyAct::command, viewCmdLeave},
    {kCtrlZ, KeyAct::suspend},
    {keyEsc, KeyAct::command, viewCmdBack},
    {keyPlus, KeyAct::command, viewCmdBrowseNext},
    {keyMinus, KeyAct::command, viewCmdBrowsePrev},
    // The function keys of the viewer's own bar, which the reader bars
    // leave out to name their own keys.
    {keyF2, KeyAct::topic, dbTopicHome},
    {keyF3, KeyAct::topic, dbTopicIndex},
    {keyF4, KeyAct::command, viewCmdFind},
    {keyF9, KeyAct::command, viewCmdFileList},
    {keyF10, KeyAct::command, viewCmdLeave},
    {keyWheelUp, KeyAct::line, kWheelLines},
    {keyWheelDown, KeyAct::line, -kWheelLines},
    {viewCmdLeave, KeyAct::leave},
};

// A reader's own rows, then the shared ones.
template <std::size_t A, std::size_t B>
constexpr std::array<KeyBind, A + B> joined(const KeyBind (&own)[A], const KeyBind (&shared)[B]) {
  std::array<KeyBind, A + B> out{};
  for (std::size_t i = 0; i < A; ++i) out[i] = own[i];
  for (std::size_t i = 0; i < B; ++i) out[A + i] = shared[i];
  return out;
}

constexpr auto kInfoKeys = joined(kInfoOwnKeys, kReaderKeys);
constexpr auto kManKeys = joined(kManOwnKeys, kReaderKeys);

constexpr KeyMap kMaps[] = {
    {KeySet::page, "page", kPageKeys, true},
    {KeySet::info, "info", kInfoKeys, false},
    {KeySet::man, "man", kManKeys, false},
};

}  // namespace

std::span<const KeyMap> keymapAll() { return kMaps; }

std::span<const KeyBind> keymapOf(KeySet set) {
  for (const KeyMap& m : kMaps)
    if (m.set == set) return m.binds;
  return {};
}

const KeyMap& keymapMap(KeySet set) {
  for (const KeyMap& m : kMaps)
    if (m.set == set) return m;
  return kMaps[0];
}

KeySet keymapForConfig(int cfgKeys) {
  switch (cfgKeys) {
    case cfgKeysInfo:
      return KeySet::info;
    case cfgKeysMan:
      return KeySet::man;
    default:
      return KeySet::page;
  }
}

const KeyBind* keymapFind(KeySet set, int key) {
  const std::span<const KeyBind> binds = keymapOf(set);
  const auto it = std::find_if(binds.begin(), binds.end(), [key](const KeyBind& b) { return b.key == key; });
  return it == binds.end() ? nullptr : &*it;
}
