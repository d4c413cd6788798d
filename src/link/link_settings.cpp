/*
 * Gives every caller the same LinkSettings instance, built on first use.
 */
#include "link/link_settings.h"

namespace zelbus {

LinkSettings& linkSettings() {
  static LinkSettings settings;
  return settings;
}

}  // namespace zelbus
