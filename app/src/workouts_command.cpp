/*
 * Turns the words after "workouts" into one run over the stored history and an exit code. Control
 * passes from RunWorkoutsCommand through Dispatch and Parse to one Run function, except for
 * "report", which has a parser of its own. A Run function checks its options before OpenStore
 * touches the data folder, so wrong usage leaves the history unread. The folder and the outcome of
 * the last load are static state of the save/load manager, so OpenStore must set the folder, then
 * build the processor, then ask how the load went. Results go to stdout and complaints to stderr.
 */
#include "workouts_command.h"

#include "workouts_report_command.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "pp/catalog/game_catalog.h"
#include "pp/storage/files.h"
#include "pp/workouts/date_time_helper.h"
#include "pp/workouts/graph_providers.h"
#include "pp/workouts/save_load_manager.h"
#include "pp/workouts/workout_data_processor.h"
#include "pp/workouts/workout_type.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;
using H = QVRDateTimeHelper;

// PrintHelp searches this text for the line that begins with "EXERCISE is" and inserts the
// report's lines before it, so those words must stay at the start of a line. The limits quoted
// here are enforced by ParseDate, ParseHolds and RunAdd and have to change together with them.
const char* kHelp =
    "Usage: pebble-pals workouts COMMAND [OPTIONS] [--data-dir DIR]\n"
    "\n"
    "The recorded workouts in DIR/workouts.dat (default: $XDG_DATA_HOME/pebble-pals).\n"
    "Dates are local time in ISO form: 2024-03-05, 2024-03-05T09:30 or 2024-03-05T09:30:15,\n"
    "from 1900-01-01 to 2199-12-31.\n"
    "\n"
    "Commands:\n"
    "  list                       one line per workout, oldest first\n"
    "  export --format csv|json   every workout with its holds and derived values\n"
    "  series --exercise EXERCISE\n"
    "         --metric StaticHoldDuration|WorkoutDuration|WorkoutCount|RangeOfMotion\n"
    "         --daily|--weekly [--now DATE]\n"
    "                             graph points with labels and the rolling average (JSON);\n"
    "                             --now pretends the local time is DATE (a time that the\n"
    "                             clock skips when daylight-saving time starts is refused)\n"
    "  add --type EXERCISE --start DATE --end DATE [--hold SECONDS:HEIGHT]...\n"
    "                             records a workout; --hold may repeat, and one --hold may\n"
    "                             list several pairs separated by commas. A hold lasts at\n"
    "                             most 86400 seconds, its HEIGHT is 0 to 100, and the holds\n"
    "                             together last no longer than the workout\n"
    "\n"
    "EXERCISE is Arm, Neck, Spine, HipFlexion (or LegRaise), KneeExtension (or KneeAngle);\n"
    "add also takes Undefined.\n"
    "\n"
    "Exit status: 0 done (add also when an unreadable history was kept aside and a new one\n"
    "started: stderr says where the old one is); 1 the history could not be read, kept aside\n"
    "or saved; 2 wrong usage.\n";

/// The usage text with the report's lines at the end of the command list.
void PrintHelp(FILE* to) {
  const std::string_view help = kHelp;
  // The match begins at the newline that forms the blank line, so the report's lines directly
  // follow the last command and the blank line comes after them. If the marker were gone, find
  // would give npos, the largest size_t; min turns that into the full length, and the report's
  // lines then end the text.
  const size_t notes = std::min(help.find("\nEXERCISE is"), help.size());
  std::fwrite(help.data(), 1, notes, to);
  std::fputs(kWorkoutsReportHelp, to);
  std::fwrite(help.data() + notes, 1, help.size() - notes, to);
}

// Returns the status so that a caller can report and leave in one statement, as in "return
// Usage(...)".
int Usage(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals workouts: %s\nTry 'pebble-pals workouts --help'.\n", msg.c_str());
  return 2;
}

// Status 1 means that the work itself failed, so this leaves out the pointer to the help text that
// Usage prints.
int Fail(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals workouts: %s\n", msg.c_str());
  return 1;
}

/// A clock that reads a fixed local time. Built only for a local time that exists: one in
/// the hour the clock skips when daylight-saving time starts names no instant.
class FixedLocalClock final : public WallClock {
 public:
  // Converts the local time to an instant and back, and accepts it only if each field survives.
  // Where clocks jump from 02:00 to 03:00, an input of 02:30 comes back as another hour, such as
  // 03:30, and gives nullopt.
  static std::optional<FixedLocalClock> At(LocalDateTime local) {
    const auto f = H::Split(local);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    tm.tm_year = f.year - 1900;
    tm.tm_mon = f.month - 1;
    tm.tm_mday = f.day;
    tm.tm_hour = f.hour;
    tm.tm_min = f.minute;
    tm.tm_sec = f.second;
    // A negative value lets mktime work out whether daylight-saving time applies. A fixed 0 or 1
    // could move a valid time by an hour, which the comparison below would then refuse. For the
    // hour that occurs twice in autumn either reading passes, because tm_isdst is not compared.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    std::tm back{};
    // mktime returns -1 on failure, but -1 is also the valid instant one second before 1970, so
    // the fields decide here and not the return value.
    if (!localtime_r(&t, &back) || back.tm_year != f.year - 1900 || back.tm_mon != f.month - 1 ||
        back.tm_mday != f.day || back.tm_hour != f.hour || back.tm_min != f.minute || back.tm_sec != f.second) {
      return std::nullopt;  // mktime moved it: the time does not exist here
    }
    return FixedLocalClock(std::chrono::system_clock::from_time_t(t));
  }
  std::chrono::system_clock::time_point Now() const override { return now_; }

 private:
  // Private, so that a local time gets in through At and its round-trip check.
  explicit FixedLocalClock(std::chrono::system_clock::time_point now) : now_(now) {}
  std::chrono::system_clock::time_point now_;
};

/// Shortest decimal text that reads back as the same float.
std::string FloatText(float v) {
  // The shortest form of a float fits easily in 64 characters, so the error code is not consulted.
  // to_chars writes no terminating zero, hence the string built from two pointers. Infinity and
  // NaN come out as words such as inf and nan; the CSV shows them that way, while FloatJson
  // replaces them.
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// Goes through the decimal text instead of casting: 0.1f cast to double would print as
// 0.10000000149011612, whereas the text 0.1 read as a double prints as 0.1. JSON has no infinity
// or NaN, so those become null.
nlohmann::ordered_json FloatJson(float v) {
  if (!std::isfinite(v)) return nullptr;
  return std::strtod(FloatText(v).c_str(), nullptr);
}

// Accepts the whole text or nothing. With "12x" from_chars stops at the x, so the end pointer does
// not match and the text is refused. Empty text, a leading space or plus sign, and the words inf
// and nan are refused as well.
std::optional<float> ParseFloat(std::string_view s) {
  float v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc{} || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Quotes a field only when a comma, a quote or a line break requires it, and doubles each quote
// inside: a"b becomes "a""b".
std::string CsvField(const std::string& s) {
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string out = "\"";
  for (char c : s) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// The words as typed, sorted but not yet checked for sense or for whether they suit the command;
// AllowOnly and the Run functions do that. The keys of values keep their dashes, as in "--format",
// and lookups must spell them the same way.
struct Args {
  std::string command;
  std::map<std::string, std::string> values;
  std::vector<std::string> holds;
  bool daily = false, weekly = false;
};

// The first word is stored as the command without a check, so a bad option is reported before an
// unknown command is. A repeated option replaces its earlier value, except --hold, which collects
// its values in the order given.
std::optional<Args> Parse(const std::vector<std::string>& in, std::string& error) {
  Args a;
  a.command = in.empty() ? "" : in[0];
  for (size_t i = 1; i < in.size(); ++i) {
    const std::string& w = in[i];
    if (w == "--daily") {
      a.daily = true;
    } else if (w == "--weekly") {
      a.weekly = true;
    } else if (w == "--data-dir" || w == "--format" || w == "--exercise" || w == "--metric" || w == "--type" ||
               w == "--start" || w == "--end" || w == "--now" || w == "--hold") {
      // Refusing empty values here lets Command::value use empty text to mean "not given". The
      // next word is taken as the value even if it starts with dashes, so in "--start --end" the
      // second word becomes the start date and fails later in ParseDate.
      if (i + 1 >= in.size() || in[i + 1].empty()) {
        error = w + " needs a value";
        return std::nullopt;
      }
      // w was bound before the increment, so it still names the option while ++i moves on to the
      // value and keeps the loop from reading that value as an option.
      if (w == "--hold") a.holds.push_back(in[++i]);
      else a.values[w] = in[++i];
    } else {
      error = "unknown option '" + w + "'";
      return std::nullopt;
    }
  }
  return a;
}

/// Points the store at the data folder. False when the file there could not be read (it was
/// set aside, or left in place when that failed; both reported).
bool OpenStore(const Args& a, const WallClock& clock, std::unique_ptr<WorkoutDataProcessor>& out) {
  const auto it = a.values.find("--data-dir");
  const fs::path folder = it != a.values.end() ? fs::path(it->second) : storage::DefaultDataFolder();
  if (folder.empty()) {  // never the current folder by accident
    std::fprintf(stderr, "pebble-pals workouts: no data folder: set HOME or XDG_DATA_HOME, or give --data-dir\n");
    return false;
  }
  QVRWorkoutSaveLoadManager::SetDataFolder(folder);
  // Building the processor reads the history, so the folder has to be set before this line, and
  // the two questions below are about this read. out is filled even if the function then returns
  // false, which lets RunAdd go on with the processor after a damaged file was set aside.
  out = std::make_unique<WorkoutDataProcessor>(clock);
  if (const auto aside = QVRWorkoutSaveLoadManager::LastSetAside()) {
    std::fprintf(stderr, "pebble-pals workouts: %s could not be read; it was kept as %s\n",
                 QVRWorkoutSaveLoadManager::FilePath().c_str(), aside->c_str());
    return false;
  }
  // Here the unreadable file still lies at its usual path, where a save would replace it. RunAdd
  // tells this case from the one above by asking LastSetAside again.
  if (const auto error = QVRWorkoutSaveLoadManager::LastLoadError()) {
    std::fprintf(stderr, "pebble-pals workouts: %s could not be read and was left where it is: %s\n",
                 QVRWorkoutSaveLoadManager::FilePath().c_str(), error->c_str());
    return false;
  }
  return true;
}

/// The exercise names of the usage texts, from the game catalog: each stored key, with the graph
/// name in parentheses where it differs ("HipFlexion (LegRaise)"). In catalog order, or in
/// WorkoutType order.
std::vector<std::string> ExerciseNames(bool workoutTypeOrder) {
  // Sorting pointers leaves the catalog in its own order, which the other kind of call needs.
  std::vector<const catalog::GameInfo*> games;
  for (const auto& g : catalog::kGames) games.push_back(&g);
  if (workoutTypeOrder)
    std::sort(games.begin(), games.end(), [](const auto* a, const auto* b) { return a->type < b->type; });
  std::vector<std::string> names;
  for (const auto* g : games) {
    std::string name = g->storedKey;
    // The string_view makes this a comparison of text; two plain character pointers would compare
    // their addresses.
    if (std::string_view(g->exerciseName) != g->storedKey) name += std::string(" (") + g->exerciseName + ")";
    names.push_back(std::move(name));
  }
  return names;
}

/// "a, b or c".
std::string JoinNames(const std::vector<std::string>& names) {
  // The separator goes in front of a name, so the first gets none. With three names, i = 1 adds ",
  // " and i = 2 adds " or " because 2 + 1 equals the size. A single name stands alone and an empty
  // list gives empty text.
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " or " : ", ";
    out += names[i];
  }
  return out;
}

/// The stored key for an exercise name: every command-line name of a catalog row (the stored
/// key, the workout-type name and the graph name, such as HipFlexion and LegRaise) and
/// "Undefined".
std::optional<std::string> TypeKey(const std::string& name) {
  // Replacing the typed name by the stored key keeps one exercise under one name: LegRaise and
  // HipFlexion both end up as HipFlexion.
  if (const catalog::GameInfo* game = catalog::FindByName(name)) return std::string(game->storedKey);
  if (name == catalog::kUndefinedKey) return name;
  return std::nullopt;
}

/// A date of the command line within the range of workout timestamps.
std::optional<LocalDateTime> ParseDate(const std::string& text) {
  // Only the year is compared, so both limit years count in full, from their first day to their
  // last second. Bad syntax and a year out of range both give nullopt, which is why the callers'
  // messages name the format and the range together.
  const auto t = H::ParseIso(text);
  if (!t) return std::nullopt;
  const int year = H::Split(*t).year;
  if (year < WorkoutLimits::kEarliestYear || year > WorkoutLimits::kLatestYear) return std::nullopt;
  return t;
}

// ordered_json keeps keys in the order of insertion, so the order written here is the order in the
// export. A workout without a hold list gets an empty array and a count of 0, not null.
nlohmann::ordered_json WorkoutJson(const E_Workout& w) {
  nlohmann::ordered_json holds = nlohmann::ordered_json::array();
  if (const auto list = w.staticHolds()) {
    for (const E_staticHolds h : *list) {
      // Each inner list is a pair that starts with a string, so the library builds an object with
      // two keys and not an array of arrays.
      holds.push_back({{"duration", FloatJson(h.duration())}, {"heightAvgPercent", FloatJson(h.heightAvgPercent())}});
    }
  }
  return {
      {"type", w.type()},
      {"start", H::ToIso(H::UnixTimeStampToDateTime(w.startEpochDate()))},
      {"end", H::ToIso(H::UnixTimeStampToDateTime(w.endEpochDate()))},
      {"startEpochDate", w.startEpochDate()},
      {"endEpochDate", w.endEpochDate()},
      {"durationSeconds", w.endEpochDate() - w.startEpochDate()},
      {"currentMin", FloatJson(w.currentMin())},
      {"currentMax", FloatJson(w.currentMax())},
      {"staticHoldCount", holds.size()},
      {"totalStaticHoldLength", E_WorkoutExtensions::GetTotalStaticHoldLength(w)},
      {"totalStaticHoldDuration", FloatJson(E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(w))},
      {"staticHoldWeightedSum", FloatJson(E_WorkoutExtensions::GetStaticHoldWeightedSum(w))},
      {"avgRangeOfMotion", FloatJson(E_WorkoutExtensions::GetAvgRangeOfMotion(w))},
      {"staticHolds", holds},
  };
}

int List(WorkoutDataProcessor& p) {
  p.LoadAllWorkoutsFromDB();
  // The widths must match those of the row format below. 19 is the length of a date such as
  // 2024-03-05T09:30:15, and 13 that of KneeExtension.
  std::printf("%-19s  %-19s  %-13s  %8s  %5s  %8s  %7s\n", "start", "end", "type", "duration", "holds", "hold_s",
              "avg_rom");
  for (const auto& w : p.Workouts) {
    const auto holds = w.staticHolds();
    // printf cannot convert its arguments, so the cast supplies the long long that %lld expects
    // and size_t{0} keeps both branches at the type for %zu. The temporary strings behind c_str()
    // live until the statement ends.
    std::printf("%-19s  %-19s  %-13s  %8lld  %5zu  %8s  %7s\n",
                H::ToIso(H::UnixTimeStampToDateTime(w.startEpochDate())).c_str(),
                H::ToIso(H::UnixTimeStampToDateTime(w.endEpochDate())).c_str(), w.type().c_str(),
                static_cast<long long>(w.endEpochDate() - w.startEpochDate()), holds ? holds->size() : size_t{0},
                FloatText(E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(w)).c_str(),
                FloatText(E_WorkoutExtensions::GetAvgRangeOfMotion(w)).c_str());
  }
  std::printf("%zu workouts\n", p.Workouts.size());
  return 0;
}

// Any format other than "json" gives CSV, so the caller must have checked the word, as RunExport
// does. fwrite takes the length and prints the text as it is, whatever percent signs it holds.
int Export(WorkoutDataProcessor& p, const std::string& format) {
  const std::string text = format == "json" ? WorkoutsJson(p) : WorkoutsCsv(p);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

// A point whose value is not finite keeps its place in the array with null for that value, so
// later points do not move up.
nlohmann::ordered_json PointsJson(const std::vector<QVRDataPoint>& points, bool labels) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& pt : points) {
    nlohmann::ordered_json j = {{"x", FloatJson(pt.valueX)}, {"y", FloatJson(pt.valueY)}};
    if (labels) j["label"] = pt.label;
    out.push_back(std::move(j));
  }
  return out;
}

/// What the command line gives: the parsed arguments and the checks shared by the commands.
struct Command {
  // Only a reference: the Args must outlive this object, as they do in Dispatch, which holds both
  // until the command returns.
  const Args& a;
  std::string value(const char* key) const {
    const auto it = a.values.find(key);
    return it == a.values.end() ? "" : it->second;
  }
  /// A usage error (exit code) when an option that does not apply was given.
  std::optional<int> AllowOnly(std::initializer_list<const char*> keys, bool flags, bool holds) const {
    // The map is sorted, so with several unsuitable options the alphabetically first is reported,
    // not the first one typed. --data-dir is accepted for every command that comes through here.
    for (const auto& [k, v] : a.values) {
      bool ok = k == "--data-dir";
      for (const char* allowed : keys) ok = ok || k == allowed;
      if (!ok) return Usage(k + " does not apply to '" + a.command + "'");
    }
    if (!flags && (a.daily || a.weekly)) return Usage("--daily and --weekly apply to 'series' only");
    if (!holds && !a.holds.empty()) return Usage("--hold applies to 'add' only");
    return std::nullopt;
  }
};

int RunList(const Command& c) {
  if (auto bad = c.AllowOnly({}, false, false)) return *bad;
  // Declared before p, so it is destroyed after the processor that was built with it.
  SystemWallClock clock;
  std::unique_ptr<WorkoutDataProcessor> p;
  if (!OpenStore(c.a, clock, p)) return 1;
  return List(*p);
}

int RunExport(const Command& c) {
  if (auto bad = c.AllowOnly({"--format"}, false, false)) return *bad;
  const std::string format = c.value("--format");
  // There is no default format: a missing --format arrives as empty text and is refused here too.
  if (format != "csv" && format != "json") return Usage("--format must be csv or json");
  SystemWallClock clock;
  std::unique_ptr<WorkoutDataProcessor> p;
  if (!OpenStore(c.a, clock, p)) return 1;
  return Export(*p, format);
}

int RunSeries(const Command& c) {
  if (auto bad = c.AllowOnly({"--exercise", "--metric", "--now"}, true, false)) return *bad;
  // Names must match exactly, including upper and lower case. The iterator found here later
  // supplies both the enum value for the calculation and the name for the output.
  static const std::map<std::string, GraphDataType> metrics = {
      {"StaticHoldDuration", GraphDataType::StaticHoldDuration},
      {"WorkoutDuration", GraphDataType::WorkoutDuration},
      {"WorkoutCount", GraphDataType::WorkoutCount},
      {"RangeOfMotion", GraphDataType::RangeOfMotion}};
  const catalog::GameInfo* game = catalog::FindByName(c.value("--exercise"));
  if (!game) return Usage("--exercise must be " + JoinNames(ExerciseNames(false)));
  const auto metric = metrics.find(c.value("--metric"));
  if (metric == metrics.end()) {
    return Usage("--metric must be StaticHoldDuration, WorkoutDuration, WorkoutCount or RangeOfMotion");
  }
  // Equal flags mean that neither or both were given, so one comparison refuses both cases.
  if (c.a.daily == c.a.weekly) return Usage("give one of --daily and --weekly");
  // Lives outside the block below because the processor is handed a reference to it and works with
  // it until the function ends.
  std::optional<FixedLocalClock> fixed;
  if (!c.value("--now").empty()) {
    const auto now = ParseDate(c.value("--now"));
    if (!now) return Usage("--now needs a date from 1900-01-01 to 2199-12-31 such as 2024-03-05T09:30");
    fixed = FixedLocalClock::At(*now);
    if (!fixed) {
      return Usage("--now " + c.value("--now") +
                   " does not exist in the local time zone (the clock skips it when daylight-saving time starts)");
    }
  }
  SystemWallClock systemClock;
  // The two clock classes are unrelated apart from their base, so the cast gives the conditional a
  // common type. Both sides are existing objects, so the reference binds to one of them without a
  // copy.
  const WallClock& clock = fixed ? static_cast<const WallClock&>(*fixed) : systemClock;
  std::unique_ptr<WorkoutDataProcessor> p;
  if (!OpenStore(c.a, clock, p)) return 1;
  // The order matters: the exercise is loaded first and processed next, and the series are then
  // taken from what these two calls leave in the processor.
  p->LoadWorkoutsFromDB(game->exercise);
  p->ProcessCurrentData();
  const auto series = c.a.daily ? p->GetDailySeries(metric->second) : p->GetWeeklySeries(metric->second);
  const auto average = QVRGraphProviderBase::GetRollingAverage(series, 3);
  // The exercise is repeated as typed, not as its stored key. "now" is read from the clock in use,
  // so with --now the output shows the pretended time.
  const nlohmann::ordered_json out = {{"exercise", c.value("--exercise")},
                                      {"metric", metric->first},
                                      {"period", c.a.daily ? "daily" : "weekly"},
                                      {"now", H::ToIso(H::Now(clock))},
                                      {"points", PointsJson(series, true)},
                                      {"rollingAverage", PointsJson(average, false)}};
  // The replace handler puts a substitute character where text is not valid UTF-8. The library's
  // default would throw, and the command would end with status 1 and no output.
  std::printf("%s\n", out.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace).c_str());
  return 0;
}

/// The --hold groups as holds, or the usage error.
std::variant<std::vector<QVRStaticHold>, int> ParseHolds(const std::vector<std::string>& groups) {
  std::vector<QVRStaticHold> holds;
  for (const std::string& group : groups) {
    size_t from = 0;
    while (from <= group.size()) {
      // Each round takes the text up to the next comma or the end. "10:50,5:80" has 10 characters:
      // the pairs start at 0 and 6, then from becomes 11 and the loop ends. The condition uses <=
      // so that a trailing comma yields an empty pair, which is refused instead of ignored.
      const size_t comma = std::min(group.find(',', from), group.size());
      const std::string pair = group.substr(from, comma - from);
      const size_t colon = pair.find(':');
      // Without a colon both values stay empty and the test below refuses the pair. The height is
      // everything after the first colon, so "1:2:3" fails when "2:3" is parsed.
      const auto duration = colon == std::string::npos ? std::nullopt : ParseFloat(pair.substr(0, colon));
      const auto height = colon == std::string::npos ? std::nullopt : ParseFloat(pair.substr(colon + 1));
      // A hold lasts at most a day; heights are percentages of the calibrated range.
      if (!duration || !height || *duration < 0 || *duration > WorkoutLimits::kMaxHoldSeconds || *height < 0 ||
          *height > 100) {
        // The returned int becomes the error side of the variant, and RunAdd passes it on as the
        // exit code.
        return Usage("--hold needs SECONDS:HEIGHT pairs such as 12.5:63 (at most 86400 seconds, heights 0 to 100), got '" +
                     pair + "'");
      }
      // The constructor takes the height first, the reverse of the order on the command line.
      holds.emplace_back(*height, *duration);
      from = comma + 1;
    }
  }
  return holds;
}

int RunAdd(const Command& c) {
  if (auto bad = c.AllowOnly({"--type", "--start", "--end"}, false, true)) return *bad;
  const auto type = TypeKey(c.value("--type"));
  if (!type) {
    auto names = ExerciseNames(true);
    names.emplace_back(catalog::kUndefinedKey);
    return Usage("--type must be " + JoinNames(names));
  }
  const auto start = ParseDate(c.value("--start"));
  const auto end = ParseDate(c.value("--end"));
  if (!start || !end) return Usage("--start and --end need dates from 1900-01-01 to 2199-12-31 such as 2024-03-05T09:30");
  // Equal times pass. Such a workout lasts 0 seconds, and the total check below then admits only
  // holds of 0 seconds.
  if (*end < *start) return Usage("--end is before --start");
  auto parsed = ParseHolds(c.a.holds);
  if (const int* usage = std::get_if<int>(&parsed)) return *usage;
  auto& holds = std::get<std::vector<QVRStaticHold>>(parsed);
  const int64_t startStamp = H::DateTimeToUnixTimeStamp(*start), endStamp = H::DateTimeToUnixTimeStamp(*end);
  // Holds take place during the workout; this also keeps every total under the clamp that
  // protects the derived values against damaged files.
  double total = 0;
  for (const auto& h : holds) total += h.Duration();
  // From 09:30 to 09:31 there are 60 seconds: two holds of 30 pass, while 30 and 30.5 add up to
  // 60.5 and are refused. A total equal to the length of the workout is accepted.
  if (total > static_cast<double>(endStamp - startStamp) || total > WorkoutLimits::kMaxTotalHoldSeconds) {
    return Usage("the holds last " + FloatText(static_cast<float>(total)) + " seconds, longer than the workout (" +
                 std::to_string(endStamp - startStamp) + " seconds)");
  }
  // A history that cannot be read is kept aside and recording starts a new one, as in
  // the game.
  SystemWallClock clock;
  std::unique_ptr<WorkoutDataProcessor> p;
  const bool readable = OpenStore(c.a, clock, p);
  if (!readable && !QVRWorkoutSaveLoadManager::LastSetAside()) return 1;  // left in place: never written over
  // The holds are moved into the workout, so the message below counts workout.staticHolds and no
  // longer the local list.
  const QVRWorkout workout(*type, startStamp, endStamp, 0, 100, std::move(holds));
  if (!p->AddWorkoutToDatabase(workout).valid()) return Fail("the workout could not be added");
  // Nothing is reported as added until the save has succeeded, so a full disk, for instance, ends
  // in status 1.
  if (!p->SaveCurrentState()) return Fail("cannot save " + QVRWorkoutSaveLoadManager::FilePath().string());
  // Loads everything again, so that the count printed next covers the whole history including the
  // new workout.
  p->LoadAllWorkoutsFromDB();
  std::printf("added %s workout %s .. %s with %zu holds; %zu workouts stored in %s\n", type->c_str(),
              H::ToIso(*start).c_str(), H::ToIso(*end).c_str(), workout.staticHolds.size(), p->Workouts.size(),
              QVRWorkoutSaveLoadManager::FilePath().c_str());
  // The status stays 0 because the workout was recorded. The notice goes to stderr, so stdout
  // still carries just the "added" line.
  if (!readable) {
    std::fprintf(stderr, "pebble-pals workouts: the new workout starts a new history; the old one is in %s\n",
                 QVRWorkoutSaveLoadManager::LastSetAside()->c_str());
  }
  return 0;
}

int Dispatch(const std::vector<std::string>& in) {
  // Help that was asked for goes to stdout with status 0. A call without any words is wrong usage,
  // so the same text goes to stderr with status 2.
  if (in.empty() || in[0] == "--help" || in[0] == "-h" || in[0] == "help") {
    PrintHelp(in.empty() ? stderr : stdout);
    return in.empty() ? 2 : 0;
  }
  // Handled before Parse, which would refuse the report's own options such as --from and -o.
  if (in[0] == "report") return RunWorkoutsReportCommand({in.begin() + 1, in.end()});
  std::string error;
  const auto a = Parse(in, error);
  if (!a) return Usage(error);
  const Command c{*a};
  if (a->command == "list") return RunList(c);
  if (a->command == "export") return RunExport(c);
  if (a->command == "series") return RunSeries(c);
  if (a->command == "add") return RunAdd(c);
  return Usage("unknown command '" + a->command + "'");
}

}  // namespace

std::string WorkoutsJson(WorkoutDataProcessor& p) {
  p.LoadAllWorkoutsFromDB();
  nlohmann::ordered_json all = nlohmann::ordered_json::array();
  for (const auto& w : p.Workouts) all.push_back(WorkoutJson(w));
  // As in RunSeries, invalid UTF-8 in a stored type is replaced, so one damaged name does not
  // prevent the export of the rest.
  return all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string WorkoutsCsv(WorkoutDataProcessor& p) {
  p.LoadAllWorkoutsFromDB();
  // The header and the row built below list the same 14 fields in the same order and must change
  // together. The names are also the keys that WorkoutJson uses.
  std::string out =
      "type,start,end,startEpochDate,endEpochDate,durationSeconds,currentMin,currentMax,staticHoldCount,"
      "totalStaticHoldLength,totalStaticHoldDuration,staticHoldWeightedSum,avgRangeOfMotion,staticHolds\n";
  for (const auto& w : p.Workouts) {
    std::string holds;
    size_t count = 0;
    if (const auto list = w.staticHolds()) {
      for (const E_staticHolds h : *list) {
        // Holds share one column as duration:height pairs joined by semicolons, such as
        // 12.5:63;8:70. Commas would force the field into quotes.
        holds += (holds.empty() ? "" : ";") + FloatText(h.duration()) + ":" + FloatText(h.heightAvgPercent());
      }
      count = list->size();
    }
    // The type is stored text and may contain anything, so it goes through CsvField; the dates and
    // numbers have no character that needs quoting.
    out += CsvField(w.type()) + "," + H::ToIso(H::UnixTimeStampToDateTime(w.startEpochDate())) + "," +
           H::ToIso(H::UnixTimeStampToDateTime(w.endEpochDate())) + "," + std::to_string(w.startEpochDate()) + "," +
           std::to_string(w.endEpochDate()) + "," + std::to_string(w.endEpochDate() - w.startEpochDate()) + "," +
           FloatText(w.currentMin()) + "," + FloatText(w.currentMax()) + "," + std::to_string(count) + "," +
           std::to_string(E_WorkoutExtensions::GetTotalStaticHoldLength(w)) + "," +
           FloatText(E_WorkoutExtensions::GetTotalStaticHoldLengthFloat(w)) + "," +
           FloatText(E_WorkoutExtensions::GetStaticHoldWeightedSum(w)) + "," +
           FloatText(E_WorkoutExtensions::GetAvgRangeOfMotion(w)) + "," + CsvField(holds) + "\n";
  }
  return out;
}

bool OpenWorkoutStore(const std::filesystem::path& dataFolder, const WallClock& clock,
                      std::unique_ptr<WorkoutDataProcessor>& out) {
  Args a;
  // Going through Args gives callers the same checks and messages as the commands. An empty
  // dataFolder is not replaced by the default folder: the key is present, so OpenStore sees an
  // empty path and refuses it.
  a.values["--data-dir"] = dataFolder.string();
  return OpenStore(a, clock, out);
}

int RunWorkoutsCommand(const std::vector<std::string>& in) {
  // Nothing a file or the command line holds may end the process with an uncaught error.
  try {
    // The report command runs inside this try block as well, so its exceptions also end in a
    // message and status 1.
    return Dispatch(in);
  } catch (const std::exception& e) {
    return Fail(std::string("internal error: ") + e.what());
  }
}

}  // namespace pp::app
