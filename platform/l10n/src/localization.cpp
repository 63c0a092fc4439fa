/*
 * Keeps one term table per language in a vector with English at index 0, and answers lookups from
 * the current table, then from English. Load() rebuilds the vector from a folder, sorts it and
 * finds the earlier language again by code, since a load can change the indexes. Choices by name,
 * code, index, saved preference or picker end in SetLanguageIndex(), which stores the choice,
 * switches current_ and then raises onRelocalize. languages_ holds at least the English entry, so
 * current_ has something to point at even when no file could be loaded.
 */
#include "pp/l10n/localization.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "po_file.h"
#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/storage/files.h"

namespace pp::l10n {
namespace {

namespace fs = std::filesystem;

// Term tables are a few hundred kilobytes at most; anything far larger is not a table.
constexpr uintmax_t kMaxTableBytes = 4u << 20;

// Languages written right to left, by ISO 639 code.
constexpr std::string_view kRightToLeft[] = {"ar", "he", "iw", "fa", "ur", "yi", "ps", "sd", "ug", "dv", "ckb"};

// "zh_cn" / "ZH-CN" -> "zh-cn": codes compare in this form.
std::string NormalCode(std::string_view code) {
  std::string out(code);
  for (char& c : out) {
    // The cast matters: std::tolower is undefined for negative values, which a plain char can hold
    // for bytes of 0x80 and up.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c == '_') c = '-';
  }
  return out;
}

bool SameName(std::string_view a, std::string_view b) {
  // The form of std::equal with both end iterators also compares the lengths, so a name does not
  // match a longer one that starts with it.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool IsRightToLeft(std::string_view code) {
  const std::string norm = NormalCode(code);
  // Only the part before the first '-' counts: "ar-EG" becomes "ar-eg" and then "ar". Without a
  // '-', find gives npos and substr keeps the whole code. The view points into norm, which
  // therefore has to be a named variable.
  const std::string_view base = std::string_view(norm).substr(0, norm.find('-'));
  return std::find(std::begin(kRightToLeft), std::end(kRightToLeft), base) != std::end(kRightToLeft);
}

// The app's code from a .po "Language" field: "zh_CN" -> "zh-CN", "pt" -> "pt".
std::string AppCode(std::string_view field) {
  // Unlike NormalCode() this keeps upper and lower case, because the result is the code that
  // callers see and that is saved in the preferences.
  std::string out(field);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

bool ValidCode(std::string_view code) {
  // A missing Language field arrives here as an empty string and is turned down by the same test.
  if (code.empty() || code.size() > 16) return false;
  return std::all_of(code.begin(), code.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
  });
}

Language English() { return Language{std::string(kEnglishCode), "English", "English", false}; }

}  // namespace

Localization::Localization() { ResetToEnglishOnly(); }

Localization::Localization(const std::filesystem::path& folder) {
  // Has to come before Load(), which starts by reading currentCode() and so needs an entry at
  // languages_[current_].
  ResetToEnglishOnly();
  Load(folder);
}

void Localization::ResetToEnglishOnly() {
  languages_.clear();
  languages_.push_back(Table{English(), {}});
  current_ = 0;
}

bool Localization::Load(const std::filesystem::path& folder) {
  // A copy, not a reference: currentCode() refers to a string inside languages_, which the reset
  // on the next line destroys.
  const std::string previous = currentCode();
  ResetToEnglishOnly();
  loadErrors_.clear();
  // Terms missing from the new tables are logged afresh, even if they were reported before the
  // reload.
  reportedMissing_.clear();

  std::error_code ec;
  std::vector<fs::path> files;
  if (fs::is_directory(folder, ec)) {
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".po") files.push_back(it->path());
    }
  }
  if (files.empty() || ec) {
    loadErrors_.push_back("l10n: no term tables (*.po) in " + folder.string() +
                          (ec ? " (" + ec.message() + ")" : std::string()) + "; terms are shown as they are");
    log::Error(loadErrors_.back());
  }
  // The order also settles conflicts: when two files claim the same language, the first by path is
  // kept and the later one is rejected.
  std::sort(files.begin(), files.end());  // the same order on every machine
  for (const auto& file : files) LoadFile(file);
  SortLanguages();

  // Looked up only after sorting, since sorting moves the tables to other indexes.
  const int index = FindLanguage(previous);
  current_ = index < 0 ? 0 : static_cast<size_t>(index);
  log::Info("l10n: ", languages_.size(), " languages loaded from ", folder.string());
  return loadErrors_.empty();
}

// Checks run from cheap to costly: the size before the file is read, the encoding before it is
// parsed, the header before the table is stored. A rejected file leaves languages_ unchanged,
// because the table is put there in the last step.
bool Localization::LoadFile(const std::filesystem::path& file) {
  auto reject = [&](const std::string& why) {
    loadErrors_.push_back("l10n: term table " + file.string() + " left out: " + why);
    log::Error(loadErrors_.back());
    return false;
  };
  std::error_code ec;
  const auto size = fs::file_size(file, ec);
  if (ec) return reject(ec.message());
  if (size > kMaxTableBytes) return reject("larger than " + std::to_string(kMaxTableBytes) + " bytes");
  std::string readError;
  const auto text = storage::ReadTextFile(file, &readError);
  if (!text) return reject(readError.empty() ? "cannot be read" : readError);
  if (!detail::IsValidUtf8(*text)) return reject("not valid UTF-8");
  std::string parseError;
  auto po = detail::ParsePo(*text, &parseError);
  if (!po) return reject(parseError);

  auto field = [&](std::string_view key) -> std::string {
    const auto it = po->header.find(key);
    return it == po->header.end() ? std::string() : it->second;
  };
  // A header without Content-Type is accepted. Otherwise the lower-cased value must contain the
  // charset, as "text/plain; charset=UTF-8" does.
  if (const std::string type = field("Content-Type");
      !type.empty() && NormalCode(type).find("charset=utf-8") == std::string::npos)
    return reject("charset must be UTF-8 (Content-Type: " + type + ")");
  Language info;
  info.code = AppCode(field("Language"));
  if (!ValidCode(info.code)) return reject("header has no valid Language field");
  info.name = field("X-Language-Name");
  if (info.name.empty()) return reject("header has no X-Language-Name field");
  info.nativeName = field("X-Language-Native-Name");
  if (info.nativeName.empty()) info.nativeName = info.name;
  info.rightToLeft = IsRightToLeft(info.code);

  const bool english = NormalCode(info.code) == kEnglishCode;
  // An English table replaces entry 0, so it is not compared with that entry, whose code would
  // match it. Other tables are checked against entry 0 too and cannot take the English name.
  for (size_t i = english ? 1 : 0; i < languages_.size(); ++i) {
    if (NormalCode(languages_[i].info.code) == NormalCode(info.code))
      return reject("language " + info.code + " is already loaded from another table");
    if (SameName(languages_[i].info.name, info.name))
      return reject("language name \"" + info.name + "\" is already used by another table");
  }
  Table table{std::move(info), std::move(po->entries)};
  if (english) {
    if (!languages_[0].terms.empty()) return reject("language en is already loaded from another table");
    languages_[0] = std::move(table);
  } else {
    languages_.push_back(std::move(table));
  }
  return true;
}

void Localization::SortLanguages() {
  // Starts at the second entry to keep English at index 0. This does not adjust current_, so the
  // caller has to set it again.
  std::sort(languages_.begin() + 1, languages_.end(),
            [](const Table& a, const Table& b) { return a.info.name < b.info.name; });
}

std::string Localization::Translate(std::string_view term) const {
  const Table& table = languages_[current_];
  if (const auto it = table.terms.find(term); it != table.terms.end()) return it->second;
  const Table& english = languages_[0];
  const auto en = english.terms.find(term);
  // The set remembers (code, term), and emplace reports true just the first time, so a text that
  // is drawn again and again logs one warning per language. The set is mutable because this const
  // lookup writes to it.
  if (reportedMissing_.emplace(table.info.code, std::string(term)).second) {
    if (current_ != 0 && en != english.terms.end())
      log::Warning("l10n: term \"", term, "\" has no ", table.info.name, " text; showing English");
    else
      log::Warning("l10n: term \"", term, "\" has no English text; showing the term itself");
  }
  return en != english.terms.end() ? en->second : std::string(term);
}

bool Localization::HasTranslation(std::string_view term) const {
  return languages_[current_].terms.contains(term);
}

std::vector<Language> Localization::languages() const {
  std::vector<Language> out;
  out.reserve(languages_.size());
  for (const auto& t : languages_) out.push_back(t.info);
  return out;
}

std::vector<std::string> Localization::languageNames() const {
  std::vector<std::string> out;
  out.reserve(languages_.size());
  for (const auto& t : languages_) out.push_back(t.info.name);
  return out;
}

int Localization::FindLanguage(std::string_view nameOrCode) const {
  const std::string code = NormalCode(nameOrCode);
  // Codes are tried across all languages before names, so a string that is both one language's
  // code and another's name selects by code.
  for (size_t i = 0; i < languages_.size(); ++i) {
    if (NormalCode(languages_[i].info.code) == code) return static_cast<int>(i);
  }
  for (size_t i = 0; i < languages_.size(); ++i) {
    if (SameName(languages_[i].info.name, nameOrCode)) return static_cast<int>(i);
  }
  return -1;
}

bool Localization::SetLanguage(std::string_view nameOrCode) {
  const int index = FindLanguage(nameOrCode);
  if (index < 0) {
    log::Warning("l10n: no language \"", nameOrCode, "\"; staying with ", currentName());
    return false;
  }
  return SetLanguageIndex(index);
}

bool Localization::SetLanguageIndex(int index) {
  if (index < 0 || index >= languageCount()) {
    log::Warning("l10n: no language at index ", index, "; staying with ", currentName());
    return false;
  }
  // Stored before the test for an unchanged language, so that picking the language already in use
  // is saved as a choice too.
  if (prefs_) prefs_->SetString(kLanguagePreferenceKey, languages_[static_cast<size_t>(index)].info.code);
  if (static_cast<size_t>(index) == current_) return true;
  // Switched before the event is raised, because listeners call Translate() again and must get the
  // new language.
  current_ = static_cast<size_t>(index);
  log::Debug("l10n: language is now ", currentName(), " (", currentCode(), ")");
  onRelocalize.Trigger();
  return true;
}

// Tries the saved code, then the code for `system`, then index 0. The start language goes through
// SetLanguageIndex(), so listeners are told if it differs from the current one. Passing nullptr
// unbinds the store but also picks the language anew from `system`.
void Localization::BindPreferences(Preferences* prefs, SystemLanguage system) {
  prefs_ = nullptr;  // choosing the start language is not a user's choice: do not store it
  int index = -1;
  if (prefs) {
    const std::string saved = prefs->GetString(kLanguagePreferenceKey);
    if (!saved.empty()) {
      index = FindLanguage(saved);
      if (index < 0) log::Warning("l10n: saved language \"", saved, "\" has no table; choosing again");
    }
  }
  if (index < 0 && !AppLanguageCode(system).empty()) index = FindLanguage(AppLanguageCode(system));
  SetLanguageIndex(index < 0 ? 0 : index);
  prefs_ = prefs;
}

// Copies the text once from left to right: Fill("{0} of {1}", {"3", "5"}) gives "3 of 5". Inserted
// values are not scanned again, so a value containing "{1}" appears as written.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      const size_t close = text.find('}', i + 1);
      // Allows one to three digits, which keeps the number small enough for stoul; "{}" and
      // "{1000}" are copied unchanged.
      if (close != std::string_view::npos && close > i + 1 && close - i <= 4) {
        const std::string_view digits = text.substr(i + 1, close - i - 1);
        if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          const size_t n = std::stoul(std::string(digits));
          if (n < values.size()) {
            out += *(values.begin() + n);
            i = close;
            continue;
          }
        }
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::vector<std::string> LanguagePicker::labels() const {
  std::vector<std::string> out;
  // Same order as the service's indexes, so the position of a label can be passed to Select().
  for (const auto& l : service_.languages()) out.push_back(l.nativeName);
  return out;
}

void LanguagePicker::Next() {
  service_.SetLanguageIndex((service_.currentIndex() + 1) % service_.languageCount());
}

void LanguagePicker::Previous() {
  const int n = service_.languageCount();
  // Adding n first keeps the left side from going negative: from index 0 of 3 languages, (0 + 3 -
  // 1) % 3 = 2. n is at least 1, as English is always present.
  service_.SetLanguageIndex((service_.currentIndex() + n - 1) % n);
}

}  // namespace pp::l10n
