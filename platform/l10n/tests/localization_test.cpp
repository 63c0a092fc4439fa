/*
 * Tests the loading of .po term tables, the choice of language, term lookup with its fallbacks,
 * the saved preference, the language picker and placeholder filling. Most tests write small tables
 * into a temporary folder, build a Localization on it and check its state together with the
 * captured log. The last test loads the shipped tables instead and compares every language with
 * the terms of en.po.
 */
#include "pp/l10n/localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "pp/core/log.h"
#include "pp/core/preferences.h"
#include "pp/testsupport/shared_data.h"

namespace pp::l10n {
namespace {

namespace fs = std::filesystem;

const fs::path kTables = PP_L10N_TABLES;

std::string Header(const std::string& language, const std::string& name, const std::string& native) {
  return "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: " + language +
         "\\n\"\n\"X-Language-Name: " + name + "\\n\"\n\"X-Language-Native-Name: " + native + "\\n\"\n\n";
}

// The arguments go in unescaped, so a quote or backslash must already be written as a .po escape.
std::string Entry(const std::string& id, const std::string& str) {
  return "msgid \"" + id + "\"\nmsgstr \"" + str + "\"\n\n";
}

// A folder of small tables written by each test.
class Tables : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = testsupport::MakeTempFolder("l10n"); }
  void TearDown() override { fs::remove_all(folder_); }
  // Binary mode keeps bytes and line ends exactly as given. The temporary stream closes at the end
  // of the statement, so the file is complete before a Localization reads it.
  void Write(const std::string& file, const std::string& text) { std::ofstream(folder_ / file, std::ios::binary) << text; }
  // The gaps are deliberate test material: "Retry" is empty in Portuguese and absent in Arabic and
  // Chinese, and "AP_Hip_Flexion" exists only in English, with a text that differs from its key.
  void WriteDefaults() {
    Write("en.po", Header("en", "English", "English") + Entry("Play", "Play") + Entry("Retry", "Retry") +
                       Entry("AP_Hip_Flexion", "Hip Flexion"));
    Write("pt.po", Header("pt", "Portuguese", "Português") + Entry("Play", "Jogar") + Entry("Retry", ""));
    Write("ar.po", Header("ar", "Arabic", "العربية") + Entry("Play", "العب"));
    Write("zh_TW.po", Header("zh_TW", "Chinese (Traditional)", "繁體中文") + Entry("Play", "開始"));
  }
  fs::path folder_;
};

TEST_F(Tables, MissingTermFallsBackToEnglishAndIsLoggedOncePerTerm) {
  WriteDefaults();
  Localization l10n(folder_);
  ASSERT_TRUE(l10n.loadErrors().empty()) << l10n.loadErrors().front();
  ASSERT_TRUE(l10n.SetLanguage("pt"));
  // Capturing starts after the load and the language change, so the count below covers the lookups
  // alone.
  LogCapture log;
  EXPECT_EQ(l10n.Translate("Play"), "Jogar");
  EXPECT_EQ(l10n.Translate("Retry"), "Retry");  // empty in Portuguese
  EXPECT_EQ(l10n.Translate("Retry"), "Retry");
  EXPECT_EQ(l10n.Translate("AP_Hip_Flexion"), "Hip Flexion");  // the English text, not the key
  EXPECT_EQ(l10n.Translate("Nowhere"), "Nowhere");              // missing everywhere: the term itself
  EXPECT_EQ(l10n.Translate("Nowhere"), "Nowhere");
  EXPECT_FALSE(l10n.HasTranslation("Retry"));
  EXPECT_TRUE(l10n.HasTranslation("Play"));
  // One warning each for "Retry", "AP_Hip_Flexion" and "Nowhere"; the repeated lookups add none.
  EXPECT_EQ(log.Count(LogLevel::Warning), 3);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Retry\" has no Portuguese text"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "\"Nowhere\" has no English text"));

  // Another language reports its own missing terms once more.
  log.Clear();
  l10n.SetLanguage("ar");
  EXPECT_EQ(l10n.Translate("Retry"), "Retry");
  EXPECT_EQ(l10n.Translate("Retry"), "Retry");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(Tables, LanguagesCodesNamesAndRightToLeft) {
  WriteDefaults();
  Localization l10n(folder_);
  EXPECT_EQ(l10n.currentCode(), "en");
  EXPECT_FALSE(l10n.isRightToLeft());
  // English first, the others by name; "zh_TW" in the file is the app's "zh-TW".
  const std::vector<std::string> names{"English", "Arabic", "Chinese (Traditional)", "Portuguese"};
  EXPECT_EQ(l10n.languageNames(), names);
  // The order is by English name, so index 2 is the Chinese table although its file name sorts
  // last.
  EXPECT_EQ(l10n.languages()[2].code, "zh-TW");

  int raised = 0;
  Connection c = l10n.onRelocalize.Subscribe([&] { ++raised; });
  EXPECT_TRUE(l10n.SetLanguage("Arabic"));
  EXPECT_TRUE(l10n.isRightToLeft());
  EXPECT_EQ(l10n.currentCode(), "ar");
  EXPECT_EQ(l10n.Translate("Play"), "العب");
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(l10n.SetLanguage("ar"));  // already current: no event
  EXPECT_EQ(raised, 1);
  // Codes match without regard to case, and '_' counts as '-': "ZH_tw" finds "zh-TW".
  EXPECT_TRUE(l10n.SetLanguage("ZH_tw"));
  EXPECT_EQ(l10n.currentName(), "Chinese (Traditional)");
  EXPECT_FALSE(l10n.isRightToLeft());
  EXPECT_EQ(raised, 2);
  // Names are matched without regard to case too.
  EXPECT_TRUE(l10n.SetLanguage("english"));
  EXPECT_EQ(raised, 3);

  LogCapture log;
  EXPECT_FALSE(l10n.SetLanguage("fr"));
  // Four languages are loaded, so 4 is the first index out of range. Like the unknown code above,
  // it must leave the language unchanged and raise no event.
  EXPECT_FALSE(l10n.SetLanguageIndex(4));
  EXPECT_EQ(l10n.currentCode(), "en");
  EXPECT_EQ(raised, 3);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no language \"fr\""));
}

// Five tables are broken, each in its own way, and each must give one error without stopping the
// others from loading. The text file isn't a table and must not be counted as a sixth.
TEST_F(Tables, BadTablesAreReportedAndTheRestStillWorks) {
  WriteDefaults();
  Write("ar.po", Header("ar", "Arabic", "العربية") + "msgid \"Play\"\nmsgstr \"broken\n");
  Write("th.po", "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-11\\n\"\n");
  // 0xC3 opens a two-byte UTF-8 sequence, but the closing quote follows it instead of a
  // continuation byte.
  Write("sh.po", Header("sh", "Serbo-Croatian", "Srpskohrvatski") + Entry("Play", "Igraj\xC3"));
  Write("xx.po", "msgid \"\"\nmsgstr \"X-Language-Name: Nameless\\n\"\n");
  Write("pt2.po", Header("pt", "Portuguese again", "Português") + Entry("Play", "Brincar"));
  Write("notes.txt", "not a table");
  LogCapture log;
  Localization l10n(folder_);
  const auto& errors = l10n.loadErrors();
  ASSERT_EQ(errors.size(), 5u);
  // File name and reason must occur in the same message, so a right reason reported for the wrong
  // file doesn't pass.
  auto reported = [&](const std::string& file, const std::string& why) {
    for (const auto& e : errors)
      if (e.find(file) != std::string::npos && e.find(why) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(reported("ar.po", "line 9: expected a quoted string"));
  EXPECT_TRUE(reported("th.po", "charset must be UTF-8"));
  EXPECT_TRUE(reported("sh.po", "not valid UTF-8"));
  EXPECT_TRUE(reported("xx.po", "no valid Language field"));
  EXPECT_TRUE(reported("pt2.po", "pt is already loaded"));
  EXPECT_EQ(log.Count(LogLevel::Error), 5);

  const std::vector<std::string> names{"English", "Chinese (Traditional)", "Portuguese"};
  EXPECT_EQ(l10n.languageNames(), names);
  EXPECT_TRUE(l10n.SetLanguage("pt"));
  // "Jogar" and not "Brincar" shows that the second table for "pt" neither replaced the first nor
  // merged into it.
  EXPECT_EQ(l10n.Translate("Play"), "Jogar");
  EXPECT_FALSE(l10n.SetLanguage("ar"));
}

// A missing folder is one logged error, not a failure to construct: English stays available as a
// language without texts, and each term stands for itself.
TEST_F(Tables, WithoutTablesEnglishShowsTheTerms) {
  LogCapture log;
  Localization l10n(folder_ / "absent");
  ASSERT_EQ(l10n.loadErrors().size(), 1u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "no term tables"));
  EXPECT_EQ(l10n.languageNames(), std::vector<std::string>{"English"});
  EXPECT_EQ(l10n.currentCode(), "en");
  EXPECT_EQ(l10n.Translate("AP_Hip_Flexion"), "AP_Hip_Flexion");

  // A reload that finds tables keeps a language that is still there.
  WriteDefaults();
  ASSERT_TRUE(l10n.Load(folder_));
  ASSERT_TRUE(l10n.SetLanguage("pt"));
  // With en.po gone, "Retry" has neither a Portuguese nor an English text, which leaves only the
  // term. Portuguese must stay current through the reload.
  fs::remove(folder_ / "en.po");
  EXPECT_TRUE(l10n.Load(folder_));
  EXPECT_EQ(l10n.currentCode(), "pt");
  EXPECT_EQ(l10n.Translate("Retry"), "Retry");  // no English table any more: the term
}

// A usable saved choice comes first, then the system's language if it has a table, then English.
// The first block saves a choice, and the second reads it back through new objects, as after a
// restart.
TEST_F(Tables, StartLanguageAndSavedChoice) {
  WriteDefaults();
  const fs::path file = folder_ / "preferences.json";
  {
    Preferences prefs(file);
    Localization l10n(folder_);
    l10n.BindPreferences(&prefs, SystemLanguage::ChineseTraditional);
    EXPECT_EQ(l10n.currentCode(), "zh-TW");
    EXPECT_FALSE(prefs.HasKey(kLanguagePreferenceKey));  // the system's language is not a choice
    l10n.SetLanguage("Portuguese");
    // The language was chosen by name, but its code is what gets stored.
    EXPECT_EQ(prefs.GetString(kLanguagePreferenceKey), "pt");
    ASSERT_TRUE(prefs.Save());
  }
  {
    Preferences prefs(file);
    Localization l10n(folder_);
    l10n.BindPreferences(&prefs, SystemLanguage::ChineseTraditional);
    EXPECT_EQ(l10n.currentCode(), "pt");
    prefs.SetString(kLanguagePreferenceKey, "fr");  // saved, but there is no such table any more
    // Neither the saved "fr" nor the system's French has a table here, so English is left.
    l10n.BindPreferences(&prefs, SystemLanguage::French);
    EXPECT_EQ(l10n.currentCode(), "en");
    // The saved choice is still of no use, but this time the system's language has a table.
    l10n.BindPreferences(&prefs, SystemLanguage::Arabic);
    EXPECT_EQ(l10n.currentCode(), "ar");
  }
}

// Labels are the native names in the order of the language list, so a picker index is also a
// language index.
TEST_F(Tables, PickerLabelsSelectionAndWrapAround) {
  WriteDefaults();
  Localization l10n(folder_);
  LanguagePicker picker(l10n);
  const std::vector<std::string> labels{"English", "العربية", "繁體中文", "Português"};
  EXPECT_EQ(picker.labels(), labels);
  EXPECT_EQ(picker.selectedIndex(), 0);
  // Stepping back from index 0 wraps to the last language, index 3, and the step forward wraps to
  // 0 again.
  picker.Previous();
  EXPECT_EQ(l10n.currentCode(), "pt");
  picker.Next();
  EXPECT_EQ(l10n.currentCode(), "en");
  EXPECT_TRUE(picker.Select(1));
  EXPECT_EQ(picker.selectedIndex(), 1);
  EXPECT_TRUE(l10n.isRightToLeft());
  EXPECT_FALSE(picker.Select(-1));
  EXPECT_EQ(picker.selectedIndex(), 1);
}

TEST(Fill, ReplacesNumberedPlaceholders) {
  EXPECT_EQ(Fill("Starting in {0} ...", {"3"}), "Starting in 3 ...");
  EXPECT_EQ(Fill("{1} / {0}", {"a", "b"}), "b / a");
  // With one argument, {2} is past the list, {x} and {} hold no number and "{0" is never closed;
  // each stays in the text as it stands.
  EXPECT_EQ(Fill("{2} {x} {} {0", {"a"}), "{2} {x} {} {0");
}

// The shipped tables: the seven languages, every one clean and complete, right to left where
// it should be, with the placeholders of the English text.
TEST(ShippedTables, SevenLanguagesLoadCleanAndTranslateEveryTerm) {
  Localization l10n(kTables);
  // Reports every load error as its own failure and goes on, so one run shows them all.
  for (const auto& e : l10n.loadErrors()) ADD_FAILURE() << e;
  struct Expected {
    const char* code;
    const char* name;
    bool rtl;
  };
  const Expected expected[] = {
      {"en", "English", false},   {"pt", "Portuguese", false}, {"sh", "Serbo-Croatian", false},
      {"zh-CN", "Chinese (Simplified)", false}, {"zh-TW", "Chinese (Traditional)", false},
      {"th", "Thai", false},      {"ar", "Arabic", true},
  };
  for (const auto& e : expected) {
    const int byCode = l10n.FindLanguage(e.code);
    // Must stop the test here: a negative index cast to size_t below would read far outside the
    // list.
    ASSERT_GE(byCode, 0) << e.code;
    EXPECT_EQ(l10n.FindLanguage(e.name), byCode) << e.name;
    EXPECT_EQ(l10n.languages()[static_cast<size_t>(byCode)].rightToLeft, e.rtl) << e.code;
  }

  // The English table's terms are the reference list.
  ASSERT_TRUE(l10n.SetLanguage("en"));
  std::vector<std::string> terms;
  {
    std::ifstream in(kTables / "en.po");
    std::string line;
    // ".+" needs at least one character, which skips the header's empty msgid.
    const std::regex msgid("^msgid \"(.+)\"$");
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, msgid)) {
        // The term as code asks for it: the .po escapes (\n, \t, \", \\) undone.
        const std::string raw = m[1];
        std::string term;
        for (size_t k = 0; k < raw.size(); ++k) {
          // A backslash with nothing after it is kept as an ordinary character, so raw[++k] below
          // can't run past the end.
          if (raw[k] != '\\' || k + 1 == raw.size()) {
            term += raw[k];
            continue;
          }
          const char e = raw[++k];
          term += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
        terms.push_back(term);
      }
  }
  // Guards against an empty or nearly empty list, with which the loops below would pass without
  // checking anything.
  ASSERT_GT(terms.size(), 100u);
  const std::set<std::string> spokenOf{"Shoulder Flexion", "Trunk Extension", "Neck Extension", "AP_Hip_Flexion",
                                       "AP_Knee_Extension", "Days", "Weeks", "Year", "Total Duration",
                                       "Arm Notification Title", "Drink Notification Message", "OPTED OUT"};
  for (const auto& t : spokenOf)
    EXPECT_NE(std::find(terms.begin(), terms.end(), t), terms.end()) << t;

  // Collected while English is current, since the loop below changes the language. english[i]
  // belongs to terms[i].
  std::vector<std::string> english;
  for (const auto& term : terms) english.push_back(l10n.Translate(term));
  const std::regex placeholder("\\{[0-9]\\}");
  for (const auto& language : l10n.languages()) {
    ASSERT_TRUE(l10n.SetLanguage(language.code));
    for (size_t i = 0; i < terms.size(); ++i) {
      EXPECT_TRUE(l10n.HasTranslation(terms[i])) << language.code << " lacks \"" << terms[i] << "\"";
      const std::string text = l10n.Translate(terms[i]);
      // Each placeholder of the English text must occur somewhere in the translation. Its position
      // is free, because Fill goes by number and not by order.
      for (std::sregex_iterator it(english[i].begin(), english[i].end(), placeholder), end; it != end; ++it)
        EXPECT_NE(text.find(it->str()), std::string::npos) << language.code << " \"" << terms[i] << "\" lacks " << it->str();
    }
  }
  ASSERT_TRUE(l10n.SetLanguage("Arabic"));
  EXPECT_TRUE(l10n.isRightToLeft());
}

}  // namespace
}  // namespace pp::l10n
