/*
 * Tests the mapping from locale strings to languages, the precedence of the environment variables,
 * and the names and app codes. All but one group of checks pass their input directly; that group
 * changes the environment of the test process and puts it back at the end.
 */
#include "pp/l10n/system_language.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace pp::l10n {
namespace {

// Covers locales that name no known language, codesets, modifiers, upper case, both separators,
// and Chinese by script and by region. A failure prints the locale with the language it gave.
TEST(SystemLanguage, FromLocaleValues) {
  using L = SystemLanguage;
  const std::pair<const char*, L> cases[] = {
      {"", L::Unknown},
      {"C", L::Unknown},
      {"C.UTF-8", L::Unknown},
      {"POSIX", L::Unknown},
      {"xx_YY.UTF-8", L::Unknown},
      {"en_US.UTF-8", L::English},
      {"en", L::English},
      {"pt_BR.UTF-8", L::Portuguese},
      {"pt_PT", L::Portuguese},
      {"sh", L::SerboCroatian},
      {"sr_RS@latin", L::SerboCroatian},
      {"sr_RS.UTF-8@latin", L::SerboCroatian},
      {"hr_HR.UTF-8", L::SerboCroatian},
      {"bs_BA", L::SerboCroatian},
      {"zh", L::Chinese},
      {"zh.UTF-8", L::Chinese},
      {"zh_CN.UTF-8", L::ChineseSimplified},
      {"zh_SG", L::ChineseSimplified},
      {"zh_TW.UTF-8", L::ChineseTraditional},
      {"zh_HK", L::ChineseTraditional},
      {"zh-Hant", L::ChineseTraditional},
      {"zh-Hans-HK", L::ChineseSimplified},  // the script decides over the region
      {"ZH_tw", L::ChineseTraditional},
      {"th_TH.UTF-8", L::Thai},
      {"ar_EG.UTF-8", L::Arabic},
      {"he_IL", L::Hebrew},
      {"fr_FR.UTF-8", L::French},
      {"de_DE@euro", L::German},
      {"fr", L::French},
  };
  for (const auto& [locale, expected] : cases) {
    EXPECT_EQ(SystemLanguageFromLocale(locale), expected)
        << locale << " gave " << SystemLanguageName(SystemLanguageFromLocale(locale));
  }
}

TEST(SystemLanguage, LcAllThenLcMessagesThenLang) {
  EXPECT_EQ(EffectiveLocale("fr_FR", "pt_BR", "en_US"), "fr_FR");
  EXPECT_EQ(EffectiveLocale("", "pt_BR", "en_US"), "pt_BR");
  EXPECT_EQ(EffectiveLocale("", "", "en_US"), "en_US");
  EXPECT_EQ(EffectiveLocale("", "", ""), "");

  // The process environment, restored afterwards.
  auto save = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto all = save("LC_ALL"), messages = save("LC_MESSAGES"), lang = save("LANG");
  // LC_ALL has to go first: a value inherited from the shell would override the two variables set
  // below.
  unsetenv("LC_ALL");
  setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  // The checks in this part are EXPECT and not ASSERT, so a failure doesn't return early and skip
  // the restoring below.
  EXPECT_EQ(DetectSystemLanguage(), SystemLanguage::ChineseTraditional);
  setenv("LC_ALL", "pt_BR.UTF-8", 1);
  EXPECT_EQ(DetectSystemLanguage(), SystemLanguage::Portuguese);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANG");
  EXPECT_EQ(DetectSystemLanguage(), SystemLanguage::Unknown);
  auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  restore("LC_ALL", all);
  restore("LC_MESSAGES", messages);
  restore("LANG", lang);
}

// French is a known system language without an app code, so it gives the same empty string as
// Unknown.
TEST(SystemLanguage, NamesAndAppCodes) {
  EXPECT_EQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "Chinese (Simplified)");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::SerboCroatian), "Serbo-Croatian");
  EXPECT_EQ(SystemLanguageName(SystemLanguage::Unknown), "Unknown");
  EXPECT_EQ(AppLanguageCode(SystemLanguage::ChineseTraditional), "zh-TW");
  EXPECT_EQ(AppLanguageCode(SystemLanguage::Chinese), "zh-CN");
  EXPECT_EQ(AppLanguageCode(SystemLanguage::SerboCroatian), "sh");
  EXPECT_EQ(AppLanguageCode(SystemLanguage::French), "");
  EXPECT_EQ(AppLanguageCode(SystemLanguage::Unknown), "");
}

}  // namespace
}  // namespace pp::l10n
