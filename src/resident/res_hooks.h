// The key bindings of a resident copy: made when it is installed, put back
// when it is removed. The resident copy owns one ResBindings from /I to /U
// and passes it to both calls; what a binding keeps to put things back (the
// bindings it replaced, a mark to know its own again) goes into it.
//
// Inside a terminal multiplexer ($TMUX set when the copy is installed) the
// keys are bound in its root key table (resident/tmuxkeys.h); elsewhere
// nothing is bound here: a shell's line editor binds them itself
// (`tambo --shell-init`, resident/shellinit.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "resident/tmuxkeys.h"

// What the bindings run: the program file and the hot-key values (low byte
// scan code, high byte 04h Ctrl / 08h Alt; 0 binds nothing).
struct ResKeys {
  std::string program;  // the full path of this program
  uint16_t popupKey = 0;
  uint16_t lookupKey = 0;
};

// What was bound, kept by the resident copy until removal.
struct ResBindings {
  bool made = false;                 // something was bound
  std::vector<std::string> saved;    // what the bindings replaced, to put back
  std::vector<std::string> ours;     // what was bound, to know it again
  TmuxKeys tmux;                     // the multiplexer's keys, when bound there
  std::vector<TmuxKeys> more;        // those bound since in other servers (/I there)
  // Where what the bindings replaced is kept while they are made (the
  // private directory's file, resident/res_keysave.h); "" keeps nothing.
  std::string keptFile;
};

// Makes the bindings for keys. False when they cannot be made (the
// installation then fails with "Unable to install."); nothing is left bound.
bool resBindKeys(ResBindings& b, const ResKeys& keys, std::string* why);

// Binds the keys in the multiplexer server at socket too (a /I from inside
// a server other than the one the copy was installed in, or from none),
// unless they are bound there already. False when they cannot be bound
// (nothing is left bound there).
bool resBindKeysIn(ResBindings& b, const ResKeys& keys, const std::string& socket);

// Puts back what resBindKeys and resBindKeysIn replaced, in every server
// still running. False when a binding is no longer ours (someone bound the
// key since): nothing is changed then, and the resident copy stays.
bool resUnbindKeys(ResBindings& b);

// Where a pop-up queued by --api appears. Inside a multiplexer pane whose
// server has the copy's pop-up key bound, a binding module shows it over
// the caller's pane itself (by running `--pop-up --pending` there):
// Elsewhere; or, when no client shows that pane (a window in the
// background, a detached session), nowhere: Nowhere, and the request
// lapses untaken. Anything else leaves it to the calling command's own
// terminal: Here.
enum class ResShown { Here, Elsewhere, Nowhere };
ResShown resShowElsewhere(const ResKeys& keys);
