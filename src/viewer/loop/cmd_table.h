// The command table: one entry for every command code, saying whether
// issuing the command from a page first pushes that page on the history
// (and with which transition), and which operation carries it out. The
// command loop runs commands through it, the in-page loop pushes by it, and
// cmdIsCommand / cmdIsUnimplemented (viewer/cmd.h) read it.
//
// A command whose feature the viewer does not have yet has no handler: the
// loop shows the "Unimplemented Feature" box and goes back to the place the
// command was issued from. The table is constant data, built in one place
// (cmd_table.cpp); a feature that becomes available puts its handler into
// its command's entry there.
#pragma once

#include <optional>
#include <span>

struct Session;

// Carries a command out on the viewer's session: the next code for the
// command loop, or none when the loop ends (the leave command).
using CmdHandler = std::optional<int> (*)(Session& s);

struct CmdEntry {
  int code;         // the command code (viewCmd..., viewer/viewer.h)
  bool backtrack;   // issued from a page, it first pushes that page on the history
  int kind;         // the transition kind of that entry (viewKind..., viewer/viewstate.h)
  CmdHandler run;   // null: not available, "Unimplemented Feature"
  // Issued only by the database (its links, buttons and page commands): no
  // menu item, key or default button of the viewer issues it.
  bool linkOnly = false;
};

// Every command, each code once.
std::span<const CmdEntry> cmdTable();

// The entry of code; null for page and topic codes.
const CmdEntry* cmdFind(int code);

// The handlers of the command loop's own commands (viewer/cmd_loop.cpp).
// Leave ends the loop; back pops the history and restores the popped place;
// browse steps to the previous / next page; link topic makes the text of
// the link the command was issued from the topic text.
std::optional<int> cmdLeave(Session& s);
std::optional<int> cmdBack(Session& s);
std::optional<int> cmdBrowsePrev(Session& s);
std::optional<int> cmdBrowseNext(Session& s);
std::optional<int> cmdLinkTopic(Session& s);
