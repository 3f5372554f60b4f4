// The process's default Ui.
#pragma once

#include "ui/ui.h"

// The process's default instance, for code that does not yet get one passed
// in: the toolkit on pcDefault() and heapDefault().
Ui& uiDefault();
