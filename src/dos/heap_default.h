// The process's default working heap.
#pragma once

#include "dos/heap.h"

// The process's default instance for code that does not yet get one passed in.
Heap& heapDefault();
