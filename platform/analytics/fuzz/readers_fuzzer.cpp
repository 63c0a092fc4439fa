// libFuzzer target of the preferences and analytics-queue readers. The first byte picks the
// reader, the rest is the file. Whatever the file holds, a reader either takes it or keeps it
// aside and starts empty, and what it then saves reads back.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "pp/analytics/client.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/storage/files.h"

namespace fs = std::filesystem;
using namespace pp;

namespace {
// In memory where the system has it: every save flushes to disk, which would otherwise
// dominate the run.
fs::path Folder() {
  static const fs::path folder =
      (fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path()) /
      ("pp-readers-fuzz-" + std::to_string(::getpid()));
  return folder;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  log::SetStderrLevel(static_cast<LogLevel>(99));  // refusals are expected: keep the output short
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::error_code ec;
  fs::remove_all(Folder(), ec);
  fs::create_directories(Folder());
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  if (data[0] % 2 == 0) {
    const fs::path file = Folder() / "preferences.json";
    if (!storage::AtomicReplaceFile(file, content)) std::abort();
    {
      Preferences prefs(file);
      prefs.SetInt("CurrentCharacter", 1);
      prefs.SetString("Game_To_Open", "Kiwi");
      if (!prefs.Save()) std::abort();
    }
    Preferences again(file);
    if (again.setAsidePath() || again.GetInt("CurrentCharacter", -1) != 1 || again.GetString("Game_To_Open") != "Kiwi")
      std::abort();
  } else {
    if (!storage::AtomicReplaceFile(Folder() / analytics::kQueueFileName, content)) std::abort();
    analytics::ClientOptions options;
    options.dataFolder = Folder();
    size_t queued = 0;
    {
      analytics::Client client(options);
      queued = client.stats().queued;
      client.Track("AppStarted");
      if (!client.WaitUntilSaved(10)) std::abort();
    }
    analytics::Client again(options);
    if (again.stats().queued != std::min<size_t>(queued + 1, options.maxQueuedEvents)) std::abort();
  }
  return 0;
}
