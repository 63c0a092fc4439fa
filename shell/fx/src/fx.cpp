/*
 * Carries a request from a trigger call to sound and particles. The trigger functions wrap the
 * pack in an FXRequest and raise it on the static hub event; the subscribed manager draws clip,
 * pitch and volume, passes the sound to QVRAudioManager and creates the effect at the position.
 * The request holds a bare pointer to the pack, which the manager uses within the call and does
 * not keep. The two components at the end only raise requests, so a manager has to be subscribed
 * before they do.
 */
#include "pp/fx/fx.h"

#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/render/particles.h"

namespace pp {

// --- hub -------------------------------------------------------------------------------------

void QVR_FXActions::TriggerFXPackAtPosition(const QVR_FXPack& pack, Vec3 position) {
  onFXPackRequested.Trigger(FXRequest{&pack, position, FXSourcePair::First, std::nullopt});
}
void QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(const QVR_FXPack& pack, Vec3 position) {
  onFXPackRequested.Trigger(FXRequest{&pack, position, FXSourcePair::Second, std::nullopt});
}
void QVR_FXActions::TriggerFXPackAtPositionWithColor(const QVR_FXPack& pack, Vec3 position, Color color,
                                                     FXSourcePair pair) {
  onFXPackRequested.Trigger(FXRequest{&pack, position, pair, color});
}

namespace {
// Shared check of the pointer overloads, which dereference the pack only after it returns true.
bool Present(const FXPackPtr& pack) {
  if (!pack) log::Warning("effect pack requested but not set");
  return static_cast<bool>(pack);
}
}  // namespace

void QVR_FXActions::TriggerFXPackAtPosition(const FXPackPtr& pack, Vec3 position) {
  if (Present(pack)) TriggerFXPackAtPosition(*pack, position);
}
void QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(const FXPackPtr& pack, Vec3 position) {
  if (Present(pack)) TriggerFXPackAtPositionOnSecondSource(*pack, position);
}
void QVR_FXActions::TriggerFXPackAtPositionWithColor(const FXPackPtr& pack, Vec3 position, Color color,
                                                     FXSourcePair pair) {
  if (Present(pack)) TriggerFXPackAtPositionWithColor(*pack, position, color, pair);
}

// --- audio owner ------------------------------------------------------------------------------

audio::AudioSource* QVRAudioManager::Make(const char* name) {
  Object& child = world().CreateObject(name, &object());
  return &child.AddComponent<audio::AudioSource>();
}

void QVRAudioManager::OnSetUp() {
  // Fills just the empty references, so a source wired beforehand is kept and gets no unused child
  // beside it.
  if (!baseSource) baseSource.Reset(Make("Base Source"));
  if (!backgroundSource) backgroundSource.Reset(Make("Background Source"));
  if (!pitchedSource) pitchedSource.Reset(Make("Pitched Source"));
  if (!secondBaseSource) secondBaseSource.Reset(Make("Second Base Source"));
  if (!secondPitchedSource) secondPitchedSource.Reset(Make("Second Pitched Source"));
}

namespace {
audio::AudioSource* Pick(const Ref<audio::AudioSource>& first, const Ref<audio::AudioSource>& second,
                         FXSourcePair pair, const char* what) {
  // A missing source is logged and returned as null; both callers test for that and skip the
  // sound.
  audio::AudioSource* s = pair == FXSourcePair::Second ? second.get() : first.get();
  if (!s) log::Warning("QVRAudioManager: the ", pair == FXSourcePair::Second ? "second " : "", what, " source is missing");
  return s;
}
}  // namespace

void QVRAudioManager::PlayOneShot(const audio::ClipPtr& clip, float volume, FXSourcePair pair) {
  if (!clip) return;
  if (auto* s = Pick(baseSource, secondBaseSource, pair, "base")) s->PlayOneShot(clip, volume);
}

void QVRAudioManager::PlayPitchedOneShot(const audio::ClipPtr& clip, float volume, float pitch, FXSourcePair pair) {
  if (!clip) return;
  if (auto* s = Pick(pitchedSource, secondPitchedSource, pair, "pitched")) {
    // Has to come before the one-shot, which takes no pitch argument and uses the one set on the
    // source.
    s->SetPitch(pitch);
    s->PlayOneShot(clip, volume);
  }
}

void QVRAudioManager::PlayBackground(const audio::ClipPtr& clip, float volume) {
  audio::AudioSource* s = backgroundSource.get();
  if (!s) return;
  if (!clip) {
    s->Stop();
    return;
  }
  s->clip = clip;
  s->SetLoop(true);
  s->SetVolume(volume);
  s->Play();
}

// --- manager ----------------------------------------------------------------------------------

void QVR_FXManager::OnSingletonSetUp() {
  // A wired owner wins, then one already on this object; a new one is added only when both are
  // absent.
  if (!audioManager) {
    auto* own = GetComponent<QVRAudioManager>();
    audioManager.Reset(own ? own : &object().AddComponent<QVRAudioManager>());
  }
}

void QVR_FXManager::OnEnable() {
  // A subscribed duplicate would play every request a second time until it is gone.
  if (isDuplicate()) return;  // removes itself at the end of this frame
  WhileEnabled(QVR_FXActions::onFXPackRequested.Subscribe([this](const FXRequest& r) { Play(r); }));
}

void QVR_FXManager::Play(const FXRequest& r) {
  if (!r.pack) return;
  const QVR_FXPack& pack = *r.pack;
  if (!pack.clips.empty()) {
    Random& rnd = world().random();
    // Relies on the integer Range leaving out its upper bound: three clips give index 0, 1 or 2.
    const audio::ClipPtr& clip = pack.clips[static_cast<size_t>(rnd.Range(0, static_cast<int>(pack.clips.size())))];
    const float pitch = pack.randomizePitch ? rnd.Range(QVR_FXPack::kMinPitch, QVR_FXPack::kMaxPitch) : 1.0f;
    const float volume = pack.randomizeVolume ? rnd.Range(QVR_FXPack::kMinVolume, QVR_FXPack::kMaxVolume) : 1.0f;
    if (!clip) {
      log::Warning("effect pack '", pack.name, "' holds an empty clip slot");
    } else if (QVRAudioManager* am = audioManager.get()) {
      // The pitch flag alone picks the source. A pack that varies only its volume plays on the
      // base source.
      if (pack.randomizePitch) am->PlayPitchedOneShot(clip, volume, pitch, r.pair);
      else am->PlayOneShot(clip, volume, r.pair);
    }
  }
  // Stands outside the sound branch, so a pack without clips, or with an empty slot, still shows
  // its particles.
  if (pack.particleFX) PlayEffect(world(), *pack.particleFX, r.position, r.color);
}

Template MakeFXManagerTemplate() {
  return Template{"QVR_FXManager", [](Object& root) {
                    // Added before the manager, so that a look-up on this object can already find
                    // it during the manager's set-up.
                    auto& audioOwner = root.AddComponent<QVRAudioManager>();
                    root.AddComponent<QVR_FXManager>().audioManager.Reset(&audioOwner);
                  }};
}

// --- helpers on objects -----------------------------------------------------------------------

void PlayFXOnAwake::OnSetUp() {
  // The pack is read during set-up, so it must be assigned by then; an unset one ends in a
  // warning.
  QVR_FXActions::TriggerFXPackAtPositionOnSecondSource(pack, transform().position());
}

void ParticleFXOnStart::OnStart() {
  // Pack and position are read when the delay ends, so an object that has moved meanwhile plays at
  // its new place.
  Invoke("play", delay, [this] { QVR_FXActions::TriggerFXPackAtPosition(pack, transform().position()); });
}

}  // namespace pp
