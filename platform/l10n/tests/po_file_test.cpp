/*
 * Tests the .po parser and the UTF-8 check on texts held in memory. ParsePo either yields the
 * header fields and the usable entries, or yields nothing and fills in an error message, mostly
 * with a line number. The cases fix which entries are dropped quietly and which faults reject the
 * whole text.
 */
#include "po_file.h"

#include <gtest/gtest.h>

#include <string>

namespace pp::l10n::detail {
namespace {

// Packs the accepted syntax into one text: three kinds of comment, continued strings, escapes, one
// CRLF line end, and fuzzy, untranslated and obsolete entries.
TEST(PoFile, ReadsHeaderEntriesContinuationsAndEscapes) {
  const std::string text =
      "# translator comment\n"
      "msgid \"\"\n"
      "msgstr \"\"\n"
      "\"Language: zh_CN\\n\"\n"
      "\"X-Language-Name: Chinese (Simplified)\\n\"\n"
      "\n"
      "#. shown on the menu\n"
      "msgid \"Play\"\n"
      "msgstr \"开始\"\n"
      "msgid \"Two\\nlines\"\n"
      "msgstr \"\"\n"
      "\"first \\\"quoted\\\"\\n\"\n"
      "\"second\\\\\"\r\n"
      "\n"
      "#, fuzzy\n"
      "msgid \"Unsure\"\n"
      "msgstr \"guess\"\n"
      "\n"
      "msgid \"Untranslated\"\n"
      "msgstr \"\"\n"
      "#~ msgid \"Obsolete\"\n"
      "#~ msgstr \"old\"\n";
  std::string error;
  const auto po = ParsePo(text, &error);
  // Ends the test on failure, because the lines below dereference the result.
  ASSERT_TRUE(po) << error;
  EXPECT_EQ(po->header.at("Language"), "zh_CN");
  EXPECT_EQ(po->header.at("X-Language-Name"), "Chinese (Simplified)");
  // Only "Play" and "Two\nlines" remain; the header entry is kept apart in `header`.
  ASSERT_EQ(po->entries.size(), 2u);
  EXPECT_EQ(po->entries.at("Play"), "开始");
  // The empty first string and its two continuations are joined without a separator. The line
  // break comes from the \n escape, and the carriage return after the last quote leaves no trace.
  EXPECT_EQ(po->entries.at("Two\nlines"), "first \"quoted\"\nsecond\\");
  EXPECT_FALSE(po->entries.contains("Unsure"));        // fuzzy texts are not used
  EXPECT_FALSE(po->entries.contains("Untranslated"));  // nor empty ones
  EXPECT_FALSE(po->entries.contains("Obsolete"));
}

TEST(PoFile, RejectsBrokenFilesWithTheLine) {
  const std::string header = "msgid \"\"\nmsgstr \"Language: pt\\n\"\n\n";  // lines 1-3
  struct Case {
    std::string body;
    std::string expected;  // fragment of the error
  };
  const Case cases[] = {
      {"msgid \"A\"\nmsgstr \"a\"\nmsgid \"A\"\nmsgstr \"b\"\n", "line 6: duplicate msgid \"A\""},
      {"msgid \"A\"\nmsgstr \"\"\n\nmsgid \"A\"\nmsgstr \"b\"\n", "line 7: duplicate msgid"},
      {"msgid \"A\"\nmsgid \"B\"\nmsgstr \"b\"\n", "line 5: msgid without msgstr"},
      {"msgstr \"a\"\n", "line 4: msgstr without msgid"},
      {"msgid \"A\"\nmsgstr \"a\"\nmsgstr \"b\"\n", "line 6: second msgstr"},
      {"msgid \"A\nmsgstr \"a\"\n", "line 4: expected a quoted string"},
      {"msgid \"A\"\nmsgstr \"a\\q\"\n", "line 5: unknown escape"},
      {"msgid \"A\"\nmsgstr \"a\"b\"\n", "line 5: unescaped"},
      {"msgctxt \"menu\"\nmsgid \"A\"\nmsgstr \"a\"\n", "line 4: msgctxt is not supported"},
      {"msgid \"A\"\nmsgid_plural \"As\"\nmsgstr[0] \"a\"\n", "line 5: msgid_plural is not supported"},
      {"\"stray\"\n", "line 4: string continuation"},
      {"msgid \"A\"\nmsgstr \"a\"\nmsgcomment \"x\"\n", "line 6: unexpected 'msgcomment'"},
      {"msgid \"\"\nmsgstr \"Language: en\\n\"\n", "line 4: a second header entry"},
      {"msgid \"A\"\n", "line 4: msgid without msgstr"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePo(header + c.body, &error)) << c.body;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.body << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(ParsePo("msgid \"A\"\nmsgstr \"a\"\n", &error));
  EXPECT_NE(error.find("no header entry"), std::string::npos) << error;
  // The rest of the text is a valid header, so the mark alone causes the rejection.
  EXPECT_FALSE(ParsePo("\xEF\xBB\xBF" + header, &error));
  EXPECT_NE(error.find("byte-order mark"), std::string::npos) << error;
}

// The accepted text mixes sequences of one to four bytes. Each rejected one breaks a different
// rule: 0xC0 0xAF, for instance, spells '/' in two bytes where one is enough, and 0xEA announces
// three bytes but is followed by 's'.
TEST(PoFile, Utf8Check) {
  EXPECT_TRUE(IsValidUtf8("plain"));
  EXPECT_TRUE(IsValidUtf8("العربية ไทย 繁體中文 😺"));
  EXPECT_FALSE(IsValidUtf8("\xC3"));              // cut short
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong '/'
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // past U+10FFFF
  EXPECT_FALSE(IsValidUtf8("Portugu\xEAs"));      // Latin-1
}

}  // namespace
}  // namespace pp::l10n::detail
