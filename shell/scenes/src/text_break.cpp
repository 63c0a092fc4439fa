/*
 * Inserts line breaks into Chinese and Thai texts, which are written without spaces between words.
 * The text is decoded to code points, a space is put wherever a break is allowed, and BreakLines
 * turns some of these spaces into newlines and deletes the rest. QVR_TextBreak applies this to a
 * text renderer at start and after each language change.
 */
#include "pp/shell/text_break.h"

#include <algorithm>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/renderer.h"
#include "scene_kit.h"

namespace pp {

namespace {

std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + static_cast<size_t>(n) > s.size()) {  // not UTF-8: kept as U+FFFD
      // Skips a single byte, so decoding picks up again at the next valid character.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the payload bits of the first byte. For C3 A9, n is 2 and the mask 0x1F, leaving 3;
    // the loop then gives (3 << 6) | 0x29 = 0xE9.
    char32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

std::string Encode(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool In(const std::vector<char32_t>& list, char32_t c) { return std::find(list.begin(), list.end(), c) != list.end(); }

std::u32string WithoutLineBreaks(std::u32string t) {
  std::erase_if(t, [](char32_t c) { return c == U'\n' || c == U'\r'; });
  return t;
}

/// Thai marks drawn above or below the consonant before them (vowels and tone marks): a line
/// that started with one would show it on a dotted circle.
bool IsThaiCombining(char32_t c) { return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E); }

}  // namespace

// Breaks at the first space where the line has reached the limit, so lines can run longer than it.
// With limit 3, "ab cd ef" loses its first space (2 < 3), breaks at the second (4) and becomes
// "abcd\nef".
std::u32string BreakLines(std::u32string t, int limit) {
  int count = 0;
  size_t previous = 0;
  for (size_t s = t.find(U' '); s != std::u32string::npos; s = t.find(U' ', s)) {
    count += static_cast<int>(s - previous);
    previous = s;
    if (count < limit) {
      t.erase(s, 1);
    } else {
      t[s] = U'\n';
      // The next distance is measured from the newline and includes it; starting at -1 cancels
      // that out.
      count = -1;
    }
  }
  return t;
}

std::string BreakChinese(const std::string& text, int limit, const std::vector<char32_t>& avoidAtStartOfLine) {
  std::u32string t = WithoutLineBreaks(Decode(text));
  // Goes backwards so that insertions don't shift positions still to be visited. Starting at size
  // - 2 allows no break before the last character, which thus never stands alone on a line.
  for (size_t i = t.size() >= 2 ? t.size() - 2 : 0; i >= 1 && i < t.size(); --i) {
    if (t[i] != U' ' && !In(avoidAtStartOfLine, t[i])) t.insert(i, 1, U' ');
  }
  return Encode(BreakLines(std::move(t), limit));
}

std::string BreakThai(const std::string& text, int limit, const std::vector<char32_t>& avoidSeparatingNextChar,
                      const std::vector<char32_t>& avoidSeparatingPrevChar) {
  std::u32string t = WithoutLineBreaks(Decode(text));
  for (size_t i = t.size(); i-- > 1;) {
    if (t[i] != U' ' && !In(avoidSeparatingNextChar, t[i - 1])) t.insert(i, 1, U' ');
  }
  // Second pass: removes spaces before characters that must stay with the one in front of them.
  std::u32string kept;
  for (size_t i = 0; i < t.size(); ++i) {
    const bool spaceBeforeJoined =
        t[i] == U' ' && i + 1 < t.size() && (In(avoidSeparatingPrevChar, t[i + 1]) || IsThaiCombining(t[i + 1]));
    if (!spaceBeforeJoined) kept.push_back(t[i]);
  }
  return Encode(BreakLines(std::move(kept), limit));
}

void QVR_TextBreak::OnStart() {
  if (!In(avoidSeparatingPrevChar, 0x0E4A)) avoidSeparatingPrevChar.push_back(0x0E4A);
  if (!textToReformat) textToReformat.Reset(GetComponent<TextRenderer>());
  started_ = true;
  FixText();
}

void QVR_TextBreak::OnEnable() {
  // A change before OnStart needs no marking, since OnStart formats the text itself.
  if (auto* l10n = world().GetSystem<l10n::Localization>())
    WhileEnabled(l10n->onRelocalize.Subscribe([this] { pending_ = started_; }));
}

void QVR_TextBreak::OnLateUpdate() {
  // After every listener of the language change (the text's own term refresh among them).
  if (!pending_) return;
  pending_ = false;
  FixText();
}

void QVR_TextBreak::FixText() {
  TextRenderer* text = textToReformat.get();
  auto* l10n = world().GetSystem<l10n::Localization>();
  if (!text || !l10n) return;
  // A localised text is read again from its term first, so a text is never broken twice.
  if (auto* localized = text->object().GetComponent<kit::LocalizedText>()) localized->Refresh();
  // Checked only after the refresh, so switching to a language without special breaking also gets
  // rid of the old newlines.
  const std::string code = l10n->currentCode();
  if (code == "zh-CN" || code == "zh-TW") {
    maxPrefCharPerLineChinese = code == "zh-CN" ? maxPrefCharPerLineChineseSi : maxPrefCharPerLineChineseTr;
    text->text = BreakChinese(text->text, maxPrefCharPerLineChinese, avoidAtStartOfLine);
  } else if (code == "th" && autoFixThai) {
    text->text = BreakThai(text->text, maxPrefCharPerLineThai, avoidSeparatingNextChar, avoidSeparatingPrevChar);
  }
}

}  // namespace pp
