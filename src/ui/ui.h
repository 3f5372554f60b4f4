// The toolkit's state: one record per module (screen, mouse, timer, dialogs,
// error boxes, menu table, colours), and the parts it runs on, the platform
// machine and the working heap. Every toolkit operation that keeps or reads
// state, or touches the machine, takes the Ui first; one Ui is one screen's
// toolkit.
#pragma once

#include "platform/pc.h"
#include "ui/dlg.h"
#include "ui/errbox.h"
#include "ui/menu.h"
#include "ui/mou.h"
#include "ui/tmr.h"
#include "ui/vidstate.h"
#include "ui/win.h"

struct Ui {
  explicit Ui(Pc& pcIn) : pc(pcIn) {}
  Ui(const Ui&) = delete;
  Ui& operator=(const Ui&) = delete;

  Pc& pc;  // the machine whose screen, keyboard, mouse and clock these are

  VidModule vid;
  MouModule mou;
  TmrModule tmr;
  DlgModule dlg;
  ErrBoxModule errbox;
  MenuModule menu;
  WinModule win;
};
