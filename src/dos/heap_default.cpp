/*
 * Keeps one process-wide heap, built on first call without a region.
 */
#include "dos/heap_default.h"

Heap& heapDefault() {
  static Heap heap;
  return heap;
}
