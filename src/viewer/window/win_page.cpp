// The short name the page window's drawing shows, kept in the session.
#include "text/str.h"
#include "viewer/window/pagewin.h"
#include "viewer/loop/session.h"
#include "viewer/window/winstate.h"

void winSetShortName(Session& s, const char* name, int isFileName) {
  strCopyMax(s.shortName, name ? name : "", winShortNameRoom);
  s.shortNameIsFile = isFileName != 0;
}

const char* winShortNameText(Session& s) { return s.shortName; }
bool winShortNameIsFile(Session& s) { return s.shortNameIsFile; }
