#include "platform/pc_default.h"

// The process's default instance, for code that does not yet get one passed in.
Pc& pcDefault() {
  static Pc pc;
  return pc;
}
