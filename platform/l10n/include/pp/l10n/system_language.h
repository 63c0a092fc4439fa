// The language the user's system runs in, read from the POSIX locale variables.
//
// The first non-empty of LC_ALL, LC_MESSAGES and LANG decides (the order in which the C library
// picks the message language). A value has the form language[_territory][.codeset][@modifier]
// ("pt_BR.UTF-8", "sr_RS@latin"); BCP 47 tags ("zh-Hant-TW") are accepted as well. "C",
// "POSIX", an empty value and a language not in the list below give Unknown.
#pragma once

#include <string>
#include <string_view>

namespace pp::l10n {

enum class SystemLanguage {
  Unknown,
  Afrikaans,
  Arabic,
  Basque,
  Belarusian,
  Bulgarian,
  Catalan,
  Chinese,  // Chinese without a script or region that tells simplified from traditional
  ChineseSimplified,
  ChineseTraditional,
  Czech,
  Danish,
  Dutch,
  English,
  Estonian,
  Faroese,
  Finnish,
  French,
  German,
  Greek,
  Hebrew,
  Hindi,
  Hungarian,
  Icelandic,
  Indonesian,
  Italian,
  Japanese,
  Korean,
  Latvian,
  Lithuanian,
  Norwegian,
  Persian,
  Polish,
  Portuguese,
  Romanian,
  Russian,
  SerboCroatian,  // Serbo-Croatian and its standard forms: Serbian, Croatian, Bosnian, Montenegrin
  Slovak,
  Slovenian,
  Spanish,
  Swedish,
  Thai,
  Turkish,
  Ukrainian,
  Vietnamese,
};

/// The language of one locale value ("pt_BR.UTF-8" -> Portuguese, "zh_TW" ->
/// ChineseTraditional, "zh" -> Chinese, "C" -> Unknown).
SystemLanguage SystemLanguageFromLocale(std::string_view locale);

/// The locale value that decides the message language: the first non-empty of the three.
std::string_view EffectiveLocale(std::string_view lcAll, std::string_view lcMessages, std::string_view lang);

/// The system language from the process environment (LC_ALL, LC_MESSAGES, LANG).
SystemLanguage DetectSystemLanguage();

/// English name for logs and debug panels: "English", "Chinese (Simplified)", "Unknown".
std::string_view SystemLanguageName(SystemLanguage language);

/// The code of the app language that serves this system language, or "" when the app has no
/// table meant for it. Plain Chinese is served by "zh-CN".
std::string_view AppLanguageCode(SystemLanguage language);

}  // namespace pp::l10n
