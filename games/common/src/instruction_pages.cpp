// What each camera game shows before its calibration. The pictures are drawn by
// scripts/make-instruction-art from the games' own art; the clips are filmed from the games
// by pebble-pals-instruction-videos (scripts/make-instruction-videos).
#include <filesystem>

#include "pp/games/common/instruction_screen.h"
#include "pp/render/sprite.h"

namespace pp::games::common {

namespace {

using shell::onboarding::QVRVisualInfo;
using shell::onboarding::QVRVisualInfoType;

// Pictures stay asset names under instructions/, to be looked up later; nothing is loaded here.
std::string Pic(const char* file) { return std::string("instructions/") + file; }

QVRVisualInfo Picture(const char* file, const char* caption) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::Image;
  p.sprite = Pic(file);
  p.caption = caption;
  return p;
}

// Takes exactly two pictures, one for each of the two slots that BuildInstructionScreen puts into
// the group.
QVRVisualInfo Group(const char* a, const char* b, const char* caption) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::MultipleImages;
  p.multiSprites = {Pic(a), Pic(b)};
  p.caption = caption;
  return p;
}

/// The movement, shown for ever: `seconds` per picture, a longer rest on the last one.
QVRVisualInfo Moves(std::initializer_list<const char*> files, const char* caption, float seconds = 0.9f) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::ImageSequence;
  // The order of the list is the order of the sequence, and a file may appear more than once: the
  // bunny goes rest, left, rest, right, so each lift starts from the rest picture.
  for (const char* f : files) p.sequenceSprites.push_back(Pic(f));
  p.timeBetweenImages = seconds;
  p.repeats = true;
  p.repeatCount = -1;
  // The rest grows with the step: 0.9 s per picture gives 1.35 s before the restart, 1.1 s gives
  // 1.65 s.
  p.delayBeforeRestart = seconds * 1.5f;
  p.caption = caption;
  return p;
}

QVRVisualInfo Clip(const char* file, const char* caption) {
  QVRVisualInfo p;
  p.type = QVRVisualInfoType::Video;
  // Unlike Pic, this adds no instructions/ prefix, so the caller names the subfolder itself; the
  // frog's clip comes from games/frog.
  p.video = Assets::Folder() / file;
  p.caption = caption;
  return p;
}

}  // namespace

// Each game with pages gets four, in the same order: a setup picture, a pair of pictures, the
// looping movement and the clip. BuildInstructionScreen makes one dot per entry, so a page can be
// added or removed here without touching the layout. The last entry matters most: a first-time
// player gets the start button only on reaching it.
std::vector<QVRVisualInfo> InstructionPages(catalog::WorkoutType game) {
  using catalog::WorkoutType;
  switch (game) {
    case WorkoutType::HipFlexion:
      return {Picture("standing_setup.svg", "Instruction Place Laptop"),
              Group("standing_too_close.svg", "standing_whole_body.svg", "Instruction Step Back"),
              Moves({"bunny_move_rest.svg", "bunny_move_left.svg", "bunny_move_rest.svg", "bunny_move_right.svg"},
                    "Instruction Bunny Lift"),
              Clip("instructions/bunny.mp4", "Instruction Bunny Video")};
    case WorkoutType::KneeExtension:
      return {Picture("sideways_setup.svg", "Instruction Setup Sideways"),
              Group("sideways_facing.svg", "sideways_side_on.svg", "Instruction Sideways"),
              Moves({"caterpillar_move_bent.svg", "caterpillar_move_straight.svg"}, "Instruction Caterpillar Kick", 1.1f),
              Clip("instructions/caterpillar.mp4", "Instruction Caterpillar Video")};
    case WorkoutType::ShoulderFlexion:
      return {Picture("arms_setup.svg", "Instruction Place Laptop"),
              Group("arms_too_close.svg", "arms_in_frame.svg", "Instruction Burger Frame"),
              Moves({"burger_move_down.svg", "burger_move_left.svg", "burger_move_down.svg", "burger_move_right.svg",
                     "burger_move_both.svg"},
                    "Instruction Burger Raise"),
              Clip("instructions/burger.mp4", "Instruction Burger Video")};
    case WorkoutType::NeckExtension:
      return {Picture("face_setup.svg", "Instruction Setup Face"),
              Group("face_off_centre.svg", "face_centred.svg", "Instruction Face Frame"),
              Moves({"frog_move_level.svg", "frog_move_up.svg", "frog_move_mouth.svg"},
                    "Instruction Frog Tilt", 1.1f),
              Clip("games/frog/kiwi_easy.mp4", "Instruction Frog Video")};
    case WorkoutType::SpineExtension:
      // The pair of face pictures is shared with NeckExtension, so changing those files changes
      // both games.
      return {Picture("sloth_setup.svg", "Instruction Setup Face"),
              Group("face_off_centre.svg", "face_centred.svg", "Instruction Face Frame"),
              Moves({"sloth_move_slouch.svg", "sloth_move_tall.svg", "sloth_move_mouth.svg"},
                    "Sit up tall, then open your mouth to feed the sloth!", 1.1f),
              Clip("instructions/sloth.mp4", "Instruction Sloth Video")};
    // Listed by name instead of a default label, so that a compiler can warn when a new workout
    // type has no case.
    case WorkoutType::NONE:
      break;
  }
  // An empty list is a valid answer: BuildInstructionScreen then hides its canvas and does not
  // open the screen.
  return {};
}

}  // namespace pp::games::common
