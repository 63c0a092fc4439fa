// Facts about the device that the shell scenes route on, installed once per world by the app
// (`world.AddSystem<ShellSettings>()`). Tests set them directly instead of changing the
// process environment.
#pragma once

#include <functional>
#include <string>

#include "pp/core/world.h"
#include "pp/l10n/system_language.h"

namespace pp {

class ShellSettings final : public System {
 public:
  /// The platform's system language; by default read from LC_ALL / LC_MESSAGES / LANG.
  l10n::SystemLanguage systemLanguage = l10n::DetectSystemLanguage();
  // Face tracking for the neck and spine games: FaceTrackingSupport and
  // IsFaceTrackingAvailable (pp/navigation/room_games.h).
  /// The game's version ("0.1.0"), shown by the settings and the debug version text.
  std::string appVersion = "0.1.0";
  /// A debug build shows the developer tools (QVRDevBuildDisabler, the version text).
  bool debugBuild = false;
  /// Deletes everything stored about the child (the app binds it to its data folder, the
  /// workout store, the preferences, the analytics queue and the reminders). False, with the
  /// reason, when something was left.
  std::function<bool(std::string* error)> deleteChildData;
  /// A movement recording stands in for the camera (`--movement`): no camera is asked for.
  bool cameraStandIn = false;

  /// The world's settings, or the defaults when none were installed.
  static const ShellSettings& Of(World& world);
};

}  // namespace pp
