// No binding module yet: nothing is bound, so nothing can have changed.
#include "resident/res_hooks.h"

bool resBindKeys(ResBindings& b, const ResKeys&, std::string*) {
  b.made = false;
  b.saved.clear();
  b.ours.clear();
  return true;
}

bool resUnbindKeys(ResBindings& b) {
  b.made = false;
  return true;
}

bool resShowElsewhere(const ResKeys&) { return false; }
