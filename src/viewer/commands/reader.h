// The commands of the reader keys (viewer/loop/keymap.h): the node pointers
// a page names in its values Next, Prev and Up (each a page number), the
// page before shown at its end, the index look-up and its next match, a
// link of the page chosen by its text and a page chosen by its title (Tab
// completes both). Each is issued with the page it came from pushed: what
// finds nothing reports it and goes back there.
#pragma once

#include <optional>
#include <string>

struct Session;

std::optional<int> cmdNodeNext(Session& s);
std::optional<int> cmdNodePrev(Session& s);
std::optional<int> cmdNodeUp(Session& s);
std::optional<int> cmdBrowsePrevEnd(Session& s);
std::optional<int> cmdIndexLookup(Session& s);
std::optional<int> cmdIndexNext(Session& s);
std::optional<int> cmdMenuItem(Session& s);
std::optional<int> cmdGoNode(Session& s);

// A box titled title with text on its middle line and an [OK] button,
// waited on.
void readerMessage(Session& s, const char* title, const std::string& text);
