/*
 * Hands out one shared Config, constructed on the first call.
 */
#include "config/config_default.h"

Config& configDefault() {
  static Config config;
  return config;
}
