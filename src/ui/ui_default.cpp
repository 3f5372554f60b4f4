#include "ui/ui_default.h"

#include "dos/heap_default.h"
#include "platform/pc_default.h"

// The process's default instance, for code that does not yet get one passed in.
Ui& uiDefault() {
  static Ui ui(pcDefault(), heapDefault());
  return ui;
}
