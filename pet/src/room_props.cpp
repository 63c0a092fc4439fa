/*
 * Runs the smaller props of the room: the soap's scrubbing effects, the splash of items falling
 * into the bath, and the poop and cobwebs that are tapped away. The soap is driven by Scrubbing
 * and StopScrubbing, with OnUpdate turning its movement into sounds in between. The splash starts
 * from a physics trigger. The manager of poop and cobwebs decides at set-up what is shown, using
 * the saved tutorial progress, and later supplies the poop that the tutorial hand points at.
 */
#include "pp/pet/room_props.h"

#include <algorithm>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/pet/cleanable.h"
#include "pp/pet/meta_settings.h"
#include "pp/pet/meta_tutorial.h"
#include "pp/pet/reward_item.h"
#include "pp/tween/tween.h"
#include "pp/physics2d/contact2d.h"
#include "pp/physics2d/rigidbody2d.h"
#include "pp/render/renderer.h"

namespace pp {

// ----- Soap -------------------------------------------------------------------------------

void Soap::OnSetUp() { _sfxTimer = sfxCooldown + 1.0f; }

// The dropped object is not compared with this soap: a drop of anything ends the scrubbing.
void Soap::OnEnable() {
  WhileEnabled(UserInteractionActions::onDropItem.Subscribe([this](Vec2, Object&) { StopScrubbing(); }));
}

void Soap::Scrubbing(Cleanable& c) {
  cleanable_.Reset(&c);
  // Remembered so that OnUpdate can notice the change from dirty to clean and stop the dirt
  // particles at that moment.
  wasDirty_ = c.isDirty;
  if (ParticleSystem* p = bubbleParticleSystem.get()) p->Play();
  const Vec3 p = transform().position();
  // Both points start at the present position, so the first frame doesn't measure a jump from
  // where the last scrub ended.
  previous_ = current_ = {p.x, p.y};
  soundCheck_ = true;
  if (wasDirty_) {
    if (ParticleSystem* d = dirtParticleSystem.get()) d->Play();
    dirtCheck_ = true;
  }
}

void Soap::StopScrubbing() {
  soundCheck_ = false;
  dirtCheck_ = false;
  if (ParticleSystem* p = bubbleParticleSystem.get()) p->Stop();
  if (ParticleSystem* d = dirtParticleSystem.get(); d && d->isPlaying()) d->Stop();
}

void Soap::OnUpdate() {
  // Comes before the soundCheck_ return and stops the dirt particles once the target is clean or
  // destroyed; the bubbles go on.
  if (dirtCheck_) {
    Cleanable* c = cleanable_.get();
    if (!c || (wasDirty_ && !c->isDirty)) {
      dirtCheck_ = false;
      if (ParticleSystem* d = dirtParticleSystem.get()) d->Stop();
    }
  }
  if (!soundCheck_) return;
  _sfxTimer += time().deltaTime();
  const Vec3 p = transform().position();
  current_ = {p.x, p.y};
  const Vec2 delta = current_ - previous_;
  // This is the squared distance moved since the last frame, so scrubVelocityRange is in squared
  // units: a move of 0.1 gives 0.01.
  const float d = delta.x * delta.x + delta.y * delta.y;
  if (_sfxTimer > sfxCooldown && d >= scrubVelocityRange.x) {
    const float clamped = std::clamp(d, scrubVelocityRange.x, scrubVelocityRange.y);
    const float span = scrubVelocityRange.y - scrubVelocityRange.x;
    // Maps the movement linearly onto the pitch range. Halfway through the velocity range, u is
    // 0.5, and a pitch range of 0.9 to 1.1 gives 1.0. An empty range gives the lowest pitch and
    // avoids a division by zero.
    const float u = span > 0.0f ? (clamped - scrubVelocityRange.x) / span : 0.0f;
    lastPitch_ = scrubPitchRange.x + u * (scrubPitchRange.y - scrubPitchRange.x);
    // A new random wait is drawn after each scrub sound, which keeps the rhythm from being even.
    sfxCooldown = world().random().Range(0.35f, 0.44f);
    _sfxTimer = 0.0f;
    if (!scrubFX.empty()) {
      const FXPackPtr& pack = scrubFX[static_cast<size_t>(world().random().Range(0, static_cast<int>(scrubFX.size())))];
      if (pack && !pack->clips.empty()) {
        const auto& clip = pack->clips[static_cast<size_t>(world().random().Range(0, static_cast<int>(pack->clips.size())))];
        if (audio::AudioSource* src = audioSource.get()) {
          src->SetPitch(lastPitch_);
          src->PlayOneShot(clip);
        }
      }
    }
    // Counts the scrub even when there was no clip or audio source to play.
    ++scrubSounds_;
  }
  previous_ = current_;
}

// ----- BathSplashTrigger ------------------------------------------------------------------

void BathSplashTrigger::ItemContact(Object& item, float verticalVelocity, int sortingOrder) {
  if (!item.CompareTag(item_tags::kToy) && !item.CompareTag(item_tags::kFood) && !item.CompareTag(item_tags::kDrink)) return;
  // A splash needs a fall faster than 0.125 units per second, and exactly -0.125 is not enough.
  // Higher sorting orders lie in front of the bath, so those items are left out.
  if (verticalVelocity >= -0.125f || sortingOrder > RoomConstants::inFrontOfToyContainerInsideBathSortingOrder) return;
  ++splashes_;
  if (waterSplashFX) QVR_FXActions::TriggerFXPackAtPosition(waterSplashFX, item.transform().position() + Vec3{0, -1.5f, -1.0f});
}

void BathSplashTrigger::OnTriggerEnter2D(const Contact2D& c) {
  if (!c.otherObject || !c.otherRigidbody) return;
  // An object without a sprite counts as order 0.
  const auto* sprite = c.otherObject->GetComponentInChildren<SpriteRenderer>(true);
  ItemContact(*c.otherObject, c.otherRigidbody->velocity().y, sprite ? sprite->sortingOrder : 0);
}

// ----- poop and cobwebs -------------------------------------------------------------------

void TertiaryInteractable::OnTouchDown() {
  if (!touchable_ || tapped_) return;
  // Set before anything else happens, so a second tap during the shrinking does nothing.
  tapped_ = true;
  Preferences& prefs = world().preferences();
  // Until the poop tutorial is done, a tap also reports it finished;
  // TutorialManager::PoopTapCompleted answers by saving the completion, and later taps skip this
  // block.
  if (!TutorialPlayerPrefUtils::IsPoopTapCompleted(prefs)) {
    TutorialPlayerPrefUtils::ResetHasActivePoopTutorial(prefs);
    MetaTutorialActions::TriggerPoopTapFinished();
  }
  if (cleanUpFX) QVR_FXActions::TriggerFXPackAtPosition(cleanUpFX, transform().position() + Vec3{0, 0, -1.5f});
  // Shrinks almost to nothing but leaves the object active, so the scale has to be restored before
  // it can be seen again.
  tween::Scale(transform(), 0.0001f, MetaSettingsManager::FastAnimDuration()).SetEase(Ease::InCubic);
}

// Everything is hidden first. Nothing more is shown until the reward tutorials are complete; then
// comes one fixed poop for the tap tutorial, and after that tutorial one random poop and one
// random cobweb.
void TertiartyInteractableManager::OnSingletonSetUp() {
  for (auto& list : {&poops, &cobwebs})
    for (auto& o : *list)
      if (Object* obj = o.get()) obj->SetActive(false);
  const Preferences& prefsView = world().preferences();
  if (!TutorialPlayerPrefUtils::IsAllRewardInteractionTutorialsCompleted(prefsView)) return;
  auto pick = [this](std::vector<Ref<Object>>& list) -> Object* {
    if (list.empty()) return nullptr;
    // Uniform over all entries but the last (a one-entry list gives its only entry).
    const int n = static_cast<int>(list.size());
    const int i = n == 1 ? 0 : world().random().Range(0, n - 1);
    return list[static_cast<size_t>(i)].get();
  };
  if (!TutorialPlayerPrefUtils::IsPoopTapCompleted(prefsView)) {
    if (poops.size() >= 2) {
      if (Object* p = poops[1].get()) p->SetActive(true);
      // TutorialManager::CheckPoopTutorial starts the tap tutorial only if this flag is set.
      TutorialPlayerPrefUtils::SetPlayerHavePoopOnGround(world().preferences());
    }
    return;
  }
  for (auto* list : {&poops, &cobwebs})
    if (Object* o = pick(*list)) {
      o->transform().SetLocalScale({1, 1, 1});
      o->SetActive(true);
    }
}

// Not a plain lookup: if no poop is active, it switches on the second one, the same entry that
// set-up uses for the tutorial. The result can be null, so callers must check it.
Object* TertiartyInteractableManager::GetActivePoopTransform() {
  if (poops.empty()) {
    log::Error("Poops array is null! Assign poops from editor!");
    return nullptr;
  }
  for (auto& p : poops)
    if (Object* o = p.get(); o && o->activeInHierarchy()) return o;
  if (poops.size() < 2) return nullptr;
  Object* second = poops[1].get();
  if (second) second->SetActive(true);
  return second;
}

}  // namespace pp
