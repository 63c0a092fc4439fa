// The settings panel, its switches and buttons, the permission checks and pop-ups, licences,
// and the line breaking of Chinese and Thai: real scenes on the manual clock, real files.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <chrono>
#include <thread>

#include <cerrno>
#include <fstream>
#include <memory>

#include "pp/analytics/client.h"
#include "pp/audio/audio_system.h"
#include "pp/core/object.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/qvr_mixpanel.h"
#include "pp/image/image.h"
#include "pp/input/input.h"
#include "pp/l10n/localization.h"
#include "pp/navigation/scene_names.h"
#include "pp/render/render_system.h"
#include "pp/shell/controls.h"
#include "pp/shell/licences_panel.h"
#include "pp/shell/permissions.h"
#include "pp/shell/settings_panel.h"
#include "pp/shell/shell_scenes.h"
#include "pp/shell/shell_settings.h"
#include "pp/shell/tap_target.h"
#include "pp/shell/text_break.h"
#include "pp/testsupport/shared_data.h"
#include "pp/workouts/notification_actions.h"
#include "scene_shots.h"

namespace pp {
namespace {
namespace fs = std::filesystem;
// Builds small worlds in memory, steps them by hand in frames of a sixtieth of a second and checks
// what the user would meet: preferences, files, object states and events. One fixture loads the
// real menu and taps objects by name; two others build tiny scenes, one for the controls and one
// for the permission pop-ups. Time moves only when a test runs frames, so waits are exact, except
// where work on another thread has to be waited for in real time. The licence and line-breaking
// tests call plain functions and need no world.
constexpr double kFrame = 1.0 / 60.0;

/// The menu with its settings panel open, on a data folder of its own.
struct Menu {
  // Two menus given the same folder share saved data; this is how the tests imitate a second
  // visit.
  fs::path dir;
  // Declared before the world, which holds a pointer to it: members are destroyed in reverse
  // order, so the preferences outlive the world.
  std::unique_ptr<Preferences> prefs;
  std::unique_ptr<World> w;
  InputSystem* input = nullptr;
  l10n::Localization* l10n = nullptr;
  HeadlessPresenter presenter{HeadlessPresenter::Options{}};
  // Not added to the world as a system, so ordinary frames draw nothing. Only the ShotSystem calls
  // it, and only in a frame it was armed for. Declared after the presenter it points to, so it is
  // destroyed first.
  std::unique_ptr<RenderSystem> render;

  // Only sets up the systems; no scene is loaded until Open(). Tests use the gap to add a system,
  // replace a hook or read what the folder already holds.
  explicit Menu(const std::string& language = "en", fs::path folder = {}) {
    dir = folder.empty() ? testsupport::MakeTempFolder("onboarding-settings") : folder;
    prefs = std::make_unique<Preferences>(dir / "preferences.json");
    w = std::make_unique<World>(WorldOptions{1, prefs.get(), nullptr});
    input = &w->AddSystem<InputSystem>();
    w->AddSystem<ShellInput>();
    w->AddSystem<audio::AudioSystem>();
    // A language that no test here passes in, so text in French would show that the system's
    // language had won over the chosen one.
    w->AddSystem<ShellSettings>().systemLanguage = l10n::SystemLanguage::French;
    l10n = &w->AddSystem<l10n::Localization>(shell_tests::AssetsFolder() / "l10n");
    l10n->SetLanguage(language);
    render = std::make_unique<RenderSystem>(&presenter);
    w->AddSystem<shell_tests::ShotSystem>().render = render.get();
  }
  // Leaves the menu loaded with the settings panel open. The result of the tap is not checked
  // here, so a panel that failed to open shows up in the first assertion of the calling test.
  void Open() {
    RegisterShellScenes(*w);
    RegisterPlaceholderScenes(*w);
    w->LoadSceneNow(scene_names::kMenu);
    // Voice on asks about the microphone: explained before, and it opens (no card).
    prefs->SetInt(QVR_AndroidPopUpSave::micPreKey, 1);
    // Has to follow the load, because the processors are objects of the scene. The replacement
    // answers at once, so the outcome does not depend on a microphone in the machine running the
    // test.
    for (auto* p : w->FindObjects<QVR_AndroidPermissionProcessor>(true)) p->system.openCapture = [](std::string*) { return true; };
    Run(1.0);
    Tap("SettingsButton");
    Run(1.2);
  }
  // Adding 0.5 rounds to the nearest frame. 1.2 s is 72 frames, but the division may give slightly
  // less than 72, and the cast alone would then drop a frame.
  void Run(double seconds) { w->Run(static_cast<int>(seconds / kFrame + 0.5), kFrame); }
  /// A finger down and up on the object, as a person would tap it; false when it cannot be tapped.
  bool Tap(std::string_view name) {
    // Gives a point on the screen, or nothing for an object that cannot be tapped. It does not
    // look for something lying on top: the finger then lands on the covering object and Tap still
    // returns true. True therefore means that a touch was sent, not that this object's action ran.
    auto at = ShellInput::Locate(*w, name);
    if (!at) return false;
    input->Push(TouchDown{0, *at});
    w->Frame(kFrame);
    // The release goes in after a frame of its own, so the world sees the finger held before it
    // lifts.
    input->Push(TouchUp{0, *at, false});
    w->Frame(kFrame);
    // 30 frames, just over the 27 that make 0.45 s. With the two touch frames, each successful tap
    // moves the clock by 32 frames, which matters to tests that count time.
    Run(0.5);  // the press effect runs the action 0.45 s after release
    return true;
  }
  // Finds hidden objects as well, which is what lets a test assert that something is not active.
  Object* Obj(std::string_view name) const { return w->FindIncludingInactive(name); }
  template <class T>
  T* Get() const { return w->FindAnyObject<T>(true); }
  // Moves the world on by one frame, since the picture is taken of a newly run frame.
  fs::path Shot(const std::string& name) { return shell_tests::TakeShot(*w, presenter, *render, "settings_" + name + ".png", kFrame); }
};

TEST(SettingsPanel, SwitchesPersistAndShowTheStoredStateOnTheNextVisit) {
  const fs::path dir = testsupport::MakeTempFolder("onboarding-settings-persist");
  // Counts only changes to on, so the single tap on the reminder switch must bring it to exactly
  // 1.
  int toggledOn = 0;
  auto reminders = NotificationActions::onNotificationToggled.Subscribe([&](bool on) { toggledOn += on ? 1 : 0; });
  {
    // The block ends the first visit: this menu and its world are gone before the second one opens
    // the same folder.
    Menu m("en", dir);
    m.Open();
    auto* panel = m.Get<UIManagerSettingsPanel>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->voiceInputOff());  // "VoiceInput" absent: off, so "On" is the button to press
    // The button for the state already in force cannot be tapped; only its opposite can.
    EXPECT_FALSE(ShellInput::Locate(*m.w, "VoiceOffButton"));
    ASSERT_TRUE(m.Tap("VoiceOnButton"));
    EXPECT_EQ(m.prefs->GetInt("VoiceInput"), 1);
    // The flag has the opposite sense to the preference: a stored 1 means voice on, so "off" is
    // false.
    EXPECT_FALSE(UIManagerSettingsPanel::isVoiceInputOff);
    // Exercise switches start on (default 1) and store 0 when turned off.
    EXPECT_TRUE(m.Obj("IsToyOnToggle")->GetComponent<QVRToggleController>()->isOn());
    ASSERT_TRUE(m.Tap("IsToyOnToggle"));
    // Read with a default of 1, so a 0 can only come from a value that was really stored. The -1
    // used for the reminder key below does the same job.
    EXPECT_EQ(m.prefs->GetInt("IsToyOn", 1), 0);
    // The family page: the reminder and its time.
    ASSERT_TRUE(m.Tap("FamilyTab"));
    // The time controls stay hidden until the reminder is switched on, so the switch has to be
    // tapped before the hour and minute buttons.
    EXPECT_FALSE(m.Obj("ReminderTime")->activeSelf());
    ASSERT_TRUE(m.Tap("ReminderToggle"));
    EXPECT_EQ(m.prefs->GetInt("Workout_Reminder_Key", -1), 1);
    EXPECT_EQ(toggledOn, 1);
    ASSERT_TRUE(m.Tap("HourUpButton"));
    ASSERT_TRUE(m.Tap("MinuteDownButton"));
    EXPECT_EQ(m.prefs->GetInt("NotificationHour"), 19);
    EXPECT_EQ(m.prefs->GetInt("NotificationMinute"), 55);
    EXPECT_EQ(m.Obj("HourText")->GetComponent<TextRenderer>()->text, "19");
    // The computer page: the developer panel, stored when the panel closes.
    ASSERT_TRUE(m.Tap("ComputerTab"));
    ASSERT_TRUE(m.Tap("DevPanelToggle"));
    // The developer switch reaches the preferences only through this close, so the stored value is
    // checked after it and not straight after the tap.
    ASSERT_TRUE(m.Tap("CloseSettingsButton"));
    m.Run(1.0);
    EXPECT_EQ(m.prefs->GetInt("IsDevUIPanelActive"), 1);
    m.w->Frame(kFrame);  // saved at the end of the frame
  }
  Menu again("en", dir);
  // Checked before Open(), so the value comes from the file and not from anything the scene writes
  // while it loads.
  EXPECT_EQ(again.prefs->GetInt("IsToyOn", 1), 0);
  again.Open();
  EXPECT_FALSE(again.Obj("IsToyOnToggle")->GetComponent<QVRToggleController>()->isOn());
  EXPECT_FALSE(again.Get<UIManagerSettingsPanel>()->voiceInputOff());
  EXPECT_TRUE(again.Obj("DevPanelToggle")->GetComponent<QVRToggleController>()->isOn());
  EXPECT_TRUE(again.Obj("ReminderToggle")->GetComponent<QVRToggleController>()->isOn());
  EXPECT_EQ(again.Obj("MinuteText")->GetComponent<TextRenderer>()->text, "55");
}

TEST(SettingsPanel, OptingOutStopsAnalyticsAtOnceAndStaysShown) {
  const fs::path dir = testsupport::MakeTempFolder("onboarding-settings-optout");
  {
    Menu m("en", dir);
    analytics::ClientOptions o;
    o.dataFolder = dir;
    // Added before the menu opens, and given the menu's own folder, so its queue file and opt-out
    // marker lie beside the preferences.
    auto& client = m.w->AddSystem<analytics::Client>(o);
    client.Track("Before");
    ASSERT_TRUE(client.WaitUntilSaved(5.0));
    // The queue file has to exist first; otherwise its absence after opting out would prove
    // nothing.
    ASSERT_TRUE(fs::exists(dir / "analytics-queue.json"));
    m.Open();
    ASSERT_TRUE(m.Tap("FamilyTab"));
    ASSERT_TRUE(m.Tap("OptOutButton"));
    EXPECT_TRUE(m.Obj("OptOutPanel")->activeSelf());
    // The question covers the panel: a finger on the delete button lands on the question.
    EXPECT_EQ(ShellInput::HitTest(*m.w, *ShellInput::Locate(*m.w, "DeleteDataButton"))->object().name(), "OptOutPanel");
    ASSERT_TRUE(m.Tap("OptOutYesButton"));
    EXPECT_TRUE(client.optedOut());
    client.Track("After");
    // Covers two things at once: the event queued before opting out has been dropped, and the one
    // tracked afterwards was not accepted.
    EXPECT_TRUE(client.QueuedEvents().empty());
    // The files are looked at only once the client reports that its saving is finished; checking
    // earlier could see the old queue file.
    ASSERT_TRUE(client.WaitUntilSaved(5.0));
    EXPECT_FALSE(fs::exists(dir / "analytics-queue.json"));
    EXPECT_TRUE(fs::exists(dir / "analytics-opted-out"));
    EXPECT_EQ(m.prefs->GetInt("OptOutTracking"), 1);
    EXPECT_FALSE(ShellInput::Locate(*m.w, "OptOutButton"));
  }
  // This menu gets no analytics client, so the "OPTED OUT" label has to come from what the first
  // visit left in the folder.
  Menu again("en", dir);
  again.Open();
  again.Tap("FamilyTab");
  EXPECT_EQ(again.Obj("OptOutButtonLabel")->GetComponent<TextRenderer>()->text, "OPTED OUT");
  EXPECT_FALSE(ShellInput::Locate(*again.w, "OptOutButton"));
}

TEST(SettingsPanel, DeleteAllAsksFirstThenStartsAgainAtTheSplash) {
  Menu m;
  int deletes = 0;
  bool succeed = false;
  // Set before Open() and reading `succeed` by reference, so the test can turn the same hook from
  // failing to succeeding without building a new menu. The error pointer may be null, hence the
  // check before writing to it.
  m.w->GetSystem<ShellSettings>()->deleteChildData = [&](std::string* error) {
    ++deletes;
    if (!succeed && error) *error = "workouts.dat: permission denied";
    return succeed;
  };
  m.Open();
  m.Tap("FamilyTab");
  ASSERT_TRUE(m.Tap("DeleteDataButton"));
  ASSERT_TRUE(m.Tap("DeleteNoButton"));  // No: nothing happens
  EXPECT_EQ(deletes, 0);
  ASSERT_TRUE(m.Tap("DeleteDataButton"));
  ASSERT_TRUE(m.Tap("DeleteYesButton"));  // a failure is said, the scene stays
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(m.w->activeSceneName(), scene_names::kMenu);
  // Compared with the translated term, so the test holds if the wording changes. It also shows
  // that the hook's own error text is not what the user reads.
  EXPECT_EQ(m.Obj("DeleteResultText")->GetComponent<TextRenderer>()->text, m.l10n->Translate("Delete Failed"));
  succeed = true;
  ASSERT_TRUE(m.Tap("DeleteDataButton"));
  ASSERT_TRUE(m.Tap("DeleteYesButton"));
  // Two, not three: answering No never reached the hook, and the failed attempt did not stop a
  // later one.
  EXPECT_EQ(deletes, 2);
  EXPECT_EQ(m.w->activeSceneName(), scene_names::kSplash);
}

// The pictures are for a person to look at; the test itself fails only if a file cannot be
// written. The taps are not asserted, so a missing button would show only in the picture.
TEST(SettingsPanel, ScreenshotsInArabicAndThai) {
  for (const char* language : {"ar", "th", "en"}) {
    Menu m(language);
    m.Open();
    m.Shot(std::string(language) + "_play");
    m.Tap("FamilyTab");
    m.Shot(std::string(language) + "_family");
    if (std::string(language) == "en") {
      m.Tap("ComputerTab");
      m.Shot("en_computer");
      m.Tap("FamilyTab");
      m.Tap("DeleteDataButton");
      m.Shot("en_delete_question");
      // Answers the question before going on, as it would otherwise lie over the panel and take
      // the next tap.
      m.Tap("DeleteNoButton");
      m.Tap("LicencesButton");
      m.Shot("en_licences");
      m.Tap("LicencesNextButton");
      m.Tap("LicencesNextButton");
      m.Shot("en_licences_text");
    }
  }
}

// ----- controls --------------------------------------------------------------------------------

struct Controls {
  // Given no file path, unlike the menu's. It comes before the world, which keeps a pointer to it.
  Preferences prefs;
  World w{WorldOptions{1, &prefs, nullptr}};
  QVRToggleController* toggle = nullptr;
  QVRButtonTapFx* button = nullptr;
  // `setUp` runs while the scene is being built, before the first frame, so the switch starts with
  // the values the test wants. The scene's builder refers to this parameter by reference, so the
  // scene must only be loaded from inside this constructor.
  explicit Controls(std::function<void(QVRToggleController&)> setUp) {
    w.RegisterScene("controls", [&](World& s) {
      auto& t = s.CreateObject("Switch");
      auto& handle = s.CreateObject("Handle", &t);
      toggle = &t.AddComponent<QVRToggleController>();
      toggle->handle.Reset(&handle);
      setUp(*toggle);
      auto& b = s.CreateObject("Button");
      b.AddComponent<TapTarget>();
      button = &b.AddComponent<QVRButtonTapFx>();
    });
    w.LoadSceneNow("controls");
    w.Frame(kFrame);
  }
};

TEST(Controls, SavedSwitchesStartFromTheStoredValue) {
  struct Case {
    int stored;  // -2: absent
    int onValue, offValue, defaultValue;
    bool wantOn;
    int storedAfterToggle;
  };
  const Case cases[] = {
      {-2, 1, 0, 1, true, 0},    // "IsToyOn": on by default, 0 when turned off
      {0, 1, 0, 1, false, 1},
      {-2, 1, -1, 0, false, 1},  // the defaults: never touched reads 0, neither on nor off: off
      {-1, 1, -1, 0, false, 1},
  };
  // The third case traced: nothing is stored, so the default 0 is read; it equals neither 1 nor
  // -1, and the switch starts off. The first toggle stores 1 and raises one "on" event.
  for (const Case& c : cases) {
    Controls k([&](QVRToggleController& t) {
      t.savesValueInSettings = true;
      t.saveKey = "IsToyOn";
      t.onValue = c.onValue;
      t.offValue = c.offValue;
      t.defaultValue = c.defaultValue;
      // Leaving the key out altogether is what makes the switch fall back on its default value;
      // storing -2 would be a different case.
      if (c.stored != -2) t.world().preferences().SetInt("IsToyOn", c.stored);
    });
    EXPECT_EQ(k.toggle->isOn(), c.wantOn) << c.stored;
    int ons = 0, offs = 0;
    auto a = k.toggle->toggledOn.Subscribe([&] { ++ons; });
    auto b = k.toggle->toggledOff.Subscribe([&] { ++offs; });
    k.toggle->Toggle();
    k.toggle->Toggle();  // ignored: still moving
    EXPECT_EQ(k.prefs.GetInt("IsToyOn"), c.wantOn ? c.offValue : c.onValue);
    // Both calls to Toggle() come without a frame between them. Had the second one counted, there
    // would be two events and the stored value would be back where it began.
    EXPECT_EQ(ons + offs, 1);
    EXPECT_EQ(ons, c.wantOn ? 0 : 1);
    // Half a second, by which time the handle must have stopped; until then a further toggle is
    // ignored.
    k.w.Run(30, kFrame);
    EXPECT_FALSE(k.toggle->isAnimating());
  }
}

TEST(Controls, ATapTwiceWithinItsEffectRunsTheActionOnce) {
  Controls k([](QVRToggleController&) {});
  int clicks = 0;
  k.button->_onClick = [&] { ++clicks; };
  // Called directly instead of through a touch, so the frames below count from exactly this
  // moment.
  k.button->OnTapped();
  k.w.Run(12, kFrame);  // 0.2 s
  k.button->OnTapped();
  EXPECT_EQ(clicks, 0);
  // 28 frames after the first tap and 16 after the second. Had the second restarted the wait, the
  // action would be due only at about 0.65 s and the count would still be 0.
  k.w.Run(16, kFrame);  // 0.47 s after the first
  EXPECT_EQ(clicks, 1);
  k.button->OnTapped();
  k.w.Run(30, kFrame);
  // The button works again once its effect is over, and the ignored tap did not come through late,
  // which would have made this 3.
  EXPECT_EQ(clicks, 2);
}

// ----- permissions -----------------------------------------------------------------------------

/// A folder of fake device nodes (plain files: the checks open them as the real ones).
struct FakeDev {
  fs::path dir = testsupport::MakeTempFolder("onboarding-dev");
  void Node(const std::string& relative) {
    // Names such as "snd/pcmC0D0c" lie in a subfolder, and an output stream creates a file but not
    // the folders above it.
    fs::create_directories((dir / relative).parent_path());
    std::ofstream(dir / relative) << "";
  }
};

TEST(Permissions, CameraAndMicrophoneOutcomesFromTheDeviceNodes) {
  // Tests run as root, which no file mode refuses: the refusal is the open's errno, as a user
  // outside the `video` or `audio` group gets it.
  const int kRealOpen = -1;
  struct Case {
    const char* what;
    std::vector<std::string> nodes;
    int openErrno;  // kRealOpen: open the fake node for real
    // Three states: empty means the portal gives no answer and the node decides, false is a
    // refusal and true a permission.
    std::optional<bool> portal;
    bool captureOpens;
    Access camera, microphone;
  };
  // The rows fix the order of the rules. A portal refusal wins over a node that opens. A busy
  // camera counts as granted, since the user may use it. A capture that opens is enough for the
  // microphone even without a node; when it fails, the nodes tell a refusal from a missing device.
  // A name ending in "p" is a playback device and does not count.
  const Case cases[] = {
      {"a camera and a microphone that open", {"video0", "snd/pcmC0D0c"}, kRealOpen, std::nullopt, true, Access::Granted, Access::Granted},
      {"no device nodes at all", {}, kRealOpen, std::nullopt, false, Access::NoDevice, Access::NoDevice},
      {"nodes that refuse this user", {"video0", "video1", "snd/pcmC0D0c"}, EACCES, std::nullopt, false, Access::Denied, Access::Denied},
      {"a camera busy in another program", {"video2"}, EBUSY, std::nullopt, true, Access::Granted, Access::Granted},
      {"not video nodes", {"videoX", "video", "snd/pcmC0D0p"}, kRealOpen, std::nullopt, false, Access::NoDevice, Access::NoDevice},
      {"refused in the camera portal", {"video0"}, kRealOpen, false, true, Access::Denied, Access::Granted},
      {"allowed in the camera portal", {"video0"}, kRealOpen, true, true, Access::Granted, Access::Granted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDev dev;
    for (const auto& n : c.nodes) dev.Node(n);
    // Starts from the real checks and replaces the parts a case controls. The open is left real
    // unless the case names an errno, so the fake files are then truly opened.
    DeviceAccess system = DeviceAccess::System();
    system.devDir = dev.dir;
    if (c.openErrno != kRealOpen) system.openError = [e = c.openErrno](const fs::path&) { return e; };
    system.cameraPortal = [p = c.portal] { return p; };
    system.openCapture = [ok = c.captureOpens](std::string* why) {
      if (!ok && why) *why = "no capture device";
      return ok;
    };
    const AccessResult camera = CheckCameraAccess(system);
    EXPECT_EQ(camera.access, c.camera) << camera.detail;
    EXPECT_EQ(CheckMicrophoneAccess(system).access, c.microphone);
    // `!c.portal` asks whether the portal gave no answer, not whether it refused. The advice about
    // the group is expected only when the node itself refused; a refusal in the portal has nothing
    // to do with groups.
    if (c.camera == Access::Denied && !c.portal) {
      EXPECT_NE(camera.detail.find("'video' group"), std::string::npos);
    }
    if (c.camera == Access::Granted) {
      // The first node a case lists is the one that must be reported, so a new case has to list
      // the expected camera first.
      EXPECT_EQ(camera.device, (dev.dir / c.nodes[0]).string());
    }
  }
  EXPECT_STREQ(PlatformPermissionName(AndroidPermissionType::Camera), "android.permission.CAMERA");
  EXPECT_STREQ(PlatformPermissionName(AndroidPermissionType::Microphone), "android.permission.RECORD_AUDIO");
  EXPECT_THROW(PlatformPermissionName(static_cast<AndroidPermissionType>(2)), std::out_of_range);
  EXPECT_EQ(AskCameraPortal(1.0), std::nullopt);  // not a sandboxed install
}

/// A scene with the family notice, both explanation pop-ups, their manager and the processor
/// on a folder of fake nodes.
struct PopUps {
  Preferences prefs;
  World w{WorldOptions{1, &prefs, nullptr}};
  FakeDev dev;
  // Owned by the scene; valid only while that scene stays loaded.
  QVR_AndroidPermissionProcessor* processor = nullptr;
  std::vector<std::pair<AndroidPermissionType, Access>> results;
  std::vector<AndroidPermissionType> requests;
  // Declared last, so they are destroyed first, before the vectors their handlers append to.
  Connection c1, c2;

  explicit PopUps(bool voiceOn, bool withFamily = true) {
    // Set before the scene loads, so its objects find the voice setting in place from the start.
    prefs.SetInt("VoiceInput", voiceOn ? 1 : 0);
    dev.Node("video0");
    c1 = QVR_AndroidPermissionActions::onPermissionResult.Subscribe(
        [this](AndroidPermissionType t, const AccessResult& r) { results.emplace_back(t, r.access); });
    c2 = QVR_AndroidPermissionActions::onRequestPermission.Subscribe([this](AndroidPermissionType t) { requests.push_back(t); });
    w.RegisterScene("popups", [this, withFamily](World& s) {
      auto& manager = s.CreateObject("PopUps").AddComponent<QVR_AndroidPopUpManager>();
      // The order matters: the family notice below takes `popups[0]` as the camera explanation.
      for (auto type : {AndroidPermissionType::Camera, AndroidPermissionType::Microphone}) {
        auto& o = s.CreateObject(type == AndroidPermissionType::Camera ? "CameraPopUp" : "MicPopUp");
        s.CreateObject("Text", &o).AddComponent<TextRenderer>();
        auto& p = o.AddComponent<QVR_AndroidPermissionPopUp>();
        p.type = type;
        p.canvasGroup.Reset(&o.AddComponent<GroupFade>());
        o.SetActive(false);
        manager.popups.emplace_back(&p);
      }
      processor = &s.CreateObject("Processor").AddComponent<QVR_AndroidPermissionProcessor>();
      processor->system.devDir = dev.dir;
      // Stands in for the desktop's portal, so the answer rests on the fake node alone. The
      // failing capture on the next line, with no sound node in the folder, makes the microphone
      // report that there is no device.
      processor->system.cameraPortal = [] { return std::nullopt; };
      processor->system.openCapture = [](std::string*) { return false; };
      if (withFamily) {
        auto& family = s.CreateObject("Family");
        auto& f = family.AddComponent<QVR_AndroidFamilyPolicyPopup>();
        f.canvasGroup.Reset(&family.AddComponent<GroupFade>());
        f.cameraPopUp.Reset(manager.popups[0].get());
      }
      s.CreateObject("AutoMic").AddComponent<QVR_AutoMicRequestIfCameraEnabled>();
      s.CreateObject("MicTrigger").AddComponent<QVR_AndroidPermissionPopUpTrigger>();
    });
    w.LoadSceneNow("popups");
  }
  void Run(double s) { w.Run(static_cast<int>(s / kFrame + 0.5), kFrame); }
  /// Runs until the checks (on their thread) have answered.
  void Settle() {
    // Sleeping gives the checking thread real time, as frames on the manual clock pass almost
    // instantly. The limit of 300 turns makes a lost answer fail the caller's assertion instead of
    // hanging the test. With no request made yet it returns at once, so callers first run the
    // frames that lead to one.
    for (int i = 0; i < 300 && (processor->busy() || results.size() < requests.size()); ++i) {
      w.Frame(kFrame);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  Object* Obj(std::string_view n) { return w.FindIncludingInactive(n); }
  template <class T>
  T* Get() { return w.FindAnyObject<T>(true); }
};

TEST(PermissionPopUps, FirstUseExplainsThenAsksAndTheSecondLaunchAsksAtOnce) {
  {
    PopUps p(/*voiceOn=*/true);
    p.Run(0.5);
    EXPECT_FLOAT_EQ(p.Get<QVR_AndroidFamilyPolicyPopup>()->canvasGroup->alpha(), 1.0f);
    p.Get<QVR_AndroidFamilyPolicyPopup>()->Hide();
    p.Run(0.5);  // the notice faded out; the camera explanation is fading in
    EXPECT_EQ(p.prefs.GetInt("IsCamPrePermissionPopUpShown"), 0);
    p.Run(0.5);
    EXPECT_FALSE(p.Obj("Family")->activeSelf());
    EXPECT_TRUE(p.Obj("CameraPopUp")->activeSelf());
    EXPECT_EQ(p.prefs.GetInt("IsCamPrePermissionPopUpShown"), 1);  // stored once it showed
    // Showing the explanation must not ask by itself; the request comes only after it has been
    // dismissed.
    EXPECT_TRUE(p.requests.empty());
    p.Obj("CameraPopUp")->GetComponent<QVR_AndroidPermissionPopUp>()->Hide();
    // Lets the pop-up fade out and send its request. Without these frames Settle() could find
    // nothing pending and return too early.
    p.Run(0.5);
    p.Settle();
    ASSERT_EQ(p.requests.size(), 1u);
    EXPECT_EQ(p.requests[0], AndroidPermissionType::Camera);
    ASSERT_EQ(p.results.size(), 1u);
    EXPECT_EQ(p.results[0].second, Access::Granted);
    EXPECT_FALSE(p.Obj("CameraPopUp")->activeSelf());

    // Voice on: the microphone explanation comes after 0.5 s; its OK asks.
    p.Get<QVR_AndroidPermissionPopUpTrigger>()->RequestPermissionPrePopUp(3.0f);
    // 27 frames, just short of the 30 that make half a second; the 36 more below take it well past
    // the delay.
    p.Run(0.45);
    EXPECT_FALSE(p.Obj("MicPopUp")->activeSelf());
    p.Run(0.6);
    EXPECT_TRUE(p.Obj("MicPopUp")->activeSelf());
    p.Obj("MicPopUp")->GetComponent<QVR_AndroidPermissionPopUp>()->Hide();
    p.Run(0.5);
    p.Settle();
    ASSERT_EQ(p.results.size(), 2u);
    EXPECT_EQ(p.results[1], std::make_pair(AndroidPermissionType::Microphone, Access::NoDevice));
    // Clears the record for the microphone only; the camera's must survive, as the two checks
    // below show.
    QVR_AndroidPopUpSave::DeleteMic(p.prefs);
    EXPECT_FALSE(QVR_AndroidPopUpSave::HasDisplayedPopUp(p.prefs, AndroidPermissionType::Microphone));
    EXPECT_TRUE(QVR_AndroidPopUpSave::HasDisplayedPopUp(p.prefs, AndroidPermissionType::Camera));
    QVR_AndroidPopUpSave::DisplayedPopUp(p.prefs, AndroidPermissionType::Microphone);
  }
}

TEST(PermissionPopUps, ASecondRequestAndVoiceOffSkipThePopUps) {
  PopUps p(/*voiceOn=*/false, /*withFamily=*/false);
  p.prefs.SetInt("IsCamPrePermissionPopUpShown", 1);
  // No frame is run before the checks, so the request has to go out inside this very call.
  QVR_AndroidPermissionActions::RequestInfoPopUp(AndroidPermissionType::Camera);
  EXPECT_FALSE(p.Obj("CameraPopUp")->activeSelf());  // straight to the platform
  ASSERT_EQ(p.requests.size(), 1u);
  p.Settle();
  EXPECT_EQ(p.results.size(), 1u);
  // Voice input off: no trigger shows the microphone explanation.
  p.Get<QVR_AndroidPermissionPopUpTrigger>()->RequestPermissionPrePopUp();
  // Twice the usual half-second delay, so a pop-up that is still hidden was suppressed and is not
  // merely late.
  p.Run(1.0);
  EXPECT_FALSE(p.Obj("MicPopUp")->activeSelf());
  EXPECT_EQ(p.requests.size(), 1u);
  EXPECT_EQ(ExplainAccess(AndroidPermissionType::Camera, Access::Denied)->textTerm, "Camera Blocked Text");
  EXPECT_EQ(ExplainAccess(AndroidPermissionType::Microphone, Access::NoDevice)->titleTerm, "No Microphone Title");
  EXPECT_FALSE(ExplainAccess(AndroidPermissionType::Camera, Access::Granted));
}

// ----- licences --------------------------------------------------------------------------------

TEST(Licences, EveryComponentAndModelIsListedWithItsLicenceText) {
  const auto& entries = LicenceEntries();
  int models = 0;
  for (const char* name : {"SDL2", "cairo", "Pango", "librsvg", "SQLite", "XNNPACK", "FlatBuffers", "Box2D", "Bullet Physics",
                           "Quicksand font", "Noto CJK fonts"}) {
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const LicenceEntry& e) { return e.name == name; })) << name;
  }
  // Matched by its beginning only, since the listed name may carry more after it.
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const LicenceEntry& e) { return e.name.starts_with("FFmpeg"); }));
  for (const LicenceEntry& e : entries) {
    models += e.model ? 1 : 0;
    // A licence expression can name several texts, and each of them must be present. The minimum
    // of 100 characters keeps an empty or stub text from passing.
    for (const std::string& id : LicenceIds(e.licence)) {
      EXPECT_TRUE(std::any_of(LicenceTexts().begin(), LicenceTexts().end(),
                              [&](const LicenceText& t) { return t.id == id && t.text.size() > 100; }))
          << e.name << ": " << id;
    }
  }
  // An exact count: adding or removing a model entry means changing this number as well.
  EXPECT_EQ(models, 7);
  EXPECT_EQ(LicenceIds("GPL-2.0-or-later WITH Font-exception-2.0"),
            (std::vector<std::string>{"GPL-2.0-or-later", "Font-exception-2.0"}));
  const auto pages = LicencePages(15, 80);
  EXPECT_EQ(pages.front().title, "Third-party components");
  for (const auto& p : pages) {
    EXPECT_LE(p.lines.size(), 15u);
    // The width is in characters but size() counts bytes, so up to three bytes a character are
    // allowed: 240 for a line of 80.
    for (const auto& l : p.lines) EXPECT_LE(l.size(), 80u * 3) << l;
  }
  // "aaa bbb" is exactly 7 wide and still fits, so "ccc" moves to the next line; the blank line
  // between paragraphs is kept.
  EXPECT_EQ(WrapLines("aaa bbb ccc\n\nddd", 7), (std::vector<std::string>{"aaa bbb", "ccc", "", "ddd"}));
}

// ----- line breaking ---------------------------------------------------------------------------

std::vector<std::u32string> Lines(const std::string& s) {
  // Starts with one empty line, so back() is valid from the first character and an empty string
  // gives one empty line.
  std::vector<std::u32string> out(1);
  std::u32string all;
  for (size_t i = 0; i < s.size();) {  // a small UTF-8 decoder for the checks
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The first byte tells the length of the sequence. The input must be valid, complete UTF-8, as
    // stray or cut-off bytes are not detected.
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the first byte; each later byte adds six. For 把 (E6 8A
    // 8A), n is 3: 0xE6 & 0x0F is 0x6, then 0x18A, then 0x628A.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    i += static_cast<size_t>(n);
    if (cp == U'\n') out.emplace_back();
    else out.back().push_back(cp);
  }
  return out;
}

TEST(TextBreak, ChineseSentencesBreakAboutEveryTenCharactersAndPunctuationNeverStartsALine) {
  QVR_TextBreak defaults;
  const std::string sentences[] = {
      "把电脑放在和臀部一样高的桌子上，然后向后退，直到你的整个身体都在画面里。",  // 36 characters
      "請把筆記型電腦放在桌上，往後退一步，讓整個身體都出現在畫面中！",
      "今天做得很好！你的宠物很开心。",
  };
  for (const std::string& s : sentences) {
    const auto lines = Lines(BreakChinese(s, 10, defaults.avoidAtStartOfLine));
    std::u32string joined;
    for (const auto& l : lines) {
      ASSERT_FALSE(l.empty());
      EXPECT_FALSE(std::count(defaults.avoidAtStartOfLine.begin(), defaults.avoidAtStartOfLine.end(), l.front())) << s;
      // Two over the requested ten, which leaves room for punctuation that must not start the next
      // line.
      EXPECT_LE(l.size(), 12u) << s;
      EXPECT_EQ(l.find(U' '), std::u32string::npos) << s;
      joined += l;
    }
    EXPECT_EQ(joined, Lines(s)[0]) << "nothing lost or added";
    // Guards against text left unbroken: 36 characters need at least 36 / 11 = 3 lines. The 15 of
    // the last sentence only need one.
    EXPECT_GE(lines.size(), Lines(s)[0].size() / 11) << s;
  }
  // 25 characters: line breaks after about every 10.
  const auto lines = Lines(BreakChinese("一二三四五六七八九十一二三四五六七八九十一二三四五", 10, defaults.avoidAtStartOfLine));
  // With no punctuation to avoid, the breaks fall exactly at ten, and the remainder is neither
  // padded nor merged.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 10u);
  EXPECT_EQ(lines[1].size(), 10u);
  EXPECT_EQ(lines[2].size(), 5u);
}

TEST(TextBreak, ThaiKeepsLeadingVowelsAndMarksWithTheirConsonant) {
  QVR_TextBreak defaults;
  const std::string sentences[] = {
      "วางแล็ปท็อปไว้บนโต๊ะที่สูงระดับสะโพก แล้วถอยหลังจนเห็นทั้งตัวในภาพ",
      "เก่งมาก สัตว์เลี้ยงของคุณดีใจมาก",
      "ยกขาข้างหนึ่งขึ้น แล้วยกอีกข้างหนึ่ง",
  };
  auto leading = [&](char32_t c) { return std::count(defaults.avoidSeparatingNextChar.begin(), defaults.avoidSeparatingNextChar.end(), c) > 0; };
  // Besides the configured characters, this counts the Thai vowels and tone marks written above or
  // below a consonant, by their Unicode ranges, so the check does not rest on the settings alone.
  auto trailing = [&](char32_t c) {
    return std::count(defaults.avoidSeparatingPrevChar.begin(), defaults.avoidSeparatingPrevChar.end(), c) > 0 || c == 0x0E31 ||
           (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
  };
  for (const std::string& s : sentences) {
    const auto lines = Lines(BreakThai(s, 10, defaults.avoidSeparatingNextChar, defaults.avoidSeparatingPrevChar));
    // Without this, a sentence returned in one piece would pass the checks on line ends.
    EXPECT_GE(lines.size(), 2u) << s;
    std::u32string joined;
    for (const auto& l : lines) {
      ASSERT_FALSE(l.empty());
      EXPECT_FALSE(leading(l.back())) << "a leading vowel ends a line: " << s;
      EXPECT_FALSE(trailing(l.front())) << "a vowel or mark starts a line: " << s;
      joined += l;
    }
    std::u32string original = Lines(s)[0];
    // Spaces are removed from the original only. The broken text must therefore contain none
    // itself, or the comparison fails.
    std::erase(original, U' ');
    EXPECT_EQ(joined, original) << "the letters stay, in order";
  }
}

}  // namespace
}  // namespace pp
