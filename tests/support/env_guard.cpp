/*
 * Copies the old value before the first set(), since setenv may overwrite what getenv points to;
 * an empty old_ means unset.
 */
#include "support/env_guard.h"

#include <stdlib.h>

namespace tsupport {

EnvGuard::EnvGuard(const char* name, const char* value) : name_(name) {
  if (const char* old = ::getenv(name)) old_ = old;
  set(value);
}

EnvGuard::~EnvGuard() { set(old_ ? old_->c_str() : nullptr); }

void EnvGuard::set(const char* value) const {
  if (value != nullptr)
    ::setenv(name_.c_str(), value, 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace tsupport
