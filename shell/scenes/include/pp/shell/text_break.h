// Line breaking of Chinese and Thai texts, which have no spaces between words: the text is
// given break opportunities between characters (keeping punctuation off the start of a line
// and Thai vowels with their consonant), then broken after about `limit` characters.
//
// Strings are UTF-8; the limits count code points.
#pragma once

#include <string>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/ref.h"

namespace pp {

class TextRenderer;

/// Breaks at spaces: each space is removed while the line is shorter than `limit`
/// characters, otherwise it becomes a line break.
std::u32string BreakLines(std::u32string text, int limit);

/// Chinese: every character may start a line except the punctuation of `avoidAtStartOfLine`.
std::string BreakChinese(const std::string& text, int limit, const std::vector<char32_t>& avoidAtStartOfLine);
/// Thai: every character may start a line except that the leading vowels
/// (`avoidSeparatingNextChar`) stay with the next character, and `avoidSeparatingPrevChar`
/// and the combining marks stay with the previous one.
std::string BreakThai(const std::string& text, int limit, const std::vector<char32_t>& avoidSeparatingNextChar,
                      const std::vector<char32_t>& avoidSeparatingPrevChar);

class QVR_TextBreak final : public Behaviour {
 public:
  Ref<TextRenderer> textToReformat;  // the own text when unset
  int maxPrefCharPerLineChineseTr = 10;
  int maxPrefCharPerLineChineseSi = 10;
  int maxPrefCharPerLineChinese = 10;
  int maxPrefCharPerLineThai = 10;
  bool autoFixThai = true;
  std::vector<char32_t> avoidAtStartOfLine{0xFF0C, 0x002C, 0x3002, 0xFF01, 0xFF1F, 0xFF1A, 0x003B, 0x300D,
                                           0x300F, 0xFF3D, 0xFF5D, 0xFF1E, 0x300B, 0x3009, 0xFF0D, 0x22EF};
  std::vector<char32_t> avoidSeparatingNextChar{0x0E44, 0x0E42, 0x0E40, 0x0E41, 0x0E43};
  std::vector<char32_t> avoidSeparatingPrevChar{0x0E30, 0x0E32, 0x0E4A};

  void OnStart() override;
  void OnEnable() override;
  void OnLateUpdate() override;
  /// Re-reads the text (from its term when it is a localised text) and breaks it for the
  /// current language; other languages are left as they are.
  void FixText();

 private:
  bool started_ = false;
  bool pending_ = false;
};

}  // namespace pp
