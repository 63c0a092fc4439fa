// Start-up registration of analytics: when created (once per run; it survives scene loads)
// it registers the super-properties "$city" = "happy_city" and "$region" = "fantasy_land",
// which stand in for any location a collector could derive, and sends "AppStarted". With the
// stored choice "OptOutTracking" = 1 it opts the client out instead.
#pragma once

#include "pp/core/singleton.h"

namespace pp {

class QVRMixpanel : public PersistentSingleton<QVRMixpanel> {
 public:
  static constexpr const char* kOptOutTrackingKey = "OptOutTracking";

  /// Opts the analytics client out for good and stores "OptOutTracking" = 1 (settings panel).
  void StopTracking();

 protected:
  void OnSingletonSetUp() override;
};

}  // namespace pp
