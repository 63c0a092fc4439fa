/*
 * Turns .po text into a header map and a term map, reading line by line with one entry open at a
 * time. ParsePo() gathers msgid and msgstr pieces into that entry; a blank line, a comment after
 * msgstr, the next msgid or the end of the text closes it. Closing sends the entry to the header
 * or the terms, or drops it. The first error ends the parse without a partial result.
 * IsValidUtf8() is separate and belongs before the parse, since the parser copies bytes without
 * checking their encoding.
 */
#include "po_file.h"

#include <cstdint>
#include <set>
#include <utility>

namespace pp::l10n::detail {
namespace {

// Cuts '\r' at the end only, which lets files with CRLF line ends parse like those with LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Parses one quoted string ("..." with C escapes) that must fill `s` completely.
bool ParseQuoted(std::string_view s, std::string* out, std::string* error) {
  // The length test keeps a single '"' from passing as both the opening and the closing quote.
  if (s.size() < 2 || s.front() != '"' || s.back() != '"') {
    *error = "expected a quoted string";
    return false;
  }
  s = s.substr(1, s.size() - 2);
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      *error = "unescaped '\"' inside a string";
      return false;
    }
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i == s.size()) {
      *error = "string ends with a lone '\\'";
      return false;
    }
    switch (s[i]) {
      case 'n': out->push_back('\n'); break;
      case 't': out->push_back('\t'); break;
      case 'r': out->push_back('\r'); break;
      case '"': out->push_back('"'); break;
      case '\\': out->push_back('\\'); break;
      default:
        *error = std::string("unknown escape '\\") + s[i] + "'";
        return false;
    }
  }
  return true;
}

void ParseHeader(const std::string& text, PoFile& po) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line(text.data() + start, end - start);
    // Splits at the first colon, so later colons stay in the value. Lines without a colon are
    // skipped, and a repeated field keeps its last value.
    if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
      po.header[std::string(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
    }
    start = end + 1;
  }
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    // The lead byte gives the length and the top bits, and each following byte adds six more: C3
    // A9 starts with 3, then 3 * 64 + 41 = 233, which is U+00E9.
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    else return false;
    // Tested before the following bytes are read, so a sequence cut off by the end of the text is
    // rejected.
    if (i + len > n) return false;
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
      return false;
    i += len;
  }
  return true;
}

std::optional<PoFile> ParsePo(std::string_view text, std::string* error) {
  PoFile po;
  enum class Field { None, Id, Str };
  struct Entry {
    std::string id, str;
    bool hasId = false, hasStr = false, fuzzy = false;
    int line = 0;
  };
  Entry entry;
  bool pendingFuzzy = false;  // a "#, fuzzy" seen before the entry's msgid
  bool sawHeader = false;
  // Also holds the ids of fuzzy and untranslated entries, which po.entries lacks, so a duplicate
  // is found even when the first one was left out.
  std::set<std::string, std::less<>> seen;
  Field field = Field::None;
  int lineNo = 0;

  auto fail = [&](int line, const std::string& what) {
    *error = "line " + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  // Finishes the current entry; false (with `error` set) on a broken or duplicate entry.
  auto finish = [&]() -> bool {
    if (!entry.hasId && !entry.hasStr) return true;
    if (!entry.hasStr) {
      *error = "line " + std::to_string(entry.line) + ": msgid without msgstr";
      return false;
    }
    // Decided before the fuzzy flag is looked at, so a header marked fuzzy is still read.
    if (entry.id.empty()) {
      if (sawHeader) {
        *error = "line " + std::to_string(entry.line) + ": a second header entry (empty msgid)";
        return false;
      }
      sawHeader = true;
      ParseHeader(entry.str, po);
    } else if (!seen.insert(entry.id).second) {
      *error = "line " + std::to_string(entry.line) + ": duplicate msgid \"" + entry.id + "\"";
      return false;
    } else if (!entry.str.empty() && !entry.fuzzy) {
      // Untranslated (empty) and fuzzy texts are not used.
      po.entries.emplace(entry.id, entry.str);
    }
    entry = Entry{};
    field = Field::None;
    return true;
  };

  size_t start = 0;
  // With `<=`, an empty text or one ending in a newline yields one last empty line. After the last
  // line start is text.size() + 1, which ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    ++lineNo;
    start = end + 1;
    if (lineNo == 1 && line.starts_with("\xEF\xBB\xBF")) {
      return fail(lineNo, "byte-order mark found; save the file as UTF-8 without BOM");
    }

    if (line.empty()) {
      // A blank line between msgid and msgstr is an error for this reason: the open entry has no
      // msgstr yet.
      if (!finish()) return std::nullopt;
      continue;
    }
    if (line.front() == '#') {
      // A comment after msgstr ends the entry; "#, fuzzy" marks the next one.
      if (entry.hasStr && !finish()) return std::nullopt;
      if (line.starts_with("#,") && line.find("fuzzy") != std::string_view::npos) pendingFuzzy = true;
      continue;
    }
    std::string piece;
    std::string why;
    if (line.front() == '"') {
      // finish() resets field, so a quoted line that follows a blank line has nothing to continue.
      if (field == Field::None) return fail(lineNo, "string continuation without msgid or msgstr");
      if (!ParseQuoted(line, &piece, &why)) return fail(lineNo, why);
      (field == Field::Id ? entry.id : entry.str) += piece;
      continue;
    }
    const size_t space = line.find_first_of(" \t");
    const std::string_view keyword = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
    if (keyword == "msgctxt" || keyword == "msgid_plural" || keyword.starts_with("msgstr[")) {
      return fail(lineNo, std::string(keyword) + " is not supported (terms have no contexts or plural forms)");
    }
    if (keyword == "msgid") {
      // A msgid straight after a complete pair closes that pair, so blank lines between entries
      // are optional.
      if (entry.hasId || entry.hasStr) {
        if (!entry.hasStr) return fail(lineNo, "msgid without msgstr");
        if (!finish()) return std::nullopt;
      }
      if (!ParseQuoted(rest, &piece, &why)) return fail(lineNo, why);
      entry.hasId = true;
      entry.id = std::move(piece);
      entry.line = lineNo;
      // Takes the flag and clears it in one step, so it marks this entry and not the one after.
      entry.fuzzy = std::exchange(pendingFuzzy, false);
      field = Field::Id;
    } else if (keyword == "msgstr") {
      if (!entry.hasId) return fail(lineNo, "msgstr without msgid");
      if (entry.hasStr) return fail(lineNo, "second msgstr for one msgid");
      if (!ParseQuoted(rest, &piece, &why)) return fail(lineNo, why);
      entry.hasStr = true;
      entry.str = std::move(piece);
      field = Field::Str;
    } else {
      return fail(lineNo, "unexpected '" + std::string(keyword) + "'");
    }
  }
  // Closes an entry whose last line has no newline after it, as no blank line has done so in the
  // loop.
  if (!finish()) return std::nullopt;
  if (!sawHeader) {
    *error = "no header entry (msgid \"\" with the Language field)";
    return std::nullopt;
  }
  return po;
}

}  // namespace pp::l10n::detail
