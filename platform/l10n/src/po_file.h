// Reader for the subset of gettext .po files the term tables use: a header entry, then
// msgid / msgstr pairs with "#" comments and "#, fuzzy" flags. Contexts and plural forms are
// rejected because no term uses them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace pp::l10n::detail {

struct PoFile {
  /// Header fields ("Language", "X-Language-Name", ...), from the entry with an empty msgid.
  std::map<std::string, std::string, std::less<>> header;
  /// msgid -> msgstr for entries with a text; untranslated (empty) and fuzzy entries are left
  /// out, as msgfmt does.
  std::map<std::string, std::string, std::less<>> entries;
};

/// Parses `text`. On failure returns nullopt and sets `error` to "line N: what".
std::optional<PoFile> ParsePo(std::string_view text, std::string* error);

/// True when `text` is well-formed UTF-8.
bool IsValidUtf8(std::string_view text);

}  // namespace pp::l10n::detail
