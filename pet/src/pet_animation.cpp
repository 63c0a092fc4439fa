/*
 * Builds the pet's bone animations in code and offers calls that start them. Clip tables for cat
 * and dog are keyed by state name; the controller takes its state lengths from the cat's table and
 * joins the states with trigger and end-of-state transitions. Tables and controller are built on
 * first use and then shared as const data. PetAnimationManager passes triggers to its animator and
 * clears competing ones where a leftover would disturb the new animation. A new animation
 * therefore needs a clip, a state, a trigger parameter and a way out of the state.
 */
#include "pp/pet/pet_animation.h"

#include <array>

#include "pp/pet/character_actions.h"

namespace pp {

namespace {
using anim::BoneClip;
using anim::BoneKey;
using anim::BonePose;
using anim::BoneTrack;
using anim::Condition;
using anim::SlotKey;
using anim::SlotTrack;
using anim::StateDef;
using anim::Transition;

// Rotation is in degrees and scale is a factor, so P() with no arguments is the neutral pose that
// many tracks below start from and return to.
BonePose P(float dx = 0, float dy = 0, float rot = 0, float sx = 1, float sy = 1) { return {{dx, dy}, rot, {sx, sy}}; }
BoneTrack T(std::string bone, std::vector<BoneKey> keys) { return {std::move(bone), std::move(keys)}; }
SlotTrack S(std::string slot, std::vector<SlotKey> keys) { return {std::move(slot), std::move(keys)}; }

/// A rotation swinging between `a` and `b` every `half` seconds over `length`.
BoneTrack Swing(std::string bone, float a, float b, float half, float length, float dy = 0) {
  // Even keys take `a` and odd keys `b`. Swing("Tail", -6, 8, 0.75f, 2.25f) gives -6, 8, -6, 8 at
  // 0, 0.75, 1.5 and 2.25. The small margin on `length` keeps the last key when repeated float
  // addition lands slightly past it. For a looping clip, pass a length one `half` short of the
  // clip's: in the 3-second idle the next key would fall at 3.0 with -6 again, which the key at 0
  // already provides.
  std::vector<BoneKey> keys;
  int i = 0;
  for (float t = 0; t <= length + 1e-4f; t += half, ++i) keys.push_back({t, P(0, dy, i % 2 ? b : a)});
  return T(std::move(bone), std::move(keys));
}

// The clip is filled while still mutable and handed out as a pointer to const, so holders of the
// shared clip cannot change it through that pointer.
std::shared_ptr<const BoneClip> Clip(std::string name, float length, bool loop, std::vector<BoneTrack> bones,
                                     std::vector<SlotTrack> slots) {
  auto c = std::make_shared<BoneClip>();
  c->name = std::move(name);
  c->length = length;
  c->loop = loop;
  c->bones = std::move(bones);
  c->slots = std::move(slots);
  return c;
}

// One walk cycle for both directions: `dir` is 1 for right and -1 for left, and as a factor of the
// x scale it mirrors the whole rig. The rig rises twice per 0.6-second cycle, at 0.15 and 0.45,
// matching the lift of the left paw and then the right.
std::shared_ptr<const BoneClip> Walk(const char* name, float dir) {
  // The lean changes sign together with the mirroring: -3 degrees to the right, 3 to the left, and
  // 1.3 times that (3.9) at the top of each hop.
  const float lean = -3.0f * dir;
  return Clip(name, 0.6f, true,
              {T("Rig", {{0.0f, P(0, 0, lean, 1.04f * dir, 0.96f)}, {0.15f, P(0, 0.22f, lean * 1.3f, 0.98f * dir, 1.03f)},
                         {0.3f, P(0, 0, lean, 1.04f * dir, 0.96f)}, {0.45f, P(0, 0.22f, lean * 1.3f, 0.98f * dir, 1.03f)}}),
               T("PawLeft", {{0.0f, P()}, {0.15f, P(0, 0.1f)}, {0.3f, P()}}),
               T("PawRight", {{0.3f, P()}, {0.45f, P(0, 0.1f)}, {0.6f, P()}}),
               T("Head", {{0.0f, P(0, 0, 2)}, {0.3f, P(0, 0, -2)}}), Swing("Tail", -12, 12, 0.15f, 0.45f)},
              {S("Eyes", {{0, "open"}}), S("Mouth", {{0, "smile"}})});
}

// The map key is the state name, which MakeController uses to look up lengths; the name inside the
// clip is separate. A clip stored under a key that matches no state would not affect the
// controller.
std::map<std::string, std::shared_ptr<const BoneClip>, std::less<>> MakeClips(PetKind kind) {
  // The dog's ears hang from their tops and swing further; the cat's stand on their bases.
  const float ear = kind == PetKind::Dog ? 1.2f : 1.0f;
  std::map<std::string, std::shared_ptr<const BoneClip>, std::less<>> c;
  // Repeated neutral keys hold a part still until its twitch: the left ear waits from 0 to 2.2,
  // flicks at 2.3 and is back at 2.45. Without the key at 2.2 it would drift towards the flick for
  // the whole time. The flick is 12 degrees for the cat and 14.4 for the dog.
  c[pet_states::kIdle] = Clip(
      "idle", 3.0f, true,
      {T("Body", {{0.0f, P()}, {0.75f, P(0, 0, 0, 1.01f, 1.025f)}, {1.5f, P()}, {2.25f, P(0, 0, 0, 1.01f, 1.025f)}}),
       T("Head", {{0.0f, P()}, {1.0f, P(0, 0.02f, 3)}, {2.0f, P(0, 0, -2)}}),
       Swing("Tail", -6, 8, 0.75f, 2.25f),
       T("EarLeft", {{0.0f, P()}, {2.2f, P()}, {2.3f, P(0, 0, 12 * ear)}, {2.45f, P()}}),
       T("EarRight", {{0.0f, P()}, {0.9f, P()}, {1.0f, P(0, 0, -8 * ear)}, {1.12f, P()}})},
      {S("Eyes", {{0, "open"}, {2.0f, "closed"}, {2.12f, "open"}}), S("Mouth", {{0, "smile"}})});
  c[pet_states::kWalkRight] = Walk("walk_right", 1.0f);
  c[pet_states::kWalkLeft] = Walk("walk_left", -1.0f);
  // A squash at 0.18 leads into the jump, which peaks at 0.5 together with the paws and ears; a
  // smaller hop follows at 1.0. Rig, paws and ears need to keep sharing these times to look like
  // one movement.
  c[pet_states::kWelcome] = Clip(
      "welcome", 1.6f, false,
      {T("Rig", {{0.0f, P()}, {0.18f, P(0, -0.05f, 0, 1.1f, 0.88f)}, {0.5f, P(0, 0.8f, 0, 0.95f, 1.08f)},
                 {0.8f, P(0, 0, 0, 1.1f, 0.9f)}, {1.0f, P(0, 0.25f)}, {1.2f, P(0, 0, 0, 1.04f, 0.96f)}, {1.6f, P()}}),
       T("PawLeft", {{0.2f, P()}, {0.5f, P(-0.05f, 0.35f, -20)}, {0.8f, P()}}),
       T("PawRight", {{0.2f, P()}, {0.5f, P(0.05f, 0.35f, 20)}, {0.8f, P()}}),
       T("EarLeft", {{0.2f, P()}, {0.5f, P(0, 0, 10 * ear)}, {0.9f, P()}}),
       T("EarRight", {{0.2f, P()}, {0.5f, P(0, 0, -10 * ear)}, {0.9f, P()}}), Swing("Tail", -15, 15, 0.12f, 1.56f)},
      {S("Eyes", {{0, "happy"}, {1.4f, "open"}}), S("Mouth", {{0, "smile"}, {0.3f, "open"}, {1.2f, "smile"}})});
  // Two equal hops peak at 0.15 and 0.45, and the body is neutral from 0.8. The tail keeps wagging
  // to the end of the clip.
  c[pet_states::kHappy] = Clip(
      "happy", 1.2f, false,
      {T("Rig", {{0.0f, P()}, {0.15f, P(0, 0.3f, 0, 0.97f, 1.04f)}, {0.3f, P(0, 0, 0, 1.06f, 0.94f)},
                 {0.45f, P(0, 0.3f, 0, 0.97f, 1.04f)}, {0.6f, P(0, 0, 0, 1.06f, 0.94f)}, {0.8f, P()}}),
       T("Head", {{0.0f, P()}, {0.2f, P(0, 0, 8)}, {0.5f, P(0, 0, -8)}, {0.8f, P()}}),
       Swing("Tail", -16, 16, 0.1f, 1.2f)},
      {S("Eyes", {{0, "happy"}, {1.0f, "open"}}), S("Mouth", {{0, "open"}, {0.9f, "smile"}})});
  // The body shakes 0.04 to either side between 1.0 and 1.2, while the mouth is open from 1.0 to
  // 1.3. Eyes and mouth change back at 1.95, before the head, ears and tail reach neutral at 2.2.
  c[pet_states::kHungry] = Clip(
      "hungry", 2.2f, false,
      {T("Head", {{0.0f, P()}, {0.4f, P(0, -0.08f, 10)}, {1.6f, P(0, -0.08f, 10)}, {2.2f, P()}}),
       T("Body", {{0.4f, P(0, 0, 0, 1.02f, 0.97f)}, {1.0f, P(0.04f, 0, 0, 1.02f, 0.97f)}, {1.1f, P(-0.04f, 0, 0, 1.02f, 0.97f)},
                  {1.2f, P(0.04f, 0, 0, 1.02f, 0.97f)}, {1.3f, P(0, 0, 0, 1.02f, 0.97f)}, {2.2f, P()}}),
       T("EarLeft", {{0.0f, P()}, {0.4f, P(0, 0, 25 * ear)}, {1.8f, P(0, 0, 25 * ear)}, {2.2f, P()}}),
       T("EarRight", {{0.0f, P()}, {0.4f, P(0, 0, -25 * ear)}, {1.8f, P(0, 0, -25 * ear)}, {2.2f, P()}}),
       T("Tail", {{0.0f, P()}, {0.4f, P(0, -0.05f, 30)}, {1.8f, P(0, -0.05f, 30)}, {2.2f, P()}})},
      {S("Eyes", {{0, "sad"}, {1.95f, "open"}}), S("Mouth", {{0, "sad"}, {1.0f, "open"}, {1.3f, "sad"}, {1.95f, "smile"}})});
  // A yawn and then a slump: the eyes are closed and the mouth open from 0.3 to 1.2, the head
  // stays raised until 1.1 and has sunk by 1.5.
  c[pet_states::kBored] = Clip(
      "bored", 2.2f, false,
      {T("Head", {{0.0f, P()}, {0.3f, P(0, 0.05f, -6)}, {1.1f, P(0, 0.05f, -6)}, {1.5f, P(0, -0.05f, 7)}, {2.2f, P()}}),
       T("Body", {{0.0f, P()}, {0.7f, P(0, 0, 0, 0.98f, 1.05f)}, {1.2f, P()}}),
       T("PawLeft", {{0.2f, P()}, {0.6f, P(-0.06f, 0.12f, -10)}, {1.1f, P()}}),
       T("Tail", {{0.0f, P()}, {1.3f, P(0, -0.04f, 25)}, {2.0f, P(0, -0.04f, 25)}, {2.2f, P()}})},
      {S("Eyes", {{0, "open"}, {0.3f, "closed"}, {1.2f, "sad"}, {2.0f, "open"}}),
       S("Mouth", {{0, "smile"}, {0.3f, "open"}, {1.2f, "sad"}, {2.0f, "smile"}})});
  // The left paw pumps between heights 0.28 and 0.16 while the body rocks, which reads as
  // scratching; from 1.0 the head and ears droop instead.
  c[pet_states::kDirty] = Clip(
      "dirty", 2.0f, false,
      {T("Body", {{0.0f, P()}, {0.2f, P(0, 0, 6)}, {0.4f, P(0, 0, -6)}, {0.6f, P(0, 0, 6)}, {0.8f, P(0, 0, -6)}, {1.0f, P()}}),
       T("PawLeft", {{0.0f, P()}, {0.2f, P(0.05f, 0.28f, 30)}, {0.3f, P(0.05f, 0.16f, 20)}, {0.4f, P(0.05f, 0.28f, 30)},
                     {0.5f, P(0.05f, 0.16f, 20)}, {0.6f, P(0.05f, 0.28f, 30)}, {0.8f, P()}}),
       T("Head", {{0.0f, P()}, {1.0f, P(0, -0.04f, 8)}, {1.7f, P(0, -0.04f, 8)}, {2.0f, P()}}),
       T("EarLeft", {{0.0f, P()}, {1.0f, P(0, 0, 20 * ear)}, {1.7f, P(0, 0, 20 * ear)}, {2.0f, P()}}),
       T("EarRight", {{0.0f, P()}, {1.0f, P(0, 0, -20 * ear)}, {1.7f, P(0, 0, -20 * ear)}, {2.0f, P()}})},
      {S("Eyes", {{0, "closed"}, {0.9f, "sad"}, {1.8f, "open"}}), S("Mouth", {{0, "sad"}, {1.8f, "smile"}})});
  // Loops, and the controller gives it no end-of-state transition, so the pet keeps looking up
  // until one of the any-state triggers takes over.
  c[pet_states::kLookAtFood] = Clip(
      "look_at_food", 1.2f, true,
      {T("Head", {{0.0f, P(0, 0.08f, -5)}, {0.6f, P(0, 0.1f, 5)}}), T("Rig", {{0.0f, P(0, 0.03f)}, {0.6f, P(0, 0.05f)}}),
       Swing("Tail", -15, 15, 0.2f, 1.0f)},
      {S("Eyes", {{0, "up"}}), S("Mouth", {{0, "smile"}, {0.4f, "lick"}, {0.8f, "smile"}})});
  c[pet_states::kFoodDropToTray] = Clip(
      "food_drop", 1.2f, false,
      {T("Head", {{0.0f, P()}, {0.3f, P(0, -0.12f, 12)}, {0.9f, P(0, -0.12f, 12)}, {1.2f, P()}}),
       T("EarLeft", {{0.0f, P()}, {0.3f, P(0, 0, 18 * ear)}, {0.9f, P(0, 0, 18 * ear)}, {1.2f, P()}}),
       T("EarRight", {{0.0f, P()}, {0.3f, P(0, 0, -18 * ear)}, {0.9f, P(0, 0, -18 * ear)}, {1.2f, P()}})},
      {S("Eyes", {{0, "sad"}, {1.05f, "open"}}), S("Mouth", {{0, "sad"}, {1.05f, "smile"}})});
  // The head dips three times, at 0.15, 0.45 and 0.75, and the mouth closes near the bottom of
  // each dip. The state goes on to the happy one, so the happy eyes carry across.
  c[pet_states::kEat] = Clip(
      "eat", 1.0f, false,
      {T("Head", {{0.0f, P()}, {0.15f, P(0, -0.1f, 0, 1.03f, 0.97f)}, {0.3f, P(0, -0.06f)}, {0.45f, P(0, -0.1f, 0, 1.03f, 0.97f)},
                  {0.6f, P(0, -0.06f)}, {0.75f, P(0, -0.1f, 0, 1.03f, 0.97f)}, {1.0f, P()}}),
       Swing("Tail", -12, 12, 0.15f, 0.9f)},
      {S("Eyes", {{0, "happy"}}),
       S("Mouth", {{0, "open"}, {0.2f, "smile"}, {0.3f, "open"}, {0.45f, "smile"}, {0.6f, "open"}, {0.75f, "smile"}})});
  // Spin: the rotation ends at 360 and steps to 0 (the same look) so the next state does
  // not blend back through a full turn.
  c[pet_states::kPlaying] = Clip(
      "playing", 2.6f, false,
      {T("Rig", {{0.0f, P()}, {0.2f, P(0, -0.05f, 0, 1.1f, 0.9f)}, {0.55f, P(0, 0.9f, 180)}, {0.9f, P(0, 0, 360, 1.08f, 0.92f)},
                 {1.1f, P(0, 0, 360)}, {1.1001f, P()}, {1.35f, P(0, 0.45f, 0, 0.96f, 1.05f)}, {1.6f, P(0, 0, 0, 1.06f, 0.94f)},
                 {1.8f, P()}, {2.0f, P(0, 0.2f)}, {2.2f, P(0, 0, 0, 1.04f, 0.96f)}, {2.6f, P()}}),
       T("PawLeft", {{0.2f, P()}, {0.55f, P(-0.05f, 0.3f, -25)}, {0.9f, P()}, {1.35f, P(-0.05f, 0.3f, -25)}, {1.6f, P()}}),
       T("PawRight", {{0.2f, P()}, {0.55f, P(0.05f, 0.3f, 25)}, {0.9f, P()}, {1.35f, P(0.05f, 0.3f, 25)}, {1.6f, P()}}),
       Swing("Tail", -18, 18, 0.1f, 2.5f)},
      {S("Eyes", {{0, "happy"}, {2.4f, "open"}}), S("Mouth", {{0, "open"}, {2.3f, "smile"}})});
  {
    // Head and mouth tracks are generated together so that the laps stay in step.
    std::vector<BoneKey> head{{0.0f, P()}, {0.25f, P(0, -0.16f, 6)}};
    std::vector<SlotKey> mouth{{0, "smile"}};
    bool up = true;
    // Runs for 0.4, 0.6 and so on up to 1.8, eight keys in all. The head alternates between -0.12
    // and -0.16, and each mouth key comes 0.1 earlier: "lick" at 0.3, "smile" at 0.5. The bound of
    // 1.9 lies midway between two steps, so float rounding cannot add or drop a lap. Key times
    // must stay ascending, so the loop has to end before the closing keys at 1.95 and 2.2.
    for (float t = 0.4f; t < 1.9f; t += 0.2f, up = !up) {
      head.push_back({t, P(0, up ? -0.12f : -0.16f, 6)});
      mouth.push_back({t - 0.1f, up ? "lick" : "smile"});
    }
    head.push_back({2.2f, P()});
    mouth.push_back({1.95f, "smile"});
    c[pet_states::kDrink] = Clip("drink", 2.2f, false, {T("Head", head), Swing("Tail", -8, 8, 0.35f, 2.1f)},
                                 {S("Eyes", {{0, "open"}, {0.25f, "closed"}, {2.0f, "happy"}}), S("Mouth", mouth)});
  }
  // The right paw reaches its highest point at 0.4. PetManager pushes or pops the balloon 0.375
  // seconds into its routines, so retiming this swing means changing those waits too.
  c[pet_states::kBalloon] = Clip(
      "balloon", 1.1f, false,
      {T("Rig", {{0.0f, P()}, {0.15f, P(0, -0.05f, 0, 1.08f, 0.9f)}, {0.4f, P(0, 0.5f, 0, 0.95f, 1.06f)},
                 {0.7f, P(0, 0, 0, 1.06f, 0.94f)}, {1.1f, P()}}),
       T("Head", {{0.0f, P()}, {0.4f, P(0, 0.05f, -12)}, {0.7f, P()}}),
       T("PawRight", {{0.15f, P()}, {0.4f, P(0.05f, 0.35f, 30)}, {0.7f, P()}}), Swing("Tail", -15, 15, 0.12f, 1.08f)},
      {S("Eyes", {{0, "up"}, {0.6f, "happy"}}), S("Mouth", {{0, "smile"}, {0.3f, "open"}, {0.9f, "smile"}})});
  // A loop that lasts as long as the patting. The ears have a single key each, which simply holds
  // them folded.
  c[pet_states::kStroke] = Clip(
      "stroke", 1.6f, true,
      {T("Head", {{0.0f, P(0, -0.02f, -8)}, {0.8f, P(0, -0.03f, -11)}}),
       T("Body", {{0.0f, P()}, {0.8f, P(0, 0, -3, 1.01f, 0.99f)}}),
       T("EarLeft", {{0.0f, P(0, 0, 15 * ear)}}), T("EarRight", {{0.0f, P(0, 0, -15 * ear)}}), Swing("Tail", -10, 10, 0.8f, 0.8f)},
      {S("Eyes", {{0, "closed"}}), S("Mouth", {{0, "smile"}})});
  // The first of three cleaning clips: this one plays once, the next loops while cleaning goes on,
  // and the last shakes the pet dry.
  c[pet_states::kIntroCleaning] = Clip(
      "intro_cleaning", 0.5f, false, {T("Rig", {{0.0f, P()}, {0.25f, P(0, 0, 0, 0.94f, 1.05f)}, {0.5f, P(0, 0, 0, 1.02f, 0.98f)}})},
      {S("Eyes", {{0, "closed"}}), S("Mouth", {{0, "smile"}})});
  c[pet_states::kIdleCleaning] = Clip(
      "idle_cleaning", 0.8f, true,
      {T("Body", {{0.0f, P(0, 0, -4)}, {0.4f, P(0, 0, 4)}}), T("Head", {{0.0f, P(0, 0, 5)}, {0.4f, P(0, 0, -5)}}),
       Swing("Tail", -14, 14, 0.2f, 0.6f)},
      {S("Eyes", {{0, "closed"}}), S("Mouth", {{0, "open"}, {0.4f, "smile"}})});
  // Unlike in the other clips, both ears turn the same way at once, following the shake: at 0.1
  // the rig is at 10 degrees and the ears at 15 and 10 (times the ear factor).
  c[pet_states::kOutroCleaning] = Clip(
      "outro_cleaning", 0.7f, false,
      {T("Rig", {{0.0f, P()}, {0.1f, P(0, 0, 10)}, {0.2f, P(0, 0, -10)}, {0.3f, P(0, 0, 8)}, {0.4f, P(0, 0, -8)}, {0.5f, P(0, 0, 4)}, {0.7f, P()}}),
       T("EarLeft", {{0.0f, P()}, {0.1f, P(0, 0, 15 * ear)}, {0.2f, P(0, 0, -10 * ear)}, {0.3f, P(0, 0, 12 * ear)}, {0.5f, P()}}),
       T("EarRight", {{0.0f, P()}, {0.1f, P(0, 0, 10 * ear)}, {0.2f, P(0, 0, -15 * ear)}, {0.3f, P(0, 0, 10 * ear)}, {0.5f, P()}})},
      {S("Eyes", {{0, "closed"}, {0.5f, "happy"}}), S("Mouth", {{0, "open"}, {0.6f, "smile"}})});
  return c;
}

// Yields a factory and not an object: the controller is shared, so it stores how to create a
// behaviour of type B.
template <class B>
std::function<std::unique_ptr<anim::StateBehaviour>()> Make() {
  return [] { return std::make_unique<B>(); };
}

// Declares the triggers, then the states, then the transitions. All three are tied together by
// plain strings, so a trigger name has to match here, in the transitions and in the calls of
// PetAnimationManager.
std::shared_ptr<const anim::AnimatorController> MakeController() {
  auto ctrl = std::make_shared<anim::AnimatorController>();
  ctrl->name = "Pet";
  for (const char* t : {"Pet_Idle", "Pet_Hungry", "Pet_Look_At_Food", "Pet_Food_Drop_To_Tray", "Pet_Gulp", "Pet_Playing",
                        "Pet_Bored", "Pet_Dirty", "Pet_Cleaning", "Pet_Cleaning_Idle", "Pet_Stop_Cleaning", "Pet_Happy",
                        "Pet_Balloon_Interaction", "Pet_Stroke", "Pet_Stop_Stroke", "Pet_Walk_Right", "Pet_Walk_Left",
                        "Pet_Welcome", "Pet_Drink", "Pet_Tap", "Pet_Walk_Right2", "Pet_Walk_Left2", "Pet_Toy_Want"})
    ctrl->parameters.push_back({t, anim::Parameter::Type::Trigger});

  // Lengths follow the cat's clips (the dog's have the same timing).
  const auto& clips = PetBoneClips(PetKind::Cat);
  anim::Layer& base = ctrl->base();
  base.defaultState = pet_states::kIdle;
  auto state = [&](const char* name, std::vector<std::function<std::unique_ptr<anim::StateBehaviour>()>> behaviours = {}) {
    StateDef s;
    s.name = name;
    auto it = clips.find(name);
    // The length decides when end-of-state transitions fire. A state without a clip falls back to
    // one second.
    s.length = it != clips.end() ? it->second->length : 1.0f;
    s.behaviours = std::move(behaviours);
    base.states.push_back(std::move(s));
  };
  using namespace pet_states;
  state(kIdle, {Make<PetIdleStateBehaviour>()});
  state(kWalkLeft);
  state(kWalkRight);
  state(kWelcome);
  state(kHungry);
  state(kBored);
  state(kDirty);
  state(kLookAtFood);
  state(kFoodDropToTray);
  state(kEat, {Make<PetEatStateBehaviour>()});
  state(kHappy, {Make<PetHappyStateBehaviour>()});
  state(kPlaying, {Make<PetPlayStateBehaviour>()});
  state(kDrink, {Make<PetDrinkStateBehaviour>()});
  state(kBalloon);
  state(kStroke);
  state(kIntroCleaning);
  state(kIdleCleaning);
  state(kOutroCleaning);

  constexpr float kBlend = 0.1f;
  // Moves on as soon as the trigger is set, without waiting for the running state to finish.
  auto on = [&](const char* from, const char* to, const char* trigger) {
    base.transitions.push_back(Transition{from, to, {Condition::Trigger(trigger)}, false, 1.0f, kBlend});
  };
  // Has no condition: the state plays to its end and then moves on by itself.
  auto after = [&](const char* from, const char* to) {
    base.transitions.push_back(Transition{from, to, {}, true, 1.0f, kBlend});
  };
  const char* any = Transition::kAnyState;
  // Reactions interrupt whatever runs (the controller code decides when they may).
  on(any, kWelcome, "Pet_Welcome");
  on(any, kHungry, "Pet_Hungry");
  on(any, kBored, "Pet_Bored");
  on(any, kDirty, "Pet_Dirty");
  on(any, kLookAtFood, "Pet_Look_At_Food");
  on(any, kFoodDropToTray, "Pet_Food_Drop_To_Tray");
  on(any, kEat, "Pet_Gulp");
  on(any, kPlaying, "Pet_Playing");
  on(any, kDrink, "Pet_Drink");
  on(any, kHappy, "Pet_Happy");
  on(any, kBalloon, "Pet_Balloon_Interaction");
  on(any, kStroke, "Pet_Stroke");
  on(any, kIntroCleaning, "Pet_Cleaning");
  // Walking starts from idle and ends in it.
  on(kIdle, kWalkRight, "Pet_Walk_Right");
  // Walks start from idle or from the opposite walk, with no any-state transition, so a walk
  // request cannot break into a reaction.
  on(kIdle, kWalkLeft, "Pet_Walk_Left");
  on(kWalkLeft, kWalkRight, "Pet_Walk_Right");
  on(kWalkRight, kWalkLeft, "Pet_Walk_Left");
  on(kWalkLeft, kIdle, "Pet_Idle");
  on(kWalkRight, kIdle, "Pet_Idle");
  // Patting lasts until the finger lifts.
  on(kStroke, kIdle, "Pet_Stop_Stroke");
  // Cleaning: in, a loop while the soap is on the pet, out.
  after(kIntroCleaning, kIdleCleaning);
  // Covers soap that leaves before the intro is over, so the loop is skipped.
  on(kIntroCleaning, kOutroCleaning, "Pet_Stop_Cleaning");
  on(kIdleCleaning, kOutroCleaning, "Pet_Stop_Cleaning");
  // Soap that returns during the shake goes straight back to the loop, without a second intro.
  on(kOutroCleaning, kIdleCleaning, "Pet_Cleaning_Idle");
  after(kOutroCleaning, kIdle);
  // Eating ends happy; the other one-shot states go back to idle.
  after(kEat, kHappy);
  // Looping states are left out on purpose of this list, as they would otherwise end after one
  // round; eating is absent because it goes through the happy state first.
  for (const char* s : {kWelcome, kHungry, kBored, kDirty, kFoodDropToTray, kHappy, kPlaying, kDrink, kBalloon}) after(s, kIdle);
  return ctrl;
}
}  // namespace

// Both tables are built on the first call and live until the program ends, so the returned
// reference stays valid. Any kind other than Dog gets the cat's table.
const std::map<std::string, std::shared_ptr<const anim::BoneClip>, std::less<>>& PetBoneClips(PetKind kind) {
  static const std::array<std::map<std::string, std::shared_ptr<const anim::BoneClip>, std::less<>>, 2> clips{
      MakeClips(PetKind::Cat), MakeClips(PetKind::Dog)};
  return clips[kind == PetKind::Dog ? 1 : 0];
}

// Every caller shares this one controller.
std::shared_ptr<const anim::AnimatorController> PetAnimatorController() {
  static const std::shared_ptr<const anim::AnimatorController> ctrl = MakeController();
  return ctrl;
}

// ----- PetAnimationManager ----------------------------------------------------------------

void PetAnimationManager::OnSetUp() {
  // An animator assigned beforehand is kept; otherwise the one on the same object is used.
  if (!animator) animator.Reset(GetComponent<anim::Animator>());
}

// Without an animator the request is dropped silently, so callers need no check of their own.
void PetAnimationManager::Set(std::string_view trigger) {
  if (anim::Animator* a = animator.get()) a->SetTrigger(trigger);
}

void PetAnimationManager::Reset(std::string_view trigger) {
  if (anim::Animator* a = animator.get()) a->ResetTrigger(trigger);
}

// Also withdraws walk requests that were not used yet; one left over would start a walk as soon as
// idle is reached.
void PetAnimationManager::TriggerIdleAnimation() {
  Set("Pet_Idle");
  Reset("Pet_Walk_Right");
  Reset("Pet_Walk_Left");
}

void PetAnimationManager::TriggerLookAtFoodAnimation() {
  // A pending food-drop request would otherwise replace the look at the food.
  Reset("Pet_Food_Drop_To_Tray");
  Set("Pet_Look_At_Food");
}

// A stop request left from an earlier pat would end the new one at once, so it is cleared first.
void PetAnimationManager::TriggerPatAnimation() {
  Reset("Pet_Stop_Stroke");
  Set("Pet_Stroke");
}

// Picks the trigger from the state the animator is in. During a blend nothing is sent, and the
// request is not kept for later.
void PetAnimationManager::TriggerCleaningAnimation() {
  anim::Animator* a = animator.get();
  if (!a || a->IsInTransition(0)) return;
  const std::string& s = a->currentStateName(0);
  // Pet_Cleaning works from any state, so sending it while cleaning is under way would restart the
  // intro. It is cleared instead, along with a pending stop that would end the cleaning.
  if (s == pet_states::kIntroCleaning || s == pet_states::kOutroCleaning || s == pet_states::kIdleCleaning) {
    a->ResetTrigger("Pet_Cleaning");
    a->ResetTrigger("Pet_Stop_Cleaning");
    if (s != pet_states::kIdleCleaning) a->SetTrigger("Pet_Cleaning_Idle");
    return;
  }
  a->ResetTrigger("Pet_Stop_Cleaning");
  a->SetTrigger("Pet_Cleaning");
}

}  // namespace pp
