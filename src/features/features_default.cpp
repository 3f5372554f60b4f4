// The process's default feature records.
#include "features/features_default.h"

Features& featuresDefault() {
  // The process's default instance for code that does not yet get one passed in.
  static Features features;
  return features;
}
