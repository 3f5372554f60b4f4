// The toolkit's state: one record per module (screen, mouse, timer, dialogs,
// error boxes, menu table, colours), and the parts it runs on, the platform
// machine and the working heap (given to the constructor). Every toolkit operation that keeps or reads
// state, or touches the machine, takes the Ui first; one Ui is one screen's
// toolkit.
#pragma once

#include "dos/heap.h"
#include "platform/pc.h"
#include "ui/dlg.h"
#include "ui/errbox.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vidstate.h"
#include "ui/win.h"

struct Ui {
  Ui(Pc& pcIn, Heap& heapIn) : pc(pcIn), heap(heapIn) {}
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Pc& pc;      // the machine whose screen, keyboard, mouse and clock these are
  Heap& heap;  // the working heap the saved screen areas come from

  VidModule vid;
  MouModule mou;
  TmrModule tmr;
  DlgModule dlg;
  ErrBoxModule errbox;
  MenuModule menu;
  WinModule win;
};
