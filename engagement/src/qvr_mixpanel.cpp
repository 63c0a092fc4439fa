/*
 * Starts analytics for a run unless the stored opt-out flag is 1, and on request stops it and
 * stores that flag for later runs.
 */
#include "pp/engagement/qvr_mixpanel.h"

#include "pp/analytics/client.h"
#include "pp/core/preferences.h"

namespace pp {

void QVRMixpanel::OnSingletonSetUp() {
  auto* client = world().GetSystem<analytics::Client>();
  if (!client) return;
  if (world().preferences().GetInt(kOptOutTrackingKey, 0) == 1) {
    client->OptOut();
    return;
  }
  // Registered before the first event, so that AppStarted already carries both.
  client->Register({{"$city", std::string("happy_city")}, {"$region", std::string("fantasy_land")}});
  client->Track("AppStarted");
}

void QVRMixpanel::StopTracking() {
  if (auto* client = world().GetSystem<analytics::Client>()) client->OptOut();
  world().preferences().SetInt(kOptOutTrackingKey, 1);
  world().preferences().Save();
}

}  // namespace pp
