// Sets (or removes) one environment variable for the guard's lifetime and
// puts back what was there before, whatever way the test ends.
#pragma once

#include <optional>
#include <string>

namespace tsupport {

class EnvGuard {
 public:
  // value nullptr removes the variable.
  EnvGuard(const char* name, const char* value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  // Changes the variable again (nullptr removes it); the destructor still
  // restores the value from before the guard.
  void set(const char* value) const;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace tsupport
