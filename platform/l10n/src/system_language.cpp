/*
 * Turns a locale string such as "pt_BR.UTF-8" into a SystemLanguage value, and such a value into
 * an English display name or the code of an app language. Detection takes the first non-empty of
 * three environment variables, normalises it and looks up its language part in a fixed table;
 * Chinese is split further by script or region. Input that matches nothing becomes Unknown, and a
 * language without an app code gives an empty string, so callers test for those values instead of
 * an error. No state is kept between calls.
 */
#include "pp/l10n/system_language.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>
#include <utility>

namespace pp::l10n {
namespace {

// Works byte by byte on a copy. The cast to unsigned char is needed because std::tolower is
// undefined for negative values, which bytes above 0x7F are where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// `iso` must be lower case, since it is compared exactly with input that has already been lowered.
struct Entry {
  std::string_view iso;  // ISO 639-1 (or 639-2 when there is no 639-1 code)
  SystemLanguage language;
};

// Several codes may share one language: "iw" and "in" are the older forms of "he" and "id", and
// "nb" and "nn" both count as Norwegian. Each code occurs once, so the order of the rows doesn't
// matter. "zh" is absent because SystemLanguageFromLocale hands it to ChineseVariant before
// searching here.
constexpr std::array kByIso{
    Entry{"af", SystemLanguage::Afrikaans},  Entry{"ar", SystemLanguage::Arabic},
    Entry{"eu", SystemLanguage::Basque},     Entry{"be", SystemLanguage::Belarusian},
    Entry{"bg", SystemLanguage::Bulgarian},  Entry{"ca", SystemLanguage::Catalan},
    Entry{"cs", SystemLanguage::Czech},      Entry{"da", SystemLanguage::Danish},
    Entry{"nl", SystemLanguage::Dutch},      Entry{"en", SystemLanguage::English},
    Entry{"et", SystemLanguage::Estonian},   Entry{"fo", SystemLanguage::Faroese},
    Entry{"fi", SystemLanguage::Finnish},    Entry{"fr", SystemLanguage::French},
    Entry{"de", SystemLanguage::German},     Entry{"el", SystemLanguage::Greek},
    Entry{"he", SystemLanguage::Hebrew},     Entry{"iw", SystemLanguage::Hebrew},
    Entry{"hi", SystemLanguage::Hindi},      Entry{"hu", SystemLanguage::Hungarian},
    Entry{"is", SystemLanguage::Icelandic},  Entry{"id", SystemLanguage::Indonesian},
    Entry{"in", SystemLanguage::Indonesian}, Entry{"it", SystemLanguage::Italian},
    Entry{"ja", SystemLanguage::Japanese},   Entry{"ko", SystemLanguage::Korean},
    Entry{"lv", SystemLanguage::Latvian},    Entry{"lt", SystemLanguage::Lithuanian},
    Entry{"no", SystemLanguage::Norwegian},  Entry{"nb", SystemLanguage::Norwegian},
    Entry{"nn", SystemLanguage::Norwegian},  Entry{"fa", SystemLanguage::Persian},
    Entry{"pl", SystemLanguage::Polish},     Entry{"pt", SystemLanguage::Portuguese},
    Entry{"ro", SystemLanguage::Romanian},   Entry{"ru", SystemLanguage::Russian},
    Entry{"sh", SystemLanguage::SerboCroatian}, Entry{"sr", SystemLanguage::SerboCroatian},
    Entry{"hr", SystemLanguage::SerboCroatian}, Entry{"bs", SystemLanguage::SerboCroatian},
    Entry{"cnr", SystemLanguage::SerboCroatian}, Entry{"sk", SystemLanguage::Slovak},
    Entry{"sl", SystemLanguage::Slovenian},  Entry{"es", SystemLanguage::Spanish},
    Entry{"sv", SystemLanguage::Swedish},    Entry{"th", SystemLanguage::Thai},
    Entry{"tr", SystemLanguage::Turkish},    Entry{"uk", SystemLanguage::Ukrainian},
    Entry{"vi", SystemLanguage::Vietnamese},
};

// Chinese: a script subtag decides; else the region (mainland China and Singapore write
// simplified characters, Taiwan, Hong Kong and Macao traditional); else it stays plain.
SystemLanguage ChineseVariant(const std::string& rest) {
  // `rest` is everything after the language code, lower case, with '_' and '@' as '-'.
  std::string_view r = rest;
  // True only for a whole subtag, bounded on each side by '-' or an end of the string, so "mo"
  // isn't found inside a longer word.
  auto has = [&](std::string_view subtag) {
    size_t pos = 0;
    // A rejected hit doesn't end the search. With "cn" in "xcn-cn", the hit at 1 fails because 'x'
    // precedes it; the search resumes at 3 and the hit at 4 passes.
    while ((pos = r.find(subtag, pos)) != std::string_view::npos) {
      const bool startOk = pos == 0 || r[pos - 1] == '-';
      const size_t end = pos + subtag.size();
      const bool endOk = end == r.size() || r[end] == '-';
      if (startOk && endOk) return true;
      pos = end;
    }
    return false;
  };
  // Scripts must be tested before regions: "hans-hk" is simplified although Hong Kong alone would
  // mean traditional.
  if (has("hans")) return SystemLanguage::ChineseSimplified;
  if (has("hant")) return SystemLanguage::ChineseTraditional;
  if (has("cn") || has("sg")) return SystemLanguage::ChineseSimplified;
  if (has("tw") || has("hk") || has("mo")) return SystemLanguage::ChineseTraditional;
  return SystemLanguage::Chinese;
}

}  // namespace

// Reduces the locale to lower-case subtags joined by '-', then decides by the first one.
// "sr_RS.UTF-8@latin" becomes "sr_RS@latin", then "sr-rs-latin"; its language code "sr" gives
// SerboCroatian. Outside Chinese the remaining subtags are ignored.
SystemLanguage SystemLanguageFromLocale(std::string_view locale) {
  // Drop the codeset (".UTF-8"); it can sit before a modifier ("sr_RS.UTF-8@latin").
  std::string value;
  for (size_t i = 0; i < locale.size(); ++i) {
    if (locale[i] == '.') {
      while (i < locale.size() && locale[i] != '@') ++i;
      // Without a modifier the codeset runs to the end, and reading locale[i] below would be out
      // of range. Otherwise i now stands on '@', which is kept as a separator.
      if (i == locale.size()) break;
    }
    value.push_back(locale[i]);
  }
  value = Lower(value);
  std::replace(value.begin(), value.end(), '_', '-');
  std::replace(value.begin(), value.end(), '@', '-');
  // This test has to follow the codeset removal and lowering, so that "C.UTF-8" arrives here as
  // "c".
  if (value.empty() || value == "c" || value == "posix") return SystemLanguage::Unknown;

  const size_t dash = value.find('-');
  const std::string iso = value.substr(0, dash);
  // Without a dash, npos + 1 would wrap to 0 and `rest` would repeat the whole value, hence the
  // separate case. The substr above needs none, as a length of npos means up to the end.
  const std::string rest = dash == std::string::npos ? std::string() : value.substr(dash + 1);
  if (iso == "zh") return ChineseVariant(rest);
  for (const auto& e : kByIso)
    if (e.iso == iso) return e.language;
  return SystemLanguage::Unknown;
}

// An empty value counts as unset, so it passes the decision on to the next variable. The result is
// a view of one of the arguments and lives no longer than that argument's text.
std::string_view EffectiveLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang) {
  if (!lcAll.empty()) return lcAll;
  if (!lcMessages.empty()) return lcMessages;
  return lang;
}

SystemLanguage DetectSystemLanguage() {
  // getenv returns null for an unset variable, and a string_view must not be built from null; an
  // empty view stands for it instead. The views point into the environment, so they are used up
  // within the one expression below.
  auto env = [](const char* name) -> std::string_view {
    const char* v = std::getenv(name);
    return v ? std::string_view(v) : std::string_view();
  };
  return SystemLanguageFromLocale(EffectiveLocale(env("LC_ALL"), env("LC_MESSAGES"), env("LANG")));
}

// The switch has no default, which lets compilers warn when a new enumerator lacks a name. The
// return after it covers values outside the enumeration. The views refer to string literals and
// stay valid for the whole run.
std::string_view SystemLanguageName(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::Unknown: return "Unknown";
    case SystemLanguage::Afrikaans: return "Afrikaans";
    case SystemLanguage::Arabic: return "Arabic";
    case SystemLanguage::Basque: return "Basque";
    case SystemLanguage::Belarusian: return "Belarusian";
    case SystemLanguage::Bulgarian: return "Bulgarian";
    case SystemLanguage::Catalan: return "Catalan";
    case SystemLanguage::Chinese: return "Chinese";
    case SystemLanguage::ChineseSimplified: return "Chinese (Simplified)";
    case SystemLanguage::ChineseTraditional: return "Chinese (Traditional)";
    case SystemLanguage::Czech: return "Czech";
    case SystemLanguage::Danish: return "Danish";
    case SystemLanguage::Dutch: return "Dutch";
    case SystemLanguage::English: return "English";
    case SystemLanguage::Estonian: return "Estonian";
    case SystemLanguage::Faroese: return "Faroese";
    case SystemLanguage::Finnish: return "Finnish";
    case SystemLanguage::French: return "French";
    case SystemLanguage::German: return "German";
    case SystemLanguage::Greek: return "Greek";
    case SystemLanguage::Hebrew: return "Hebrew";
    case SystemLanguage::Hindi: return "Hindi";
    case SystemLanguage::Hungarian: return "Hungarian";
    case SystemLanguage::Icelandic: return "Icelandic";
    case SystemLanguage::Indonesian: return "Indonesian";
    case SystemLanguage::Italian: return "Italian";
    case SystemLanguage::Japanese: return "Japanese";
    case SystemLanguage::Korean: return "Korean";
    case SystemLanguage::Latvian: return "Latvian";
    case SystemLanguage::Lithuanian: return "Lithuanian";
    case SystemLanguage::Norwegian: return "Norwegian";
    case SystemLanguage::Persian: return "Persian";
    case SystemLanguage::Polish: return "Polish";
    case SystemLanguage::Portuguese: return "Portuguese";
    case SystemLanguage::Romanian: return "Romanian";
    case SystemLanguage::Russian: return "Russian";
    case SystemLanguage::SerboCroatian: return "Serbo-Croatian";
    case SystemLanguage::Slovak: return "Slovak";
    case SystemLanguage::Slovenian: return "Slovenian";
    case SystemLanguage::Spanish: return "Spanish";
    case SystemLanguage::Swedish: return "Swedish";
    case SystemLanguage::Thai: return "Thai";
    case SystemLanguage::Turkish: return "Turkish";
    case SystemLanguage::Ukrainian: return "Ukrainian";
    case SystemLanguage::Vietnamese: return "Vietnamese";
  }
  return "Unknown";
}

// Plain Chinese, where neither script nor region was recognised, shares "zh-CN" with the
// simplified form. An empty result means there is no app code for the language; because of the
// default, a newly added enumerator also lands there silently.
std::string_view AppLanguageCode(SystemLanguage language) {
  switch (language) {
    case SystemLanguage::English: return "en";
    case SystemLanguage::Portuguese: return "pt";
    case SystemLanguage::SerboCroatian: return "sh";
    case SystemLanguage::Chinese:
    case SystemLanguage::ChineseSimplified: return "zh-CN";
    case SystemLanguage::ChineseTraditional: return "zh-TW";
    case SystemLanguage::Thai: return "th";
    case SystemLanguage::Arabic: return "ar";
    case SystemLanguage::Hebrew: return "he";
    default: return "";
  }
}

}  // namespace pp::l10n
