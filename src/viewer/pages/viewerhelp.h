// The viewer's own help for a database that has none: an imported Info
// manual or man page asks for it (its value ViewerHelp is on). F1 and the
// Help menu's "Using this Viewer" then open the viewer's bundled manual at
// its help topic, as they do in the bundled manual itself; going back
// returns to the manual the help was asked from.
#pragma once

#include <optional>

struct Session;

// For the help topic code in an open database that asks for the viewer's
// help and maps no help topic of its own: opens the bundled manual and gives
// the help topic's code to show there. nullopt for any other code or
// database, or when the bundled manual cannot be opened (the code then goes
// on as it would).
std::optional<int> viewHelpElsewhere(Session& s, int code);
