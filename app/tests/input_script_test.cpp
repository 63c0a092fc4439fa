/*
 * Checks the input script language in two halves: turning text into a list of actions, and playing
 * that list against a world frame by frame. The parser tests look at the parsed fields and at
 * error messages that begin with file and line. The runner test replaces touch, keyboard and
 * screenshots with hooks that write to an event list, so order and timing can be compared as
 * strings.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "input_script.h"
#include "pp/core/world.h"

namespace pp::app {
namespace {

TEST(InputScript, ParsesEveryActionAndSkipsComments) {
  auto r = ParseInputScript(
      "# a walk\n"
      "wait 1.5\n"
      "\n"
      "tap PlayButton   # the big green one\n"
      "down 10 20\r\nmove 30.5 20\nup 30.5 20\n"
      "key Escape\nkey F12\nkey Q\n"
      "screenshot menu-1\n"
      "wait-scene 2_Menu_Scene\nwait-scene 4_Meta_Scene 2.5\n"
      "expect-scene 4_Meta_Scene\nquit",
      "walk.txt");
  // Stops here on a parse error, since the lines below dereference the script.
  ASSERT_TRUE(r.script) << r.error;
  const auto& a = r.script->actions;
  // Comments and blank lines add no action: the text has 16 lines but 13 actions. The carriage
  // return after "down 10 20" must not spoil its last number.
  ASSERT_EQ(a.size(), 13u);
  using K = ScriptAction::Kind;
  EXPECT_EQ(a[0].kind, K::Wait);
  EXPECT_DOUBLE_EQ(a[0].seconds, 1.5);
  EXPECT_EQ(a[1].kind, K::Tap);
  EXPECT_EQ(a[1].text, "PlayButton");
  EXPECT_EQ(a[1].line, 4);
  EXPECT_EQ(a[3].kind, K::Move);
  EXPECT_FLOAT_EQ(a[3].point.x, 30.5f);
  EXPECT_EQ(a[6].text, "F12");
  EXPECT_EQ(a[9].kind, K::WaitScene);
  // Without a number of its own, wait-scene gets a 30 second limit.
  EXPECT_DOUBLE_EQ(a[9].seconds, 30.0);
  EXPECT_DOUBLE_EQ(a[10].seconds, 2.5);
  EXPECT_EQ(a[12].kind, K::Quit);
}

TEST(InputScript, RefusesMalformedLinesWithTheirLineNumber) {
  const std::pair<const char*, const char*> bad[] = {
      {"wait", "x.txt:1: 'wait'"},
      {"wait -1", "x.txt:1:"},
      {"wait nan", "x.txt:1:"},
      {"\n\ntap", "x.txt:3: 'tap'"},
      {"tap a b", "x.txt:1:"},
      {"down 1", "x.txt:1: 'down'"},
      {"up 1 2 3", "x.txt:1:"},
      {"key Hyper", "x.txt:1: 'key'"},
      {"key F13", "x.txt:1:"},
      {"screenshot ../etc/passwd", "x.txt:1: 'screenshot'"},
      {"wait-scene", "x.txt:1:"},
      {"jump 3", "x.txt:1: unknown action 'jump'"},
  };
  for (auto [text, error] : bad) {
    auto r = ParseInputScript(text, "x.txt");
    EXPECT_FALSE(r.script) << text;
    // rfind with position 0 finds a match only at the very start, so this is a starts-with test;
    // the rest of the message is free to change.
    EXPECT_EQ(r.error.rfind(error, 0), 0u) << text << " -> " << r.error;
  }
  EXPECT_FALSE(LoadInputScript("/nonexistent/walk.txt").script);
}

TEST(InputScript, AByteOrderMarkIsNoCommandAndOnlyRegularFilesAreRead) {
  // The three bytes of the UTF-8 mark sit directly before "wait" and would otherwise become part
  // of the action's name.
  const auto r = ParseInputScript("\xEF\xBB\xBFwait 1\nquit\n", "bom.txt");
  ASSERT_TRUE(r.script) << r.error;
  EXPECT_EQ(r.script->actions.size(), 2u);
  const auto dir = std::filesystem::temp_directory_path() / ("pp-script-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // would block the run forever
  const auto fifo = LoadInputScript((dir / "fifo").string());
  EXPECT_FALSE(fifo.script);
  EXPECT_NE(fifo.error.find("not a regular file"), std::string::npos) << fifo.error;
  // A device that never reaches its end: reading it whole would not finish.
  EXPECT_FALSE(LoadInputScript("/dev/zero").script);
  std::filesystem::remove_all(dir);
}

// Collects what the runner does as short strings. The hooks capture `this`, so the recorder must
// outlive the runner that holds them.
struct Recorder {
  std::vector<std::string> events;
  InputScriptRunner::Hooks Hooks() {
    InputScriptRunner::Hooks h;
    h.locate = [](World&, std::string_view name) -> std::optional<Vec2> {
      if (name == "Play") return Vec2{100, 50};
      return std::nullopt;
    };
    auto at = [this](const char* what) {
      return [this, what](World& w, Vec2 p) {
        // Time is written in hundredths of a second; adding 0.5 rounds, so a clock at 0.5999 still
        // gives "@60" and not "@59".
        events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + " @" +
                         std::to_string(static_cast<int>(w.time().unscaledTime() * 100 + 0.5)));
      };
    };
    h.touchDown = at("down");
    h.touchMove = at("move");
    h.touchUp = at("up");
    h.keyPress = [this](World&, std::string_view k) { events.push_back("key " + std::string(k)); };
    h.screenshot = [this](World&, std::string_view s) {
      events.push_back("shot " + std::string(s));
      return true;
    };
    return h;
  }
};

TEST(InputScript, RunnerTimesActionsOnTheEngineClock) {
  World w;
  w.RegisterScene("a", [](World&) {});
  w.RegisterScene("b", [](World&) {});
  w.LoadSceneNow("a");
  Recorder rec;
  auto parsed = ParseInputScript(
      "wait 0.5\ntap Play\ndown 7 7\nkey Escape\ntap Missing\nwait-scene b 1\nexpect-scene b\nscreenshot s", "t");
  ASSERT_TRUE(parsed.script);
  InputScriptRunner runner(std::move(*parsed.script), rec.Hooks());
  int frames = 0;
  // Frames last 0.01 s, so the cap is 15 s of engine time. A runner that never finishes fails the
  // assertion below instead of hanging the test.
  while (!runner.finished() && frames < 1500) {
    runner.Step(w);
    if (frames == 900) w.LoadScene("b");  // the scene arrives after 9 s, too late
    w.Frame(0.01);
    ++frames;
  }
  ASSERT_TRUE(runner.finished());
  ASSERT_GE(rec.events.size(), 5u);
  EXPECT_EQ(rec.events[0], "down 100 @50");
  EXPECT_EQ(rec.events[1], "up 100 @60");  // held 0.1 s
  EXPECT_EQ(rec.events[2], "down 7 @60");
  EXPECT_EQ(rec.events[3], "key Escape");
  // Failures do not stop the script: the screenshot, its last action, is still taken after three
  // of them.
  EXPECT_EQ(rec.events.back(), "shot s");
  // The missing object, the scene that came too late and the wrong scene are all reported.
  ASSERT_EQ(runner.failures().size(), 3u);
  EXPECT_NE(runner.failures()[0].find("Missing"), std::string::npos);
  EXPECT_NE(runner.failures()[1].find("'b' not reached"), std::string::npos);
  EXPECT_NE(runner.failures()[2].find("expected scene 'b'"), std::string::npos);
}

}  // namespace
}  // namespace pp::app
