/*
 * Returns the live manager's settings, or one shared set of defaults without them.
 */
#include "pp/pet/meta_settings.h"

namespace pp {

const MetaGameSettings& MetaSettingsManager::Settings() {
  static const MetaGameSettings defaults;
  const MetaSettingsManager* m = instance();
  return m && m->_settings ? *m->_settings : defaults;
}

}  // namespace pp
