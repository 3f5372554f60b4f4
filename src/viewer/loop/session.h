// One viewer's whole state: the parts below the viewer it works on and
// everything that is the viewer's own (its state record, the page window's
// layout, page facts, short name and pointer zones, its page views). Every
// operation of the viewer and of start-up takes the session first; nothing
// of the viewer lives anywhere else, so that one process can run several.
//
// Use:
//   Session s;                  // a fresh start (some 40 KB: on the heap in tests)
//   viewerInit(s, start);       // ... viewerRun(s, code); viewerDone(s);
//   sessionReset(s);            // a fresh start again (tests)
#pragma once

#include <string>

#include "config/settings.h"
#include "dos/heap.h"
#include "features/features.h"
#include "kernel/kernel.h"
#include "platform/pc.h"
#include "ui/ui.h"
#include "viewer/window/pageview_viewer.h"
#include "viewer/window/pagewin.h"
#include "viewer/commands/search.h"
#include "viewer/loop/viewstate.h"
#include "viewer/window/winlayout.h"
#include "viewer/window/zone_page.h"

struct Session {
  // Sets everything up as at program start (sessionReset).
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The parts below the viewer, the session's own. The order is the order
  // of construction: the toolkit is built on the machine and the heap.
  Pc pc;
  Heap heap;
  Kernel kernel;
  Config config;
  Features features;
  Ui ui{pc, heap};

  // The viewer's own.
  ViewState view;
  WinLayout winLayout;      // the page window layout
  WinPage winPage;          // what the window drawing knows of the current page
  char shortName[winShortNameRoom + 1] = "";  // winSetShortName
  bool shortNameIsFile = false;
  ZonePage zonePage;        // the page window's pointer zones
  SearchState search;       // Find Text's text and where Find Again goes on
  std::string progName = "TAMBO";  // the program name in start-up messages

  // The page views over this session: the viewer's own (viewerInit puts it
  // into view.view) and the plain one used while none is set.
  ViewerPageView viewerView{*this};
  PlainPageView plainView{*this};
};

// Puts the session back to a fresh start: the viewer's own state as
// constructed, the feature records cleared, the kernel reset, the working
// heap initialised again, the configuration strings at their defaults and
// the toolkit's dialog and menu state forgotten. The machine is left as it
// is: starting it (a terminal or the headless machine) is the caller's.
void sessionReset(Session& s);
