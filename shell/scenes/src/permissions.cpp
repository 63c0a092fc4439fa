/*
 * Finds out whether the camera and microphone can really be used on a Linux desktop, and drives
 * the pop-ups around that check. An info request reaches QVR_AndroidPopUpManager, whose matching
 * pop-up is shown once; closing it, or having seen it before, raises a permission request.
 * QVR_AndroidPermissionProcessor then runs the check on another thread, polls it in OnUpdate and
 * announces the result as an event. Preferences remember which explanations were seen, and
 * GroupFade gives the pop-ups their fades and blocks taps meanwhile.
 */
#include "pp/shell/permissions.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "pp/audio/microphone.h"
#include "pp/core/log.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/render/renderer.h"
#include "pp/shell/tap_target.h"
#include "pp/tween/tween.h"

namespace pp {

namespace fs = std::filesystem;

// A value outside the enum throws. RequestPermission calls this first for that reason, before it
// starts a check.
const char* PlatformPermissionName(AndroidPermissionType type) {
  switch (type) {
    case AndroidPermissionType::Camera: return "android.permission.CAMERA";
    case AndroidPermissionType::Microphone: return "android.permission.RECORD_AUDIO";
  }
  throw std::out_of_range("AndroidPermissionType " + std::to_string(static_cast<int>(type)));
}

// ----- the checks ------------------------------------------------------------------------------

namespace {

/// Device nodes under `dir` whose name is `prefix` followed by what `rest` accepts, sorted.
std::vector<fs::path> Nodes(const fs::path& dir, std::string_view prefix, bool (*rest)(std::string_view)) {
  std::vector<fs::path> out;
  std::error_code ec;
  // A missing or unreadable directory sets ec, so the loop is skipped and the list is empty; an
  // error midway keeps what was found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // The name must be longer than the prefix: "video0" passes "0" on to rest, while plain "video"
    // is dropped.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 && rest(std::string_view(name).substr(prefix.size())) &&
        !it->is_directory(ec))
      out.push_back(it->path());
  }
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) {
    const auto an = a.filename().string(), bn = b.filename().string();
    return an.size() != bn.size() ? an.size() < bn.size() : an < bn;  // video2 before video10
  });
  return out;
}

bool Digits(std::string_view s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos; }
/// ALSA capture nodes: pcmC<card>D<device>c.
bool CaptureNode(std::string_view s) { return s.size() >= 4 && s.front() == 'C' && s.back() == 'c' && s.find('D') != std::string_view::npos; }

// Just these two errors mean the user lacks the right; others, such as ENODEV, mean the node is of
// no use.
bool IsDenial(int error) { return error == EACCES || error == EPERM; }

// Flatpak places this file in the sandbox's root and Snap sets this variable.
bool Sandboxed() {
  return fs::exists("/.flatpak-info") || std::getenv("SNAP") != nullptr;
}

}  // namespace

// The system calls sit behind replaceable functions, so a holder can change or clear one, as
// CameraAccessWatch does with cameraPortal.
DeviceAccess DeviceAccess::System() {
  DeviceAccess d;
  d.openError = [](const fs::path& node) {
    // The node is opened only as a probe and closed at once. O_NONBLOCK keeps the open from
    // waiting on a device, and O_CLOEXEC keeps the descriptor out of child processes. The result
    // is 0 or the errno of the failed open.
    const int fd = ::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  };
  d.cameraPortal = [] { return AskCameraPortal(); };
  d.openCapture = [](std::string* why) {
    const bool ok = audio::OpenMicrophone()->capturing();
    if (!ok && why) *why = "no audio capture device opens";
    return ok;
  };
  return d;
}

// The portal comes first and the device nodes second, and both must agree before access counts as
// granted.
AccessResult CheckCameraAccess(const DeviceAccess& system) {
  if (system.cameraPortal) {
    // Only a clear no ends the check. An empty answer, meaning the portal could not be asked, and
    // a yes both go on to the nodes.
    if (const std::optional<bool> allowed = system.cameraPortal(); allowed && !*allowed)
      return {Access::Denied, "the camera portal", "the camera was not allowed in the desktop's camera dialog"};
  }
  const auto nodes = Nodes(system.devDir, "video", Digits);
  if (nodes.empty()) return {Access::NoDevice, "", "no camera: " + (system.devDir / "video*").string() + " does not exist"};
  // Starts as NoDevice and turns to Denied when a node refuses, so a refusal is reported only if
  // no node opens. With video0 giving EACCES, the result is Granted if video1 opens and Denied for
  // video0 if video1 gives ENODEV.
  AccessResult denied{Access::NoDevice, "", ""};
  for (const fs::path& node : nodes) {
    const int error = system.openError ? system.openError(node) : 0;
    if (error == 0 || error == EBUSY) {  // busy: allowed, in use by another program for now
      return {Access::Granted, node.string(), error == EBUSY ? "opens (busy now)" : "opens"};
    }
    if (IsDenial(error)) denied = {Access::Denied, node.string(), node.string() + ": " + std::strerror(error) + " (not in the 'video' group)"};
  }
  if (denied.access == Access::Denied) return denied;
  return {Access::NoDevice, "", "no camera opens under " + system.devDir.string()};
}

// Opening the capture device decides the matter; the nodes are looked at afterwards just to tell a
// refusal from missing hardware.
AccessResult CheckMicrophoneAccess(const DeviceAccess& system) {
  std::string why;
  if (system.openCapture && system.openCapture(&why)) return {Access::Granted, "audio capture", "opens"};
  // Why not: a capture node that refuses this user, or none at all.
  for (const fs::path& node : Nodes(system.devDir / "snd", "pcm", CaptureNode)) {
    const int error = system.openError ? system.openError(node) : 0;
    if (IsDenial(error))
      return {Access::Denied, node.string(), node.string() + ": " + std::strerror(error) + " (not in the 'audio' group)"};
    // The node itself opens though capture did not, so hardware is present and the result is
    // Denied, not NoDevice.
    if (error == 0 || error == EBUSY) return {Access::Denied, node.string(), why.empty() ? "the capture device does not open" : why};
  }
  return {Access::NoDevice, "", why.empty() ? "no microphone" : why};
}

// ----- the camera portal -----------------------------------------------------------------------

namespace {

// An answer still empty when the loop ends means that the time ran out.
struct PortalWait {
  GMainLoop* loop = nullptr;
  std::optional<bool> answer;
};

void OnPortalResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                      gpointer data) {
  auto* wait = static_cast<PortalWait*>(data);
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  // The "@" format hands over a new reference, which has to be released here.
  if (results) g_variant_unref(results);
  wait->answer = response == 0;  // 0 allowed, 1 cancelled, 2 refused or failed
  g_main_loop_quit(wait->loop);
}

gboolean OnPortalTimeout(gpointer data) {
  g_main_loop_quit(static_cast<PortalWait*>(data)->loop);
  return G_SOURCE_REMOVE;
}

}  // namespace

// Empty means the question could not be put: no sandbox, no session bus or a failed call. False
// means refused or not answered in time. The calling thread is blocked meanwhile, which is why the
// processor runs the check through std::async.
std::optional<bool> AskCameraPortal(double timeoutSeconds) {
  if (!Sandboxed()) return std::nullopt;
  GMainContext* context = g_main_context_new();
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed,
  // so this push must come before the subscription for the loop below to receive it.
  g_main_context_push_thread_default(context);
  std::optional<bool> result;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus) {
    // The request object's path is known before the call, so the answer cannot be missed.
    const std::string token = "pebblepals" + std::to_string(::getpid());
    std::string sender = g_dbus_connection_get_unique_name(bus) + 1;  // without the ':'
    for (char& c : sender)
      if (c == '.') c = '_';
    // With the unique name ":1.42" and process id 1234, the path ends in "1_42/pebblepals1234".
    const std::string requestPath = "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
    PortalWait wait;
    wait.loop = g_main_loop_new(context, FALSE);
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.portal.Desktop", "org.freedesktop.portal.Request", "Response", requestPath.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnPortalResponse, &wait, nullptr);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // The reply only confirms that the request exists; the decision comes later as the Response
    // signal. A signal that arrives during this call waits in the context until the loop runs. The
    // 10000 ms limit the call alone, not the player's time to answer.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                                  "org.freedesktop.portal.Camera", "AccessCamera",
                                                  g_variant_new("(a{sv})", &options), G_VARIANT_TYPE("(o)"),
                                                  G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    if (reply) {
      g_variant_unref(reply);
      GSource* timeout = g_timeout_source_new(static_cast<guint>(timeoutSeconds * 1000));
      g_source_set_callback(timeout, OnPortalTimeout, &wait, nullptr);
      // Attached to the private context, since the loop runs that one and a source on the default
      // context would not fire here.
      g_source_attach(timeout, context);
      g_main_loop_run(wait.loop);
      g_source_destroy(timeout);
      g_source_unref(timeout);
      // Silence until the timeout counts as a no, which CheckCameraAccess reports as Denied.
      result = wait.answer.value_or(false);
    } else {
      log::Info("camera portal: not available (", error ? error->message : "no answer", ")");
    }
    // Must happen before wait leaves scope, because OnPortalResponse writes through its address.
    g_dbus_connection_signal_unsubscribe(bus, subscription);
    g_main_loop_unref(wait.loop);
    g_object_unref(bus);
  } else {
    log::Info("camera portal: no session bus (", error ? error->message : "", ")");
  }
  // One error variable serves both calls: the portal call is reached only if the bus call
  // succeeded and left it null.
  if (error) g_error_free(error);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return result;
}

// The strings are localization terms for the caller to translate. Granted needs no explanation and
// gives an empty result.
std::optional<AccessExplanation> ExplainAccess(AndroidPermissionType type, Access access) {
  const bool camera = type == AndroidPermissionType::Camera;
  switch (access) {
    case Access::Granted: return std::nullopt;
    case Access::Denied:
      return camera ? AccessExplanation{"Camera Blocked Title", "Camera Blocked Text"}
                    : AccessExplanation{"Microphone Blocked Title", "Microphone Blocked Text"};
    case Access::NoDevice:
      return camera ? AccessExplanation{"No Camera Title", "No Camera Text"}
                    : AccessExplanation{"No Microphone Title", "No Microphone Text"};
  }
  return std::nullopt;
}

// ----- saved pop-ups ---------------------------------------------------------------------------

namespace {
const char* KeyOf(AndroidPermissionType t) {
  return t == AndroidPermissionType::Camera ? QVR_AndroidPopUpSave::cameraPreKey : QVR_AndroidPopUpSave::micPreKey;
}
// Voice input is off until the preference holds exactly 1.
bool VoiceInputOn(World& w) { return w.preferences().GetInt("VoiceInput", 0) == 1; }
}  // namespace

// A missing key reads as 0, so an explanation counts as unseen until DisplayedPopUp stores 1.
bool QVR_AndroidPopUpSave::HasDisplayedPopUp(Preferences& prefs, AndroidPermissionType t) { return prefs.GetInt(KeyOf(t), 0) == 1; }
void QVR_AndroidPopUpSave::DisplayedPopUp(Preferences& prefs, AndroidPermissionType t) { prefs.SetInt(KeyOf(t), 1); }
void QVR_AndroidPopUpSave::DeleteMic(Preferences& prefs) { prefs.DeleteKey(micPreKey); }
void QVR_AndroidPopUpSave::DeleteCam(Preferences& prefs) { prefs.DeleteKey(cameraPreKey); }
// Removing the keys makes both explanations appear again at their next request.
void QVR_AndroidPopUpSave::DeletePermissions(Preferences& prefs) {
  DeleteMic(prefs);
  DeleteCam(prefs);
}

// ----- fades -----------------------------------------------------------------------------------

void GroupFade::SetAlpha(float a) {
  alpha_ = a < 0 ? 0 : (a > 1 ? 1 : a);
  std::vector<SpriteRenderer*> sprites;
  object().GetComponentsInChildren(sprites, true);
  for (auto* s : sprites) s->color.a = alpha_;
  std::vector<TextRenderer*> texts;
  object().GetComponentsInChildren(texts, true);
  for (auto* t : texts) t->style.color.a = alpha_;
}

// Any tween on this group is stopped first, so two fades do not fight over alpha_. The new one
// starts from the current value, so a fade out can begin partway, and it runs on real time,
// independent of game time.
void GroupFade::FadeTo(float to, float seconds, std::function<void()> done) {
  tween::Kill(*this);
  tween::To(world(), std::function<float()>([this] { return alpha_; }),
            std::function<void(float)>([this](float a) { SetAlpha(a); }), to, seconds)
      .SetTarget(*this)
      .SetTimeKind(TimeKind::Real)
      .OnComplete(std::move(done));
}

// Keeps the flag that the OK handlers read in step with the tap targets below this object.
void GroupFade::SetInteractable(bool on) {
  interactable = on;
  std::vector<TapTarget*> targets;
  object().GetComponentsInChildren(targets, true);
  for (auto* t : targets) t->interactable = on;
}

// ----- pop-ups ---------------------------------------------------------------------------------

constexpr float kPopUpFade = 0.425f;

// An explanation already seen is skipped and the permission request goes out at once, so callers
// need not check first.
void QVR_AndroidPermissionPopUp::Display() {
  if (QVR_AndroidPopUpSave::HasDisplayedPopUp(world().preferences(), type)) {
    QVR_AndroidPermissionActions::RequestPermissionOfType(type);
    return;
  }
  GroupFade* group = canvasGroup.get();
  object().SetActive(true);
  if (!group) {
    QVR_AndroidPopUpSave::DisplayedPopUp(world().preferences(), type);
    return;
  }
  group->SetInteractable(false);
  group->SetAlpha(0.0f);
  Ref<QVR_AndroidPermissionPopUp> self(this);
  // The seen mark is saved only when the fade completes, so an explanation cut off earlier is
  // shown again next time.
  group->FadeTo(1.0f, kPopUpFade, [self] {
    if (auto* p = self.get()) {
      QVR_AndroidPopUpSave::DisplayedPopUp(p->world().preferences(), p->type);
      if (auto* g = p->canvasGroup.get()) g->SetInteractable(true);
    }
  });
}

// The request waits for the fade out, so the result cannot arrive while this card is still on
// screen.
void QVR_AndroidPermissionPopUp::Hide() {
  GroupFade* group = canvasGroup.get();
  const AndroidPermissionType t = type;
  if (!group) {
    object().SetActive(false);
    QVR_AndroidPermissionActions::RequestPermissionOfType(t);
    return;
  }
  group->SetInteractable(false);
  Ref<QVR_AndroidPermissionPopUp> self(this);
  // The type is captured by value, so the request still goes out if the pop-up is destroyed during
  // the fade.
  group->FadeTo(0.0f, kPopUpFade, [self, t] {
    if (auto* p = self.get()) p->object().SetActive(false);
    QVR_AndroidPermissionActions::RequestPermissionOfType(t);
  });
}

void QVR_AndroidPopUpManager::OnEnable() {
  WhileEnabled(QVR_AndroidPermissionActions::onRequestInfoPopUp.Subscribe([this](AndroidPermissionType t) {
    // The first live pop-up of the right type wins. If there is none, a warning is logged and no
    // permission request follows.
    for (auto& p : popups)
      if (p && p->type == t) {
        p->Display();
        return;
      }
    log::Warning("QVR_AndroidPopUpManager: no pop-up for permission ", static_cast<int>(t));
  }));
}

void QVR_AndroidPopUpManager::DeleteMicOnly() { QVR_AndroidPopUpSave::DeleteMic(world().preferences()); }
void QVR_AndroidPopUpManager::DeleteCamOnly() { QVR_AndroidPopUpSave::DeleteCam(world().preferences()); }
void QVR_AndroidPopUpManager::DeleteAllPopUpSaveKeys() { QVR_AndroidPopUpSave::DeletePermissions(world().preferences()); }

void QVR_AndroidPermissionProcessor::OnEnable() {
  WhileEnabled(QVR_AndroidPermissionActions::onRequestPermission.Subscribe(
      [this](AndroidPermissionType t) { RequestPermission(t); }));
}

void QVR_AndroidPermissionProcessor::RequestPermission(AndroidPermissionType type) {
  const char* name = PlatformPermissionName(type);  // out of range: throws, logged by the frame
  for (const Pending& p : pending_)
    if (p.type == type) return;  // already asking
  log::Info("permission ", name, ": checking");
  // The thread works on its own copy, so later changes to system, such as a cleared cameraPortal,
  // affect only the next request.
  DeviceAccess s = system;
  // The future of std::async waits in its destructor, so destroying the processor blocks until a
  // running check has finished.
  pending_.push_back({type, std::async(std::launch::async, [s, type] {
                        return type == AndroidPermissionType::Camera ? CheckCameraAccess(s) : CheckMicrophoneAccess(s);
                      })});
}

void QVR_AndroidPermissionProcessor::OnUpdate() {
  for (size_t i = 0; i < pending_.size();) {
    // A wait of zero seconds only polls, so an open portal dialog does not stall the frame.
    if (pending_[i].result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++i;
      continue;
    }
    const AndroidPermissionType type = pending_[i].type;
    // The result is taken and the entry erased before the event fires, so a handler may request
    // the same type again at once. The index stays put because the next entry moves into this
    // slot.
    const AccessResult r = pending_[i].result.get();
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    (type == AndroidPermissionType::Camera ? camera : microphone) = r;
    const char* outcome = r.access == Access::Granted ? "granted" : r.access == Access::Denied ? "denied" : "no device";
    log::Info("permission ", PlatformPermissionName(type), ": ", outcome, " (", r.detail, ")");
    QVR_AndroidPermissionActions::onPermissionResult.Trigger(type, r);
  }
}

void QVR_AndroidFamilyPolicyPopup::OnSetUp() {
  if (GroupFade* g = canvasGroup.get()) {
    g->SetInteractable(false);
    g->SetAlpha(0.0f);
    object().SetActive(true);
    Ref<GroupFade> ref(g);
    g->FadeTo(1.0f, kPopUpFade, [ref] {
      if (auto* gg = ref.get()) gg->SetInteractable(true);
    });
  }
}

void QVR_AndroidFamilyPolicyPopup::Hide() {
  // Once the camera explanation has been seen, closing the notice leads nowhere further. Otherwise
  // the event path is preferred, and the older pop-up is activated only when cameraPopUp is not
  // set.
  auto next = [this] {
    object().SetActive(false);
    if (QVR_AndroidPopUpSave::HasDisplayedPopUp(world().preferences(), AndroidPermissionType::Camera)) return;
    if (cameraPopUp) QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Camera);
    else if (Object* older = olderCameraPopUp.get()) older->SetActive(true);
  };
  GroupFade* g = canvasGroup.get();
  if (!g) return next();
  g->SetInteractable(false);
  Ref<QVR_AndroidFamilyPolicyPopup> self(this);
  // The closure next uses this directly, so it runs only if the Ref shows that the notice still
  // exists.
  g->FadeTo(0.0f, kPopUpFade, [self, next] {
    if (self.get()) next();
  });
}

void QVR_AndroidCameraPermissionPopUp::OnStart() {
  // The mark is stored a quarter second after the start, whether or not OK is tapped.
  Invoke("Stored", 0.25, [this] { world().preferences().SetInt(QVR_AndroidPopUpSave::cameraPreKey, 1); });
}

void QVR_AndroidCameraPermissionPopUp::Ok() {
  QVR_AndroidPermissionActions::RequestPermissionOfType(AndroidPermissionType::Camera);
}

bool QVR_AndroidPermissionPopUpTrigger::IsMicEnabled() const { return VoiceInputOn(world()); }

// The float argument is ignored; nothing happens unless the type is Microphone and voice input is
// on.
void QVR_AndroidPermissionPopUpTrigger::RequestPermissionPrePopUp(float) {
  if (type != AndroidPermissionType::Microphone || !IsMicEnabled()) return;
  Invoke("MicPopUp", 0.5, [] { QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Microphone); },
         TimeKind::Real);
}

void QVR_AndroidMicPermissionTrigger::OnStart() {
  // An unset voiceToggle counts as off.
  if (voiceToggle && voiceToggle())
    Invoke("MicPopUp", 2.0, [] { QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Microphone); });
}

// Does not look at voiceToggle, so the caller decides whether asking makes sense.
void QVR_AndroidMicPermissionTrigger::RequestMicPermissionAndroid() {
  Invoke("MicPopUp", 0.225, [] { QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Microphone); });
}

void QVR_AutoMicRequestIfCameraEnabled::OnStart() {
  Preferences& p = world().preferences();
  // Asks only if the camera explanation was seen, the microphone one was not and voice input is
  // on. Once the microphone explanation is saved as seen, later starts stay quiet.
  if (!QVR_AndroidPopUpSave::HasDisplayedPopUp(p, AndroidPermissionType::Microphone) &&
      QVR_AndroidPopUpSave::HasDisplayedPopUp(p, AndroidPermissionType::Camera) && VoiceInputOn(world()))
    QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Microphone);
}

}  // namespace pp
