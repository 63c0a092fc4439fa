/*
 * Turns script text into a list of checked actions, then plays the list against a world with one
 * Step per frame. Parsing is all or nothing: the first bad line yields a message with file and
 * line and no script, so the runner does not check fields again. The runner holds a cursor into
 * the list and the deadlines of the action in progress; it acts through the hooks and reads only
 * the clock and the active scene's name from the world itself. A failed action is recorded and the
 * script goes on.
 */
#include "input_script.h"

#include "pp/storage/files.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include "pp/core/log.h"
#include "pp/core/world.h"
#include "pp/storage/files.h"

namespace pp::app {

namespace {

constexpr size_t kMaxScriptBytes = 1 << 20;

// Drops '\r' too, because lines are split at '\n' alone and a CRLF file leaves one at the end of
// each line.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A run of blanks counts as one separator and there is no quoting, so "tap Big Button" gives three
// words and is refused. The views point into the caller's text.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The whole word must be a number: "1.5s" fails because parsing stops at the 's', though `out` has
// been written by then. from_chars also accepts "inf" and "nan", hence the isfinite test.
bool ParseNumber(std::string_view s, double& out) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(out);
}

// The stem becomes a file name in the screenshot folder, so dots and slashes are refused. The cast
// matters: isalnum is undefined for negative char values.
bool IsStem(std::string_view s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
  return true;
}

}  // namespace

bool IsKnownKeyName(std::string_view n) {
  // Keep in step with kNamed in KeyFromName: a longer name added only here would pass its check
  // and end up in the function-key arithmetic.
  static const char* kNames[] = {"Escape", "Enter", "Space", "Tab", "Backspace", "Left", "Right", "Up", "Down"};
  for (const char* k : kNames)
    if (n == k) return true;
  if (n.size() == 1 && ((n[0] >= 'A' && n[0] <= 'Z') || (n[0] >= '0' && n[0] <= '9'))) return true;
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'F') {
    int f = 0;
    const auto r = std::from_chars(n.data() + 1, n.data() + n.size(), f);
    return r.ec == std::errc{} && r.ptr == n.data() + n.size() && f >= 1 && f <= 12;
  }
  return false;
}

Key KeyFromName(std::string_view n) {
  struct Named {
    const char* name;
    Key key;
  };
  static const Named kNamed[] = {{"Escape", Key::Escape}, {"Enter", Key::Enter}, {"Space", Key::Space},
                                 {"Tab", Key::Tab},       {"Backspace", Key::Backspace}, {"Left", Key::Left},
                                 {"Right", Key::Right},   {"Up", Key::Up},       {"Down", Key::Down}};
  for (const auto& k : kNamed)
    if (n == k.name) return k.key;
  // Past this point the name is one letter, one digit or a function key, so the number below
  // parses without a check.
  if (!IsKnownKeyName(n)) return Key::Unknown;
  // Relies on the letters, digits and function keys each being consecutive in Key: "C" is A + 2,
  // "7" is Num0 + 7, "F5" is F1 + 4.
  if (n.size() == 1 && n[0] >= 'A' && n[0] <= 'Z') return static_cast<Key>(static_cast<int>(Key::A) + (n[0] - 'A'));
  if (n.size() == 1) return static_cast<Key>(static_cast<int>(Key::Num0) + (n[0] - '0'));
  int f = 0;
  std::from_chars(n.data() + 1, n.data() + n.size(), f);
  return static_cast<Key>(static_cast<int>(Key::F1) + (f - 1));
}

ParsedScript ParseInputScript(std::string_view text, std::string_view fileName) {
  // Editors on some systems start UTF-8 text with a byte-order mark; it is no command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ParsedScript out;
  InputScript script;
  int lineNo = 0;
  size_t pos = 0;
  // Starts from a fresh result, so the actions parsed so far are dropped and `script` stays empty.
  auto fail = [&](const std::string& what) {
    ParsedScript r;
    r.error = std::string(fileName) + ":" + std::to_string(lineNo) + ": " + what;
    return r;
  };
  // With `<=`, empty text still makes one pass and gives a valid script without actions. For
  // "quit\n" the second pass starts at pos 5 == size, finds an empty line and breaks.
  while (pos <= text.size()) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    // A '#' cuts the line even inside a word: "tap Play#1" taps "Play".
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) {
      if (end >= text.size()) break;
      continue;
    }
    const auto w = Words(line);
    const std::string_view verb = w[0];
    ScriptAction a;
    a.line = lineNo;
    auto needArgs = [&](size_t n) { return w.size() == n + 1; };
    if (verb == "wait") {
      // The count is tested first, so w[1] is read only when it exists.
      if (!needArgs(1) || !ParseNumber(w[1], a.seconds) || a.seconds < 0 || a.seconds > 3600)
        return fail("'wait' needs seconds between 0 and 3600");
      a.kind = ScriptAction::Kind::Wait;
    } else if (verb == "tap") {
      if (!needArgs(1)) return fail("'tap' needs one object name");
      a.kind = ScriptAction::Kind::Tap;
      a.text = std::string(w[1]);
    } else if (verb == "down" || verb == "move" || verb == "up") {
      double x = 0, y = 0;
      if (!needArgs(2) || !ParseNumber(w[1], x) || !ParseNumber(w[2], y) || std::fabs(x) > 1e5 || std::fabs(y) > 1e5)
        return fail("'" + std::string(verb) + "' needs a screen point: X Y in pixels");
      a.kind = verb == "down" ? ScriptAction::Kind::Down : verb == "move" ? ScriptAction::Kind::Move : ScriptAction::Kind::Up;
      a.point = {static_cast<float>(x), static_cast<float>(y)};
    } else if (verb == "key") {
      if (!needArgs(1) || !IsKnownKeyName(w[1])) return fail("'key' needs a key name (Escape, Enter, Space, A..Z, ...)");
      a.kind = ScriptAction::Kind::Key;
      a.text = std::string(w[1]);
    } else if (verb == "screenshot") {
      if (!needArgs(1) || !IsStem(w[1])) return fail("'screenshot' needs a file name of letters, digits, '_' or '-'");
      a.kind = ScriptAction::Kind::Screenshot;
      a.text = std::string(w[1]);
    } else if (verb == "wait-scene") {
      if (w.size() != 2 && w.size() != 3) return fail("'wait-scene' needs a scene name and an optional time-out");
      a.kind = ScriptAction::Kind::WaitScene;
      a.text = std::string(w[1]);
      // Default time-out, overwritten when a third word is given.
      a.seconds = 30.0;
      if (w.size() == 3 && (!ParseNumber(w[2], a.seconds) || a.seconds < 0 || a.seconds > 3600))
        return fail("'wait-scene' time-out must be seconds between 0 and 3600");
    } else if (verb == "expect-scene") {
      if (!needArgs(1)) return fail("'expect-scene' needs a scene name");
      a.kind = ScriptAction::Kind::ExpectScene;
      a.text = std::string(w[1]);
    } else if (verb == "quit") {
      if (!needArgs(0)) return fail("'quit' takes nothing");
      a.kind = ScriptAction::Kind::Quit;
    } else {
      return fail("unknown action '" + std::string(verb) + "'");
    }
    script.actions.push_back(std::move(a));
    if (end >= text.size()) break;
  }
  out.script = std::move(script);
  return out;
}

ParsedScript LoadInputScript(const std::string& path) {
  ParsedScript r;
  // Regular files only (a FIFO would block the run before its first frame), at most 1 MiB.
  std::string error;
  auto text = storage::ReadTextFile(path, &error, kMaxScriptBytes);
  if (!text) {
    r.error = error.empty() ? path + ": no such file" : error;
    return r;
  }
  if (text->find('\0') != std::string::npos) {
    r.error = path + ": not a text file";
    return r;
  }
  return ParseInputScript(*text, path);
}

InputScriptRunner::InputScriptRunner(InputScript script, Hooks hooks) : script_(std::move(script)), hooks_(std::move(hooks)) {}

// Only records and logs; moving the cursor past the action is left to the caller.
void InputScriptRunner::Fail(const ScriptAction& a, std::string what) {
  failures_.push_back("line " + std::to_string(a.line) + ": " + what);
  log::Error("input script, line ", a.line, ": ", what);
}

void InputScriptRunner::Step(World& world) {
  const double now = world.time().unscaledTime();
  // The cursor has already moved past the tap, so its release comes before the loop. Otherwise the
  // loop would take waitUntil_ for a running wait and skip the next action when it expired.
  if (tapUpPending_) {
    // The slack absorbs rounding in the summed clock: six frames of 1/60 s should end a 0.1 s
    // hold, not need a seventh.
    if (now + 1e-9 < waitUntil_) return;
    tapUpPending_ = false;
    waitUntil_ = -1.0;
    if (hooks_.touchUp) hooks_.touchUp(world, tapPoint_);
  }
  while (next_ < script_.actions.size() && !quit_) {
    const ScriptAction& a = script_.actions[next_];
    // A deadline outside a scene wait belongs to the Wait under the cursor. Once it has passed,
    // the following actions run in this same Step.
    if (waitUntil_ >= 0.0 && !waitingForScene_) {
      if (now + 1e-9 < waitUntil_) return;
      waitUntil_ = -1.0;
      ++next_;
      continue;
    }
    switch (a.kind) {
      case ScriptAction::Kind::Wait:
        waitUntil_ = now + a.seconds;
        continue;  // checked at the top of the loop
      case ScriptAction::Kind::WaitScene:
        // Tested before the time-out, so a scene reached just at the deadline still counts.
        if (world.activeSceneName() == a.text) {
          waitingForScene_ = false;
          waitUntil_ = -1.0;
          break;
        }
        // The first miss only starts the clock, so even a time-out of 0 gives the scene one more
        // frame.
        if (!waitingForScene_) {
          waitingForScene_ = true;
          waitUntil_ = now + a.seconds;
          return;
        }
        if (now + 1e-9 < waitUntil_) return;
        waitingForScene_ = false;
        waitUntil_ = -1.0;
        Fail(a, "scene '" + a.text + "' not reached (still in '" + world.activeSceneName() + "')");
        break;
      case ScriptAction::Kind::ExpectScene:
        if (world.activeSceneName() != a.text)
          Fail(a, "expected scene '" + a.text + "', in '" + world.activeSceneName() + "'");
        break;
      case ScriptAction::Kind::Tap: {
        std::optional<Vec2> p = hooks_.locate ? hooks_.locate(world, a.text) : std::nullopt;
        if (!p) {
          // Like a person, wait for the object to appear (a fade to end, a button to show).
          if (tapDeadline_ < 0.0) tapDeadline_ = now + kTapWaitSeconds;
          // The cursor stays on the tap, so the object is looked up again on each Step until the
          // deadline.
          if (now + 1e-9 < tapDeadline_) return;
          tapDeadline_ = -1.0;
          ++next_;
          Fail(a, "no tappable object named '" + a.text + "' in scene '" + world.activeSceneName() + "'");
          continue;
        }
        tapDeadline_ = -1.0;
        // Advanced before returning; the next Steps deal with the release first. The finger lifts
        // where it went down, even if the object has moved since.
        ++next_;
        if (hooks_.touchDown) hooks_.touchDown(world, *p);
        tapPoint_ = *p;
        tapUpPending_ = true;
        waitUntil_ = now + kTapHoldSeconds;
        return;
      }
      case ScriptAction::Kind::Down:
        // Down, Move and Up do not end the Step, so consecutive ones land before the same frame
        // unless a wait above zero stands between them.
        if (hooks_.touchDown) hooks_.touchDown(world, a.point);
        break;
      case ScriptAction::Kind::Move:
        if (hooks_.touchMove) hooks_.touchMove(world, a.point);
        break;
      case ScriptAction::Kind::Up:
        if (hooks_.touchUp) hooks_.touchUp(world, a.point);
        break;
      case ScriptAction::Kind::Key:
        if (hooks_.keyPress) hooks_.keyPress(world, a.text);
        break;
      case ScriptAction::Kind::Screenshot:
        // Advanced here because neither way out of this case reaches the increment below the
        // switch.
        ++next_;
        if (!hooks_.screenshot || !hooks_.screenshot(world, a.text)) {
          Fail(a, "screenshots are off (use --screenshot-dir)");
          continue;
        }
        return;  // the picture is the next frame, before anything else happens
      case ScriptAction::Kind::Quit:
        // Ends the loop with later actions still unplayed, so finished() can stay false; callers
        // must test quitRequested() as well.
        quit_ = true;
        break;
    }
    ++next_;
  }
}

}  // namespace pp::app
