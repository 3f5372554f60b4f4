// The state the page window's drawing works from: the page window layout,
// the current page's facts and the short name.
#include "text/str.h"
#include "viewer/pagewin.h"
#include "viewer/winstate.h"

namespace {

WinLayout gLayout;
WinPage gPage;
char gShortName[winShortNameRoom + 1] = "";
bool gShortIsFile = false;

}  // namespace

WinLayout& winLayout() { return gLayout; }
WinPage& winPage() { return gPage; }

void winSetShortName(const char* name, int isFileName) {
  strCopyMax(gShortName, name ? name : "", winShortNameRoom);
  gShortIsFile = isFileName != 0;
}

const char* winShortNameText() { return gShortName; }
bool winShortNameIsFile() { return gShortIsFile; }
