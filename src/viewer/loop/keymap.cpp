// The key sets as data.
#include "viewer/loop/keymap.h"

#include <algorithm>

#include "ui/cmdcodes.h"
#include "ui/kbdkeys.h"

namespace {

constexpr KeyBind kPageKeys[] = {
    {keyBackspace, KeyAct::command, viewCmdBack},
    {keyEsc, KeyAct::command, viewCmdBack},
    {keyEnter, KeyAct::followLink},
    {keyPlus, KeyAct::command, viewCmdBrowseNext},
    {'=', KeyAct::command, viewCmdBrowseNext},
    {keyMinus, KeyAct::command, viewCmdBrowsePrev},
    {'_', KeyAct::command, viewCmdBrowsePrev},
    // The leave code itself arriving as input leaves without pushing the
    // page.
    {viewCmdLeave, KeyAct::leave},
};

constexpr KeyMap kMaps[] = {
    {KeySet::page, "page", kPageKeys},
};

}  // namespace

std::span<const KeyMap> keymapAll() { return kMaps; }

std::span<const KeyBind> keymapOf(KeySet set) {
  for (const KeyMap& m : kMaps)
    if (m.set == set) return m.binds;
  return {};
}

const KeyBind* keymapFind(KeySet set, int key) {
  const std::span<const KeyBind> binds = keymapOf(set);
  const auto it = std::find_if(binds.begin(), binds.end(), [key](const KeyBind& b) { return b.key == key; });
  return it == binds.end() ? nullptr : &*it;
}
