// The camera and microphone explanations where the game puts them: the room's game buttons,
// the menu's voice switch, the game scenes. Real scenes, taps as a person makes them, and the
// access checks on a folder of fake device nodes; each card is saved as a picture
// (permission_*.png).
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <fstream>
#include <memory>
#include <thread>

#include <gio/gio.h>

#include "pp/camera/camera_system.h"
#include "pp/catalog/game_catalog.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/image/image.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/room_games.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/render_system.h"
#include "pp/shell/permission_popups.h"
#include "pp/shell/shell_scenes.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "pp/testsupport/shared_data.h"
#include "pp/ui/ui_system.h"
#include "pp/ui/widgets.h"
#include "scene_shots.h"

namespace pp {
namespace {
namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;
// Stands for no forced error. No errno value is 0, so it cannot be confused with a real failure
// such as EACCES.
constexpr int kRealOpen = 0;

/// The shell's scenes on fake device nodes: `nodes` under a temporary /dev, each open failing
/// with `openErrno` (tests run as root, which no file mode refuses), no portal, and a
/// microphone that opens when `captureOpens`.
struct Shell {
  // Members are built in this order and destroyed in reverse: dev and prefs need dir, and the
  // renderer, which keeps a pointer to the world's UI layer, goes before the world does.
  fs::path dir = testsupport::MakeTempFolder("permission-popups");
  fs::path dev = dir / "dev";
  int openErrno = kRealOpen;
  bool captureOpens = false;
  Preferences prefs{dir / "preferences.json"};
  std::unique_ptr<World> w;
  InputSystem* input = nullptr;
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  std::unique_ptr<RenderSystem> render;

  // Creates the nodes first, then the world with its systems, then the scenes. No scene is loaded
  // here, so a test can still change preferences, the screen or openErrno before calling Load.
  explicit Shell(std::vector<std::string> nodes, int error = kRealOpen) : openErrno(error) {
    fs::create_directories(dev);
    for (const auto& n : nodes) Node(n);
    w = std::make_unique<World>(WorldOptions{1, &prefs, nullptr});
    input = &w->AddSystem<InputSystem>();
    w->AddSystem<ShellInput>();
    w->AddSystem<ShellSettings>().systemLanguage = l10n::SystemLanguage::French;
    // Fixes the language to English because the tests compare card titles word for word.
    w->AddSystem<l10n::Localization>(shell_tests::AssetsFolder() / "l10n").SetLanguage("en");
    w->AddSystem<PermissionScenes>();
    render = std::make_unique<RenderSystem>(&presenter);
    render->AddLayer(&ui::UISystem::Install(*w));
    w->AddSystem<shell_tests::ShotSystem>().render = render.get();
    RegisterShellScenes(*w);
    RegisterPlaceholderScenes(*w);
    // Every processor a scene makes looks at the fake nodes.
    conn = w->onSceneLoaded.Subscribe([this](const std::string&) { FakeDevices(); });
  }
  void Node(const std::string& relative) {
    // Makes the folders in between, as "snd/pcmC0D0c" needs "snd" to exist first.
    fs::create_directories((dev / relative).parent_path());
    std::ofstream(dev / relative) << "";
  }
  // Replaces the four ways a processor reaches the machine: the device folder, opening a node, the
  // portal and opening a capture. Inactive processors are included, since one may be switched on
  // later.
  void FakeDevices() {
    for (auto* p : w->FindObjects<QVR_AndroidPermissionProcessor>(true)) {
      p->system.devDir = dev;
      // Reads openErrno when the check runs, not when the fake is installed, so a test can change
      // the outcome in the middle of a scene. With kRealOpen an existing node gives 0 and a
      // missing one ENOENT; with EACCES every node gives EACCES, whether it exists or not.
      p->system.openError = [this](const fs::path& node) { return openErrno == kRealOpen ? (fs::exists(node) ? 0 : ENOENT) : openErrno; };
      // No answer from a portal leaves the decision to the device nodes.
      p->system.cameraPortal = [] { return std::nullopt; };
      p->system.openCapture = [this](std::string*) { return captureOpens; };
    }
  }
  // The extra second lets the opening fade finish; until then Locate finds no button and Tap would
  // return false.
  void Load(std::string_view scene) {
    w->LoadSceneNow(scene);
    Run(1.0);
  }
  void Run(double seconds) { w->Run(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
  /// Frames until the access checks (on their thread) answered and the cards faded in.
  void Settle() {
    Run(0.1);
    for (int i = 0; i < 200; ++i) {
      bool busy = false;
      for (auto* p : w->FindObjects<QVR_AndroidPermissionProcessor>(true)) busy |= p->busy();
      if (!busy) break;
      w->Frame(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Run(0.6);
  }
  // Returns false without touching anything when the button cannot be reached, so a successful Tap
  // also proves that nothing covers it. By the time it returns, 38 frames have passed: two for the
  // touch and 36 for the fades.
  bool Tap(std::string_view name) {
    auto at = ShellInput::Locate(*w, name);
    if (!at) return false;
    input->Push(TouchDown{0, *at});
    w->Frame(kFrame);
    input->Push(TouchUp{0, *at, false});
    w->Frame(kFrame);
    Run(0.6);  // fades of 0.425 s; a settings button acts 0.45 s after release
    return true;
  }
  // Looks at the parents as well: a card whose own flag is on but whose panel is off does not
  // count as shown.
  bool Shown(std::string_view name) const {
    Object* o = w->FindIncludingInactive(name);
    return o && o->activeInHierarchy();
  }
  // Works for both kinds of text, in the scene and in the UI. The bracketed results make a failed
  // comparison say whether the object or its text was absent.
  std::string Text(std::string_view name) const {
    Object* o = w->FindIncludingInactive(name);
    if (!o) return "<none>";
    if (auto* t = o->GetComponent<TextRenderer>()) return t->text;
    if (auto* t = o->GetComponent<ui::Text>()) return t->text;
    return "<no text>";
  }
  void Shot(const std::string& name) { shell_tests::TakeShot(*w, presenter, *render, "permission_" + name + ".png", kFrame); }
  // Declared last and so destroyed first, before the world whose signal it belongs to.
  Connection conn;
};

// The button all camera cases start from; the name "Tomato" stored at launch follows from it.
const char* kGame = "TomatoButton";

// Walks through notice, explanation, check and outcome card in three situations that differ only
// in the nodes and the forced error. All three end in the transition scene: a locked or missing
// camera is explained but does not keep the player out of the game.
TEST(PermissionPopUpsInScenes, TheFirstGameExplainsTheCameraThenTellsTheOutcomeAndLaunches) {
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    int openErrno;
    const char* title;  // the outcome card's
  };
  const Case cases[] = {
      {"granted", {"video0"}, kRealOpen, "The camera works"},
      {"denied: not in the video group", {"video0"}, EACCES, "The camera is locked"},
      {"no device", {}, kRealOpen, "No camera found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell s(c.nodes, c.openErrno);
    s.Load(scene_names::kMeta);
    ASSERT_TRUE(s.Tap(kGame));
    EXPECT_TRUE(s.Shown("FamilyNotice"));
    // The two cards before the check do not depend on its result, so they are photographed in the
    // granted case alone.
    if (c.openErrno == kRealOpen && !c.nodes.empty()) s.Shot("family_notice");
    ASSERT_TRUE(s.Tap("FamilyNoticeOkButton"));
    s.Run(0.4);
    EXPECT_FALSE(s.Shown("FamilyNotice"));
    EXPECT_TRUE(s.Shown("CameraPopUp"));
    // Already stored when the explanation appears, before its OK button is tapped.
    EXPECT_EQ(s.prefs.GetInt(QVR_AndroidPopUpSave::cameraPreKey), 1);
    if (c.openErrno == kRealOpen && !c.nodes.empty()) s.Shot("camera_explanation");
    EXPECT_EQ(s.w->activeSceneName(), scene_names::kMeta);
    ASSERT_TRUE(s.Tap("CameraPopUpOkButton"));
    s.Settle();
    EXPECT_FALSE(s.Shown("CameraPopUp"));
    ASSERT_TRUE(s.Shown("PermissionResult"));
    EXPECT_EQ(s.Text("PermissionResultTitle"), c.title);
    // The forced error is looked at first, then the nodes: EACCES gives "denied", an empty list
    // "no_device", and otherwise "granted".
    s.Shot(std::string("camera_") + (c.openErrno == EACCES ? "denied" : c.nodes.empty() ? "no_device" : "granted"));
    EXPECT_EQ(s.w->activeSceneName(), scene_names::kMeta) << "the game waits for the card";
    ASSERT_TRUE(s.Tap("PermissionResultOkButton"));
    s.Run(1.0);
    EXPECT_EQ(s.w->activeSceneName(), scene_names::kMetaMiniTransition);
    EXPECT_EQ(s.prefs.GetString("Game_To_Open"), "Tomato");
  }
}

// With the explanation marked as seen, a tap on the game goes straight to the check. A camera that
// opens lets the game start without a card; a locked one stops it at the outcome card, and OK then
// launches it anyway.
TEST(PermissionPopUpsInScenes, LaterGamesCheckAtOnceAndStopOnlyWhenTheCameraCannotBeUsed) {
  for (int error : {kRealOpen, EACCES}) {
    SCOPED_TRACE(error);
    Shell s({"video0"}, error);
    // Set before the room is loaded, as if an earlier session had shown the explanation.
    s.prefs.SetInt(QVR_AndroidPopUpSave::cameraPreKey, 1);
    s.Load(scene_names::kMeta);
    ASSERT_TRUE(s.Tap(kGame));
    s.Settle();
    EXPECT_FALSE(s.Shown("FamilyNotice"));
    EXPECT_FALSE(s.Shown("CameraPopUp"));
    if (error == kRealOpen) {
      EXPECT_FALSE(s.Shown("PermissionResult"));
      EXPECT_EQ(s.w->activeSceneName(), scene_names::kMetaMiniTransition);
    } else {
      EXPECT_EQ(s.Text("PermissionResultTitle"), "The camera is locked");
      EXPECT_EQ(s.w->activeSceneName(), scene_names::kMeta);
      ASSERT_TRUE(s.Tap("PermissionResultOkButton"));
      s.Run(1.0);
      EXPECT_EQ(s.w->activeSceneName(), scene_names::kMetaMiniTransition);
    }
  }
  // A recording or a file standing in for the camera: nothing to ask.
  Shell s({});
  s.w->GetSystem<ShellSettings>()->cameraStandIn = true;
  s.Load(scene_names::kMeta);
  ASSERT_TRUE(s.Tap(kGame));
  EXPECT_FALSE(s.Shown("FamilyNotice"));
  // No Settle here, because no check is expected to be running.
  s.Run(0.5);
  EXPECT_EQ(s.w->activeSceneName(), scene_names::kMetaMiniTransition);
}

// The microphone has one more condition than the camera: captureOpens says whether a recording can
// really be started, apart from whether the node can be opened. Granted needs both, and the other
// two cases differ in the node and its error.
TEST(PermissionPopUpsInScenes, SwitchingVoiceOnExplainsTheMicrophoneThenTellsTheOutcome) {
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    int openErrno;
    bool captureOpens;
    const char* title;
  };
  const Case cases[] = {
      {"granted", {"snd/pcmC0D0c"}, kRealOpen, true, "The microphone works"},
      {"denied: not in the audio group", {"snd/pcmC0D0c"}, EACCES, false, "The microphone is locked"},
      {"no device", {}, kRealOpen, false, "No microphone found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Shell s(c.nodes, c.openErrno);
    s.captureOpens = c.captureOpens;
    s.Load(scene_names::kMenu);
    ASSERT_TRUE(s.Tap("SettingsButton"));
    // A settings button acts 0.45 s after release and the panel change has its own fade, so the
    // 0.6 s inside Tap are not enough.
    s.Run(0.6);
    ASSERT_TRUE(s.Tap("VoiceOnButton"));
    s.Run(0.6);
    ASSERT_TRUE(s.Shown("MicPopUp"));
    if (c.captureOpens) s.Shot("microphone_explanation");
    ASSERT_TRUE(s.Tap("MicPopUpOkButton"));
    s.Settle();
    ASSERT_TRUE(s.Shown("PermissionResult"));
    EXPECT_EQ(s.Text("PermissionResultTitle"), c.title);
    // Here captureOpens is asked first, then the nodes: an empty list gives "no_device" and what
    // remains is "denied".
    s.Shot(std::string("microphone_") + (c.captureOpens ? "granted" : c.nodes.empty() ? "no_device" : "denied"));
    ASSERT_TRUE(s.Tap("PermissionResultOkButton"));
    EXPECT_FALSE(s.Shown("PermissionResult"));
    // Tap succeeds only if Locate finds the button, so this fails if the card still blocks the
    // panel under it.
    EXPECT_TRUE(s.Tap("CloseSettingsButton")) << "the settings are usable again";
  }
  // Voice input switched off and on again after the explanation: a microphone that opens says
  // nothing more.
  Shell s({"snd/pcmC0D0c"});
  s.captureOpens = true;
  s.prefs.SetInt(QVR_AndroidPopUpSave::micPreKey, 1);
  s.Load(scene_names::kMenu);
  ASSERT_TRUE(s.Tap("SettingsButton"));
  s.Run(0.6);
  ASSERT_TRUE(s.Tap("VoiceOnButton"));
  s.Settle();
  EXPECT_FALSE(s.Shown("MicPopUp"));
  EXPECT_FALSE(s.Shown("PermissionResult"));
}

TEST(PermissionPopUpsInScenes, AGameSceneTellsWhyThereIsNoCameraUntilOneOpens) {
  const char* game = catalog::Get(catalog::WorkoutType::ShoulderFlexion).sceneName;
  {
    Shell s({"video0"}, EACCES);
    s.prefs.SetInt(QVR_AndroidPopUpSave::cameraPreKey, 1);
    // A portrait screen for the game, set before loading so that the layout and the picture use
    // it.
    s.w->screen().width = 720;
    s.w->screen().height = 1280;
    s.Load(game);
    s.Settle();
    auto* watch = s.w->FindAnyObject<CameraAccessWatch>();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->noticeShown());
    EXPECT_EQ(s.Text("CameraNoticeTitle"), "The camera is locked");
    s.Shot("in_game_denied");
    EXPECT_TRUE(ShellInput::Locate(*s.w, "BackButton")) << "the way out stays open";
    s.openErrno = kRealOpen;  // the user joined the group; the next check sees the camera
    // Gives the watch time to start another check by itself; Settle then waits for the answer from
    // the checking thread.
    s.Run(3.0);
    s.Settle();
    EXPECT_FALSE(watch->noticeShown());
    ASSERT_TRUE(watch->last());
    EXPECT_EQ(watch->last()->access, Access::Granted);
  }
  {
    Shell s({});
    s.prefs.SetInt(QVR_AndroidPopUpSave::cameraPreKey, 1);
    s.Load(game);
    s.Settle();
    auto* watch = s.w->FindAnyObject<CameraAccessWatch>();
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(s.Text("CameraNoticeTitle"), "No camera found");
  }
  // Before the room's explanation, or with a stand-in camera, the game scene asks nothing.
  for (bool standIn : {false, true}) {
    Shell s({});
    if (standIn) {
      s.prefs.SetInt(QVR_AndroidPopUpSave::cameraPreKey, 1);
      camera::CameraSystem::Of(*s.w).UseList({});
    }
    s.Load(game);
    EXPECT_EQ(s.w->FindAnyObject<CameraAccessWatch>(), nullptr) << standIn;
  }
}

// ----- the camera portal on a private session bus ----------------------------------------------

/// org.freedesktop.portal.Camera on its own connection and thread: AccessCamera answers with
/// the request path the portal documents (sender without ':' and with '.' as '_', then the
/// caller's handle_token) and emits Response(`response`) on it.
class FakeCameraPortal {
 public:
  // Returns only after Serve has tried to take the name, so a caller can ask at once. ready_ is
  // set on failure too, which keeps the wait from hanging; ok() tells the two apart. The thread
  // starts in the body, not in the initialiser list, because m_, cv_ and ready_ are declared after
  // thread_ and must exist before Serve uses them.
  FakeCameraPortal(const std::string& address, guint32 response) : response_(response) {
    thread_ = std::thread([this, address] { Serve(address); });
    std::unique_lock lock(m_);
    cv_.wait(lock, [this] { return ready_; });
  }
  // Stops the loop and joins, so that Serve has closed its connection, and the bus has released
  // the name, before the next portal asks for it.
  ~FakeCameraPortal() {
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }
  bool ok() const { return owned_; }
  int calls() const { return calls_; }

 private:
  // Has to describe AccessCamera exactly as the caller uses it, since GIO checks incoming calls
  // against this description.
  static constexpr const char* kXml =
      "<node><interface name='org.freedesktop.portal.Camera'>"
      "<method name='AccessCamera'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
      "</interface></node>";

  // Runs on the Serve thread, whose context was the default one when the object was registered. It
  // replies with the request path first and sends the Response signal after it, the order a real
  // request follows.
  static void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*, const gchar*,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<FakeCameraPortal*>(self);
    ++portal->calls_;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(@a{sv})", &options);
    // Used when the caller sends no handle_token. A token that is found is borrowed from options,
    // so the path must be built before options is released.
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    // Skips the leading colon: a sender ":1.42" becomes "1_42" and, with token "abc", the path
    // ends in "/request/1_42/abc".
    std::string who = sender + 1;
    for (char& c : who)
      if (c == '.') c = '_';
    const std::string path = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
    // Sent to the caller alone. The results stay empty; g_variant_new takes over the builder's
    // content, so it needs no clearing.
    g_dbus_connection_emit_signal(bus, sender, path.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", portal->response_, &results), nullptr);
  }

  void Serve(const std::string& address) {
    GMainContext* context = g_main_context_new();
    // Pushed before the connection and the object are made, so that calls are delivered to the
    // loop this thread runs below.
    g_main_context_push_thread_default(context);
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address.c_str(), static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kXml, nullptr);
    static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
    guint object = 0;
    if (bus) {
      // Registered before the name is requested: whoever sees the name on the bus also finds the
      // object behind it.
      object = g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", node->interfaces[0], &vtable, this,
                                                 nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                    "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned_ = result == 1;  // the primary owner
        g_variant_unref(reply);
      }
    }
    loop_ = g_main_loop_new(context, FALSE);
    {
      // ready_ changes under the mutex so that the constructor cannot miss the wake-up between its
      // test and its wait. loop_ is set before this, so the destructor finds it.
      std::lock_guard lock(m_);
      ready_ = true;
    }
    cv_.notify_all();
    g_main_loop_run(loop_);
    if (bus) {
      g_dbus_connection_unregister_object(bus, object);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_dbus_node_info_unref(node);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  guint32 response_;
  std::thread thread_;
  std::mutex m_;
  std::condition_variable cv_;
  bool ready_ = false;
  // Written on the portal's thread and read from the test's, hence atomic.
  std::atomic<bool> owned_{false};
  std::atomic<int> calls_{0};
  GMainLoop* loop_ = nullptr;
};

// AskCameraPortal has three results: true, false, and no value when there is no portal to follow.
// The test covers the empty one without a portal and again without SNAP, and in between runs one
// fake portal per response code.
TEST(CameraPortal, ASandboxedGameAsksThePortalOnTheSessionBusAndFollowsItsAnswer) {
  if (!g_find_program_in_path("dbus-daemon")) GTEST_SKIP() << "no dbus-daemon";
  GTestDBus* dbus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(dbus);  // a private session bus; DBUS_SESSION_BUS_ADDRESS points at it
  const std::string address = g_test_dbus_get_bus_address(dbus);
  ::setenv("SNAP", "/snap/pebble-pals/1", 1);  // a sandboxed install
  EXPECT_EQ(AskCameraPortal(2.0), std::nullopt) << "no portal on the bus yet";
  struct Case {
    guint32 response;  // 0 allowed, 1 cancelled, 2 refused
    bool allowed;
  };
  for (const Case c : {Case{0, true}, Case{2, false}, Case{1, false}}) {
    SCOPED_TRACE(c.response);
    FakeCameraPortal portal(address, c.response);
    ASSERT_TRUE(portal.ok()) << "the fake portal owns its name";
    // Only response 0 counts as allowed; a cancelled request is treated like a refusal.
    EXPECT_EQ(AskCameraPortal(5.0), std::optional<bool>(c.allowed));
    EXPECT_EQ(portal.calls(), 1);
    // Through the check: a refusal in the portal is "denied" although /dev/video0 would open.
    const fs::path dev = testsupport::MakeTempFolder("portal-dev");
    std::ofstream(dev / "video0") << "";
    // Starts from the real system access and replaces just the device side, so the portal question
    // still goes to the private bus.
    DeviceAccess system = DeviceAccess::System();
    system.devDir = dev;
    system.openError = [](const fs::path&) { return 0; };
    const AccessResult r = CheckCameraAccess(system);
    EXPECT_EQ(r.access, c.allowed ? Access::Granted : Access::Denied) << r.detail;
    // One call from the direct question and one from the check, so the check asks the portal
    // exactly once.
    EXPECT_EQ(portal.calls(), 2);
  }
  ::unsetenv("SNAP");
  EXPECT_EQ(AskCameraPortal(1.0), std::nullopt) << "not sandboxed: the portal is not asked";
  g_test_dbus_down(dbus);
  g_object_unref(dbus);
}

}  // namespace
}  // namespace pp
