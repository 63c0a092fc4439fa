// Builders of the shell scenes, registered under their scene names, and the placeholders of
// the scenes whose own content comes later (the five games and the progress graphs).
#pragma once

#include <functional>

namespace pp {

class World;

/// Registers the splash, menu, character selection, pet room, transition and language scenes.
/// `roomContent` builds the pet and everything of the pet room beyond the shell (background,
/// music, game buttons, the way back); the app passes the pet's builder. Without it the room
/// shows the chosen pet as a still picture.
void RegisterShellScenes(World& world, std::function<void(World&)> roomContent = {});
/// Registers a placeholder under each game scene name and the graph scene name: its title and
/// a back button that leaves the way the real scene will (games to the room, graphs to the
/// menu). A scene already registered under a name is left alone.
void RegisterPlaceholderScenes(World& world);

}  // namespace pp
