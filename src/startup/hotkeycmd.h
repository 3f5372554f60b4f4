// The commands that put the hot keys where the keyboard is watched outside
// the viewer:
//   tambo [/K=key1,key2] --shell-init bash|zsh
//     prints the shell's line-editor bindings of the two keys (standard
//     output, exit 0); another shell name: a message and exit 1.
//   tambo --tmux-key popup|lookup PANE CLIENT
//     what a key bound in the multiplexer runs: opens the pop-up window
//     over PANE on CLIENT with the pop-up client in it (exit 0, or 1 with a
//     message when the pane, the client or the multiplexer fails). With no
//     resident copy answering (one that was killed left its keys bound) the
//     client's status line says "Currently not resident in memory." instead
//     (exit 0, nothing written).
#pragma once

#include <optional>
#include <string>
#include <vector>

// The exit code when the words are one of these commands; nullopt
// otherwise (the ordinary start goes on).
std::optional<int> startHotkeyCommand(const std::vector<std::string>& words);

// The shell command the pop-up window runs: this program's pop-up client
// for the pane (the look-up one for the look-up key). pane must be valid
// (tmuxValidPane).
std::string startPopupClientCommand(const std::string& program, const std::string& pane, bool lookup);
