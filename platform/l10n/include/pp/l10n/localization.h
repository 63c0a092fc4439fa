// The localisation service: term tables per language, the current language, the re-localise
// event and the right-to-left flag.
//
//   auto& l10n = world.AddSystem<pp::l10n::Localization>(assetFolder / "l10n");
//   l10n.BindPreferences(world.preferences(), pp::l10n::DetectSystemLanguage());
//   text.Set(l10n.Translate("Play"));
//   conn = l10n.onRelocalize.Subscribe([&] { text.Set(l10n.Translate("Play")); });
//
// Tables are gettext .po files, one per language (docs/l10n.md describes the format). A term
// is looked up in the current language, then in English, then the term itself is shown; each
// missing term is logged once per language. English always exists, even without a table.
// A table that cannot be read is reported and left out; the service goes on with the others.
//
// Single-threaded: the service belongs to the frame loop.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pp/core/event.h"
#include "pp/core/world.h"
#include "pp/l10n/system_language.h"

namespace pp {
class Preferences;
}

namespace pp::l10n {

struct Language {
  std::string code;        // "en", "pt", "sh", "zh-CN", "zh-TW", "th", "ar"
  std::string name;        // English name as the app shows it: "Chinese (Simplified)"
  std::string nativeName;  // the name in the language itself: "简体中文"
  bool rightToLeft = false;
};

/// Code of the reference language; every other table falls back to it.
inline constexpr std::string_view kEnglishCode = "en";
/// Preference key (string) under which BindPreferences keeps the chosen language's code.
inline constexpr std::string_view kLanguagePreferenceKey = "CurrentLanguage";

class Localization : public System {
 public:
  /// English only, without terms: every term translates to itself.
  Localization();
  /// Loads the tables of `folder` (see Load).
  explicit Localization(const std::filesystem::path& folder);

  /// Replaces all tables by the "*.po" files of `folder`. False when the folder or any file
  /// could not be used; each problem is logged as an error and listed in loadErrors(). The
  /// current language is kept when it is still there, else English is current.
  bool Load(const std::filesystem::path& folder);
  const std::vector<std::string>& loadErrors() const { return loadErrors_; }

  /// The text of `term` in the current language; falls back to English, then to `term`.
  std::string Translate(std::string_view term) const;
  /// True when the current language's table has its own text for `term`.
  bool HasTranslation(std::string_view term) const;

  const Language& current() const { return languages_[current_].info; }
  const std::string& currentCode() const { return current().code; }
  const std::string& currentName() const { return current().name; }
  bool isRightToLeft() const { return current().rightToLeft; }
  int currentIndex() const { return static_cast<int>(current_); }

  /// Every language: English first, then the others by name.
  std::vector<Language> languages() const;
  std::vector<std::string> languageNames() const;
  int languageCount() const { return static_cast<int>(languages_.size()); }

  /// Makes the language with this code ("zh-CN", case and "_" for "-" do not matter) or name
  /// ("Chinese (Simplified)") current. Raises onRelocalize when the language changed and stores
  /// the choice in the bound preferences. An unknown language is logged and changes nothing
  /// (returns false).
  bool SetLanguage(std::string_view nameOrCode);
  bool SetLanguageIndex(int index);
  /// Index of a language by code or name, -1 when absent.
  int FindLanguage(std::string_view nameOrCode) const;

  /// Keeps later choices in `prefs` (not owned; must outlive the service or be unbound with
  /// nullptr) and picks the start language: the saved one when it is loaded, else the one that
  /// serves `system`, else English.
  void BindPreferences(Preferences* prefs, SystemLanguage system);

  /// Raised after the current language changed; listeners re-read their texts.
  Event<> onRelocalize;

 private:
  struct Table {
    Language info;
    std::map<std::string, std::string, std::less<>> terms;
  };
  bool LoadFile(const std::filesystem::path& file);
  void ResetToEnglishOnly();
  void SortLanguages();

  std::vector<Table> languages_;  // languages_[0] is English
  size_t current_ = 0;
  std::vector<std::string> loadErrors_;
  Preferences* prefs_ = nullptr;
  mutable std::set<std::pair<std::string, std::string>, std::less<>> reportedMissing_;  // (code, term)
};

/// Replaces "{0}", "{1}", ... in `text` by `values` (a placeholder without a value stays as is).
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

/// Data behind a language drop-down or a debug language switcher: the labels (native names) in
/// list order, the selected index, and selection that sets the service's language.
class LanguagePicker {
 public:
  explicit LanguagePicker(Localization& service) : service_(service) {}

  /// Native names in list order ("English", "Português", ..., "العربية").
  std::vector<std::string> labels() const;
  int selectedIndex() const { return service_.currentIndex(); }
  bool Select(int index) { return service_.SetLanguageIndex(index); }
  /// Next / previous language with wrap-around.
  void Next();
  void Previous();

 private:
  Localization& service_;
};

}  // namespace pp::l10n
