// The sloth game's sound and particle packs (played through QVR_FXActions).
#pragma once

#include "pp/fx/fx.h"

namespace pp::games::sloth {

struct SlothFxPacks {
  FXPackPtr shoot, bounce, toyCollect, toySparkles, curtain, countDown3, countDown2, countDown1, shatter, boom;
};

/// Made once; particles on layer 0 in front of the board.
const SlothFxPacks& SlothFx();

}  // namespace pp::games::sloth
