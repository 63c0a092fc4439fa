/*
 * Deletes or exports what the game keeps about the child, as a command line tool and as calls for
 * a running game. A command passes from RunDataCommand through Dispatch and Parse to RunDelete or
 * RunExport, and the exit code travels back the same way. Both ways of deleting rest on
 * IsChildFile, which decides by name, and for recordings by content, what belongs to the child.
 * Export reads its sources into memory before it writes the first file, so a source that fails to
 * read leaves the target as it was. Expected failures are reported where they occur, and
 * exceptions are caught at the entry point.
 */
#include "data_command.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <nlohmann/json.hpp>

#include "pp/analytics/client.h"
#include "pp/core/preferences.h"
#include "pp/core/world.h"
#include "pp/engagement/reminders/controls.h"
#include "pp/storage/files.h"
#include "pp/workouts/workout_data_processor.h"
#include "workouts_command.h"

namespace pp::app {
namespace {
namespace fs = std::filesystem;

// The exit codes promised here are produced by Usage, Fail and RunDelete, so text and code have to
// change together. The same goes for the file names, which come from kChildFiles and kExportFiles.
const char* kHelp =
    "Usage: pebble-pals data COMMAND [--data-dir DIR]\n"
    "\n"
    "Everything the game stores about the child in the data folder DIR (default:\n"
    "$XDG_DATA_HOME/pebble-pals).\n"
    "\n"
    "Commands:\n"
    "  delete [--yes]             removes the workout history (workouts.dat with its lock,\n"
    "                             kept-aside and temporary copies), the preferences, the\n"
    "                             analytics queue with the install id, the reminder schedule,\n"
    "                             movement recordings and progress reports, and lists what it\n"
    "                             removed; the next start is a first start. It asks first\n"
    "                             (y/N) on a terminal;\n"
    "                             without a terminal it needs --yes. Only the game's own files\n"
    "                             are removed, symbolic links are never followed, and anything\n"
    "                             left is listed. The choice not to be tracked\n"
    "                             (analytics-opted-out) and the analytics endpoint settings\n"
    "                             are kept.\n"
    "  export FOLDER              writes what is stored about the child to FOLDER for a parent\n"
    "                             to read: workouts.csv and workouts.json (as 'workouts\n"
    "                             export'), preferences.json, analytics-queue.json (when there\n"
    "                             is a queue), reminders.json (when reminders are planned) and\n"
    "                             README.txt. FOLDER must be new, empty or an\n"
    "                             earlier export (which is then brought up to date).\n"
    "\n"
    "Exit status: 0 done; 1 something could not be read, removed or written, or a file of the\n"
    "child's was left (stderr says what); 2 wrong usage, or delete was not confirmed (nothing\n"
    "was removed).\n";

// Returns exit code 2, so a caller can report and leave in one statement. The same code stands for
// an unconfirmed delete.
int Usage(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals data: %s\nTry 'pebble-pals data --help'.\n", msg.c_str());
  return 2;
}

int Fail(const std::string& msg) {
  std::fprintf(stderr, "pebble-pals data: %s\n", msg.c_str());
  return 1;
}

// substr cuts at the end of the text, so a text shorter than the prefix simply compares unequal.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
// The size test has to come first: the sizes are unsigned, and for a text shorter than the ending
// the subtraction would wrap to a huge offset and make substr throw.
bool EndsWith(std::string_view s, std::string_view e) { return s.size() >= e.size() && s.substr(s.size() - e.size()) == e; }

// The files of the game that hold something about the child, each with the copies the store
// makes of it: "<name>.unreadable-<time>" (kept aside) and ".<name>.tmp-<...>" (a write cut
// short).
constexpr std::string_view kChildFiles[] = {"workouts.dat", "preferences.json", "analytics-queue.json", "reminders.json"};
constexpr std::string_view kWorkoutsLock = "workouts.dat.lock";
constexpr std::string_view kReportPrefix = "pebble-pals-report-";
constexpr std::string_view kRecordingFormat = "\"pebble-pals-movement\"";

/// A movement recording: its first line is a header that names the recording format.
bool IsRecording(const fs::path& path) {
  // Looks at no more than the first 64 KiB, so a huge file costs little. A shorter file ends the
  // read early, and gcount gives the number of bytes that really arrived. A file that cannot be
  // opened yields an empty line and counts as no recording.
  std::ifstream in(path, std::ios::binary);
  std::string line(64 * 1024, '\0');
  in.read(line.data(), static_cast<std::streamsize>(line.size()));
  line.resize(static_cast<size_t>(in.gcount()));
  // Without a line break find returns npos, and the whole block is taken as the first line.
  line = line.substr(0, line.find('\n'));
  const size_t key = line.find("\"format\"");
  // The format value is searched from the key onwards, so the same words earlier in the line do
  // not count. The match is on text, not on parsed JSON, and therefore accepts any spacing between
  // key and value.
  return StartsWith(line, "{") && key != std::string::npos && line.find(kRecordingFormat, key) != std::string::npos;
}

/// Whether the entry `name` of the data folder is one of the game's files about the child
/// (`regular`: the entry is a regular file, needed to look inside a recording).
bool IsChildFile(const fs::path& path, const std::string& name, bool regular) {
  if (name == kWorkoutsLock) return true;
  // Matches whole names or the two patterns of copies, never a loose prefix:
  // "workouts.dat.unreadable-17" and ".workouts.dat.tmp-17" belong to the child,
  // "workouts.dat.bak" does not.
  for (const std::string_view base : kChildFiles) {
    if (name == base || StartsWith(name, std::string(base) + ".unreadable-") ||
        StartsWith(name, "." + std::string(base) + ".tmp-"))
      return true;
  }
  // Drops one leading dot so that a finished report and its hidden temporary copy share the prefix
  // test. The view points into name and must not outlive it.
  const std::string_view bare = StartsWith(name, ".") ? std::string_view(name).substr(1) : std::string_view(name);
  if (StartsWith(bare, kReportPrefix)) {
    if (EndsWith(bare, ".pdf") || EndsWith(bare, ".png")) return true;  // the report itself
    // A temporary copy must have the leading dot: ".pebble-pals-report-a.pdf.tmp-3" matches, while
    // the same name without the dot does not.
    if (name != bare && (bare.find(".pdf.tmp-") != std::string::npos || bare.find(".png.tmp-") != std::string::npos))
      return true;  // its write cut short
  }
  // The content test comes last and runs for regular files alone, so a link, pipe or device is
  // never opened just to classify it.
  return regular && EndsWith(name, ".jsonl") && IsRecording(path);
}

/// Files kept on purpose: they hold nothing about the child.
bool IsKeptOnPurpose(const std::string& name) {
  // This affects the wording of the delete list alone; what gets removed is settled by
  // IsChildFile.
  return name == "analytics-opted-out" || name == "analytics-settings.json";
}

struct Options {
  std::string command;
  std::optional<fs::path> dataDir;
  std::optional<fs::path> target;  // export
  bool yes = false;
};

// Gives either the options or the exit code of an error already reported. The list must not be
// empty, since the first word is taken as the command; Dispatch makes sure of that.
std::variant<Options, int> Parse(const std::vector<std::string>& in) {
  Options o;
  o.command = in[0];
  for (size_t i = 1; i < in.size(); ++i) {
    const std::string& w = in[i];
    if (w == "--data-dir") {
      if (i + 1 >= in.size() || in[i + 1].empty()) return Usage("--data-dir needs a value");
      // Steps over the value as well, so it is not read as a word of its own. When the option is
      // repeated, the last folder wins.
      o.dataDir = in[++i];
    } else if (w == "--yes" && o.command == "delete") {
      o.yes = true;
    } else if (o.command == "export" && !o.target && !w.empty() && w[0] != '-') {
      // The first plain word is the folder. A second one, an empty one or one that starts with a
      // dash goes on to the error below, so a folder called "-x" has to be given as "./-x".
      o.target = w;
    } else {
      return Usage("unknown option '" + w + "' for '" + o.command + "'");
    }
  }
  if (o.command == "export" && !o.target) return Usage("export needs a FOLDER to write to");
  return o;
}

// Lists the folder completely, asks if needed, and then removes from that list. Nothing is touched
// until both the listing and the confirmation have succeeded.
int RunDelete(const Options& o) {
  const fs::path folder = o.dataDir ? *o.dataDir : storage::DefaultDataFolder();
  if (folder.empty()) return Fail("there is no data folder (no home folder); give --data-dir");
  std::error_code ec;
  // This status call follows links, so the data folder itself may be a link to a folder. The
  // entries inside are examined without following links.
  const auto status = fs::status(folder, ec);
  // A missing folder can also set the error code. It is let through here so that the next test can
  // treat it as success: there is nothing to delete.
  if (ec && ec != std::errc::no_such_file_or_directory) return Fail("cannot read " + folder.string() + ": " + ec.message());
  if (!fs::exists(status)) {
    std::printf("nothing to delete: %s does not exist\n", folder.c_str());
    return 0;
  }
  if (!fs::is_directory(status)) return Fail(folder.string() + " is not a folder");

  // What is there, sorted so that the lists read well.
  struct Entry {
    std::string name;
    fs::file_type type;
    bool childs;
  };
  std::vector<Entry> entries;
  // A failed step turns the iterator into the end iterator and sets ec, so the error is tested
  // after the loop. A partial listing is thrown away rather than acted on.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    const fs::file_type type = it->symlink_status(typeError).type();  // never follows a link
    entries.push_back({name, type, IsChildFile(it->path(), name, type == fs::file_type::regular)});
  }
  if (ec) return Fail("cannot list " + folder.string() + ": " + ec.message());
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // Counts what the loop below will try to remove. Links and folders that bear a game name are
  // left out, so the number in the question is not too high.
  const size_t toRemove = static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [](const Entry& e) {
    return e.childs && e.type == fs::file_type::regular;
  }));

  if (!o.yes) {
    // Standard input is the stream tested because the answer is read from it. Under a script or a
    // pipe the command stops here with exit code 2 instead of taking piped text as consent.
    if (!::isatty(STDIN_FILENO)) {
      return Usage("not deleting without confirmation: give --yes to delete all of the child's data in " +
                   folder.string());
    }
    std::printf("This deletes all of the child's data in %s (%zu files): the workout history, the preferences,\n"
                "the analytics queue, the reminders, movement recordings and progress reports. It cannot be undone.\n"
                "Delete? [y/N] ",
                folder.c_str(), toRemove);
    // The question ends without a line break, so it could stay in the buffer while the program
    // waits for the answer.
    std::fflush(stdout);
    std::string answer;
    std::getline(std::cin, answer);
    // Anything but a listed yes means no. At end of input getline leaves the answer empty, which
    // also counts as no.
    if (answer != "y" && answer != "Y" && answer != "yes" && answer != "Yes" && answer != "YES") {
      std::printf("nothing deleted\n");
      return 2;
    }
  }

  bool left = false;
  size_t removed = 0;
  for (const Entry& e : entries) {
    const fs::path path = folder / e.name;
    if (!e.childs) {
      std::printf("left   %s (%s)\n", e.name.c_str(),
                  IsKeptOnPurpose(e.name) ? "kept on purpose: nothing about the child" : "not a file of the game");
      continue;
    }
    if (e.type != fs::file_type::regular) {
      // A link is never followed, and a folder or device by one of the game's names is not
      // the game's: left for a person to look at.
      left = true;
      std::fprintf(stderr, "pebble-pals data: left %s: %s\n", path.c_str(),
                   e.type == fs::file_type::symlink ? "a symbolic link (neither it nor its target was touched)"
                                                    : "not a regular file");
      continue;
    }
    std::string error;
    // A failure is noted and the loop goes on, so one stubborn file does not keep the others from
    // being removed. The exit code is then 1.
    if (!storage::DeleteFile(path, &error)) {
      left = true;
      std::fprintf(stderr, "pebble-pals data: %s\n", error.c_str());
      continue;
    }
    ++removed;
    std::printf("removed %s\n", e.name.c_str());
  }
  std::printf("%zu files removed from %s%s\n", removed, folder.c_str(),
              left ? "; some of the child's data was left (see above)" : "; the next start is a first start");
  return left ? 1 : 0;
}

}  // namespace

// Applies the same test as RunDelete but without questions or printed lines, for use inside the
// game. It carries on after a failure and gathers the names left behind.
bool DeleteChildFiles(const fs::path& folder, std::string* error) {
  std::error_code ec;
  std::string left;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    const fs::file_type type = it->symlink_status(typeError).type();
    if (!IsChildFile(it->path(), name, type == fs::file_type::regular)) continue;
    // An empty reason marks a regular file, and for those alone the next line tries the removal.
    // DeleteFile then fills in the reason if it fails.
    std::string why = type == fs::file_type::regular ? "" : "not a regular file";
    if (why.empty() && storage::DeleteFile(it->path(), &why)) continue;
    // Builds one line for all failures, such as "reminders.json: not a regular file; workouts.dat:
    // ...".
    left += (left.empty() ? "" : "; ") + name + ": " + why;
  }
  // A folder that does not exist counts as success, since it holds no files of the child. The
  // error pointer may be null, and its text is written only when something was left.
  if (ec && ec != std::errc::no_such_file_or_directory) left += (left.empty() ? "" : "; ") + folder.string() + ": " + ec.message();
  if (!left.empty() && error) *error = left;
  return left.empty();
}

bool DeleteChildDataOfRunningGame(World& world, const fs::path& folder, std::string* error) {
  // Reminders first, while they still count as enabled: cancelling removes their wake-ups.
  engagement::reminders::NotificationToggler(world.preferences()).SetOn(false);
  WorkoutDataProcessor(world.wallClock()).DeleteSaveFile();
  // The analytics client is optional; in a world without one this step is skipped.
  if (auto* client = world.GetSystem<analytics::Client>()) client->ForgetAll();
  // The choice not to be tracked stays, as with 'data delete' (deleting it would switch
  // tracking back on).
  const bool optedOut = world.preferences().GetInt("OptOutTracking", 0) == 1;
  // Wipes the opt-out value too, which is why it is read before this call and set again after it.
  world.preferences().DeleteAll();
  if (optedOut) world.preferences().SetInt("OptOutTracking", 1);
  // The sweep over the folder comes last, to catch copies and recordings that the steps above do
  // not handle. Its result is what the caller gets to see as success or failure.
  return DeleteChildFiles(folder, error);
}

namespace {

// ----- export ------------------------------------------------------------------------------

constexpr std::string_view kReadmeFirstLine = "Pebble Pals: what the game stores about the child";
// IsEarlierExport accepts no other names than these. A file newly written by RunExport must be
// added here, or a second export into the same folder would be refused.
constexpr std::string_view kExportFiles[] = {"README.txt", "workouts.csv", "workouts.json", "preferences.json",
                                             "analytics-queue.json", "reminders.json"};

// This is a printf format with a single %s for the data folder. A literal percent sign added to
// the text has to be doubled.
const char* kReadme =
    "\n"
    "This folder was written by 'pebble-pals data export' from the game's data folder:\n"
    "  %s\n"
    "\n"
    "workouts.csv          every recorded workout, one line each, oldest first: the exercise,\n"
    "                      start and end (local time), how long it lasted, the range of\n"
    "                      movement, and each held position (seconds:height in percent).\n"
    "                      Opens in a spreadsheet.\n"
    "workouts.json         the same workouts with the same values, as JSON.\n"
    "preferences.json      the game's settings and progress kept between runs (language,\n"
    "                      chosen character, pet, sound and exercise switches...), as JSON.\n"
    "analytics-queue.json  usage events that wait to be sent, with the anonymous install id\n"
    "                      made on this computer (only when there are any). Nothing is sent\n"
    "                      unless an analytics endpoint was set up.\n"
    "reminders.json        the daily reminders planned for the child (only when there are any).\n"
    "\n"
    "Movement recordings and progress reports are files of their own in the data folder.\n"
    "'pebble-pals data delete' removes all of this from the computer.\n";

/// True when `folder` holds nothing but the files of an earlier export, with its README.
bool IsEarlierExport(const fs::path& folder) {
  // One foreign name, subfolder or link is enough to say no, which protects a parent's own files
  // from being overwritten. An empty folder also gives false, so the caller tests for emptiness
  // first.
  std::error_code ec;
  bool readme = false;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->symlink_status().type() != fs::file_type::regular ||
        std::find(std::begin(kExportFiles), std::end(kExportFiles), name) == std::end(kExportFiles))
      return false;
    if (name == "README.txt") {
      const auto text = storage::ReadTextFile(it->path(), nullptr, storage::kMaxSettingsFileBytes);
      // The README must begin with the known first line; a README.txt from elsewhere does not make
      // the folder an export.
      readme = text && StartsWith(*text, kReadmeFirstLine);
    }
  }
  return !ec && readme;
}

/// The preferences as {key: value}; nullopt (with `error`) when the file cannot be read. A
/// missing file gives {}.
std::optional<nlohmann::ordered_json> PreferencesJson(const fs::path& file, std::string& error) {
  const auto text = storage::ReadTextFile(file, &error, storage::kMaxSettingsFileBytes);
  if (!text) {
    // No text together with an empty error means that the file is missing. Only an error text
    // makes it a failure.
    if (!error.empty()) return std::nullopt;
    return nlohmann::ordered_json::object();
  }
  // Parsing runs with exceptions off; broken JSON comes back as a discarded value, which the next
  // test catches.
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != "pebble-pals-preferences" ||
      !doc.contains("values") || !doc["values"].is_object()) {
    error = file.string() + " is not a preferences file the game can read";
    return std::nullopt;
  }
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, typed] : doc["values"].items()) {
    if (!typed.is_object() || typed.size() != 1) {
      error = file.string() + ": the value of '" + key + "' is not one the game writes";
      return std::nullopt;
    }
    // The file wraps a value in an object with one member, and the export drops that wrapping:
    // {"pet": {"t": 3}} becomes {"pet": 3}. The size test above ensures there is exactly one
    // member to take.
    out[key] = typed.begin().value();
  }
  return out;
}

// Checks the target, gathers the contents in memory, writes them, and finally removes outdated
// copies. Keep this order: a failure before EnsureFolder can then truthfully say that nothing was
// written.
int RunExport(const Options& o) {
  const fs::path folder = o.dataDir ? *o.dataDir : storage::DefaultDataFolder();
  if (folder.empty()) return Fail("there is no data folder (no home folder); give --data-dir");
  const fs::path target = *o.target;
  std::error_code ec;
  // Links are not followed here, so a target that is a link to a folder is refused as not being a
  // folder.
  const auto status = fs::symlink_status(target, ec);
  if (fs::exists(status)) {
    if (!fs::is_directory(status)) return Fail(target.string() + " exists and is not a folder");
    if (!fs::is_empty(target, ec) && !IsEarlierExport(target)) {
      return Fail(target.string() +
                  " is not empty and is not an earlier export; choose a new or empty folder (nothing was written)");
    }
  }

  // Everything is read before anything is written: a file that cannot be read writes nothing.
  SystemWallClock clock;
  std::unique_ptr<WorkoutDataProcessor> store;
  if (!OpenWorkoutStore(folder, clock, store)) return Fail("the workout history could not be read; nothing was written");
  std::vector<std::pair<std::string, std::string>> files;  // (name, content)
  files.emplace_back("workouts.csv", WorkoutsCsv(*store));
  files.emplace_back("workouts.json", WorkoutsJson(*store));
  std::string error;
  const auto prefs = PreferencesJson(folder / "preferences.json", error);
  if (!prefs) return Fail("cannot read the preferences: " + error + "; nothing was written");
  // The replace handler swaps invalid UTF-8 for a replacement character; by default dump would
  // throw on it and end the export.
  files.emplace_back("preferences.json", prefs->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  // JSON files copied pretty-printed when they exist; an earlier export's copy goes when not.
  const std::pair<const char*, size_t> optional[] = {{"analytics-queue.json", storage::kMaxQueueFileBytes},
                                                     {"reminders.json", storage::kMaxSettingsFileBytes}};
  std::vector<std::string> absent;
  for (const auto& [name, cap] : optional) {
    const auto text = storage::ReadTextFile(folder / name, &error, cap);
    if (!text) {
      if (!error.empty()) return Fail("cannot read " + std::string(name) + ": " + error + "; nothing was written");
      // Remembered for the last step, because the target may still hold this file from an earlier
      // export.
      absent.emplace_back(name);
      continue;
    }
    // The ordered type keeps the members in the order of the source file when they are written out
    // again.
    const auto doc = nlohmann::ordered_json::parse(*text, nullptr, false);
    if (doc.is_discarded()) return Fail(std::string(name) + " is not JSON; nothing was written");
    files.emplace_back(name, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
  }
  // The text has to start with exactly this line, because IsEarlierExport looks for it when the
  // folder is used again.
  std::string readme(kReadmeFirstLine);
  readme += "\n";
  char buf[4096];
  std::snprintf(buf, sizeof buf, kReadme, folder.c_str());
  // The README is added last and therefore written last, so a first export gets the mark of an
  // export only after its other files are in place.
  files.emplace_back("README.txt", readme + buf);

  if (!storage::EnsureFolder(target, &error)) return Fail(error);
  for (const auto& [name, content] : files) {
    std::string warning;
    if (!storage::AtomicReplaceFile(target / name, content, &error, &warning)) return Fail(error);
    // A warning does not stop the export: the file counts as written.
    if (!warning.empty()) std::fprintf(stderr, "pebble-pals data: %s\n", warning.c_str());
    std::printf("wrote %s\n", (target / name).c_str());
  }
  // Without this step a folder brought up to date would mix the new files with, say, reminders
  // that no longer exist. In a new folder there is no such copy, so DeleteFile has to accept a
  // missing file.
  for (const auto& name : absent)
    if (!storage::DeleteFile(target / name, &error)) return Fail(error);  // an earlier export's copy
  return 0;
}

int Dispatch(const std::vector<std::string>& in) {
  if (in.empty() || in[0] == "--help" || in[0] == "-h" || in[0] == "help") {
    // Help that was asked for goes to standard output with code 0. A call without any command gets
    // the same text on standard error with code 2.
    std::fputs(kHelp, in.empty() ? stderr : stdout);
    return in.empty() ? 2 : 0;
  }
  if (in[0] != "delete" && in[0] != "export") return Usage("unknown command '" + in[0] + "'");
  auto parsed = Parse(in);
  // Parse has already printed its message when it returns a number, so that number is passed on as
  // it is.
  if (const int* usage = std::get_if<int>(&parsed)) return *usage;
  const Options& o = std::get<Options>(parsed);
  // The command was checked above, so whatever is not "delete" here is "export".
  return o.command == "delete" ? RunDelete(o) : RunExport(o);
}

}  // namespace

// Keeps exceptions, for example from file system calls without an error code, from leaving the
// command; they become exit code 1 with a message.
int RunDataCommand(const std::vector<std::string>& in) {
  try {
    return Dispatch(in);
  } catch (const std::exception& e) {
    return Fail(std::string("internal error: ") + e.what());
  }
}

}  // namespace pp::app
