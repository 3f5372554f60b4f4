// The key sets of the in-page loop: tables of key -> what the key does, one
// table per set. A key that no row of the session's set binds goes on to the
// button bar, the menus' shortcut keys and hot letters, and the link cursor.
//
// A new set of reader keys is a new table and a new KeySet value, not new
// branches in the loop; the session picks the set (ViewState::keySet).
#pragma once

#include <span>

// What a bound key does: issue a command code (ui/cmdcodes.h), or one of
// the in-page loop's own steps.
enum class KeyAct {
  command,     // issue cmd as a menu item or a button would
  topic,       // show the page of the topic code cmd (kernel/db.h)
  followLink,  // follow the link that has the cursor
  leave,       // leave at once, without a history entry for the page
  moveAs,      // move as the movement key cmd does (viewer/linkcursor.h)
  line,        // scroll the text by |cmd| lines: cmd > 0 earlier, < 0 later
  pageOn,      // a page on (cmd viewCmdBrowseNext) or back; at the page's
               // end (start) issue cmd, which runs on into the next
               // (previous) page
  suspend,     // stop the program, as a shell's job control does
};

struct KeyBind {
  int key;      // key code (ui/kbdkeys.h)
  KeyAct act;
  int cmd = 0;  // the command of KeyAct::command
};

// The key sets.
enum class KeySet {
  page,  // the viewer's own keys on a page
  info,  // an Info reader's keys
  man,   // a man page pager's keys
};

struct KeyMap {
  KeySet set;
  const char* name;
  std::span<const KeyBind> binds;
  bool letterJump;  // a letter no row binds moves the cursor to a link
                    // beginning with it; otherwise it only beeps
};

// Every key set, each once.
std::span<const KeyMap> keymapAll();

// The table of set.
std::span<const KeyBind> keymapOf(KeySet set);

// The row of set that binds key; null when the set does not bind it.
const KeyBind* keymapFind(KeySet set, int key);

// The map of set (the page set's for a set not listed).
const KeyMap& keymapMap(KeySet set);

// The set a configuration key set names (config/settings.h, CfgKeys).
KeySet keymapForConfig(int cfgKeys);
