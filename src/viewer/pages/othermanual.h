// References into other manuals. An imported Info manual keeps, for each
// node of another manual it refers to, a page that names that manual and
// node (its page values OtherManual and OtherNode). When the command loop
// loads such a page, the viewer opens the other manual instead, importing it
// into the cache on first use, and shows the node there; going back returns
// to the page the reference was followed from. When the manual is not on
// this machine, or the reference cannot be followed, a page of the viewer's
// own says why.
#pragma once

#include <string>

struct Session;

// What became of the page loaded under a code.
struct OtherStep {
  enum Kind {
    none,    // not a page of another manual: show it as it is
    opened,  // the other manual is open; next is its node's page
    shown,   // a page saying why not was shown; next is the user's choice
  } kind = none;
  int next = 0;
};

// The page the command loop has just loaded under code, when it stands for
// a node of another manual. crossed tells that the loop reached it by such a
// step already: a reference that leads from there into a manual again is a
// loop between manuals and is refused.
OtherStep viewOtherManual(Session& s, int code, bool crossed);

// Opens the Info manual at its node (its Top when it has no such node),
// importing it when needed: opened with the node's page as next; "dir" gives
// the directory page's command; otherwise the page saying why not is shown
// under code, and next is the user's choice there.
OtherStep viewOpenManual(Session& s, int code, const std::string& manual, const std::string& node);

// The page of the open database whose title is the node's name (letter
// case counting, else ignored), pages of other manuals passed over; -1 when
// none has it.
int viewFindNodePage(Session& s, const std::string& node);
