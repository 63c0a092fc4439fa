/*
 * Builds the paged cards for the third-party licences and the terms of use. Text is wrapped to a
 * width in characters, cut into pages of a fixed number of lines and handed to a TextPager, which
 * writes the current page into text rows created once by PagedCard. For the terms, the pager's
 * onPageShown event drives TermsOfServicePanel, which unlocks the accept button when the last page
 * has been shown. Both panels are built inactive and appear when something activates their root.
 */
#include "pp/shell/licences_panel.h"

#include <algorithm>

#include "pp/core/object.h"
#include "pp/core/world.h"
#include "pp/l10n/localization.h"
#include "pp/render/sprite.h"
#include "pp/shell/controllers.h"
#include "pp/shell/tap_target.h"
#include "scene_kit.h"

namespace pp {

namespace {
#include "licence_data.inc"

/// Code points of a UTF-8 string.
size_t Length(std::string_view s) {
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
  // once: the two bytes C3 A9 give 1.
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
}  // namespace

const std::vector<LicenceEntry>& LicenceEntries() { return kLicenceEntries; }
const std::vector<LicenceText>& LicenceTexts() { return kLicenceTexts; }

// Splits a licence expression at spaces and brackets, drops the operators and keeps each id once,
// in order of first appearance: "(MIT OR Apache-2.0) AND MIT" gives MIT, Apache-2.0. The name
// after WITH becomes an id of its own. Operators are matched in capitals only.
std::vector<std::string> LicenceIds(std::string_view expression) {
  std::vector<std::string> ids;
  std::string word;
  auto flush = [&] {
    if (!word.empty() && word != "OR" && word != "AND" && word != "WITH" &&
        std::find(ids.begin(), ids.end(), word) == ids.end())
      ids.push_back(word);
    word.clear();
  };
  for (char c : expression) {
    if (c == ' ' || c == '(' || c == ')') flush();
    else word.push_back(c);
  }
  // The last word has no separator after it, so it is still waiting here.
  flush();
  return ids;
}

// Fills lines greedily and keeps the text's own line breaks. Width 5 turns "aa bb cc" into "aa bb"
// (2 + 1 + 2 fits exactly) and "cc". Blank lines inside the text stay, those at the end are
// removed, so empty text gives no lines. A word longer than the width is not split and gets a line
// to itself.
std::vector<std::string> WrapLines(std::string_view text, int width) {
  std::vector<std::string> out;
  size_t start = 0;
  // `<=` lets a start at the very end through: text that is empty or ends in a line break gives
  // one last empty paragraph, which is trimmed afterwards.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view para = text.substr(start, end - start);
    if (para.empty()) out.emplace_back();
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      if (j == std::string_view::npos) j = para.size();
      const std::string_view wordPart = para.substr(i, j - i);
      if (!line.empty() && Length(line) + 1 + Length(wordPart) > static_cast<size_t>(width)) {
        out.push_back(line);
        line.clear();
      }
      // Two adjacent spaces give an empty word, and this keeps them. An indent of two or more
      // survives: for "  a" the second empty word adds one space and the separator before "a" the
      // other. A single leading space is dropped.
      if (!line.empty() || (i > 0 && wordPart.empty())) line.push_back(' ');
      line.append(wordPart);
      i = j + 1;
    }
    if (!line.empty()) out.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

std::vector<TextPager::Page> LicencePages(int linesPerPage, int width) {
  std::vector<TextPager::Page> pages;
  auto add = [&](const std::string& title, const std::vector<std::string>& lines) {
    // Steps page by page: 31 lines at 15 per page start pages at 0, 15 and 30, the last with one
    // line. `i == 0` gives an empty text a page with just its title. linesPerPage must be
    // positive, or the loop would not advance.
    for (size_t i = 0; i < lines.size() || i == 0; i += static_cast<size_t>(linesPerPage)) {
      TextPager::Page p{title, {}};
      for (size_t k = i; k < std::min(lines.size(), i + static_cast<size_t>(linesPerPage)); ++k) p.lines.push_back(lines[k]);
      pages.push_back(std::move(p));
      if (lines.empty()) break;
    }
  };
  std::vector<std::string> list;
  for (const LicenceEntry& e : kLicenceEntries) {
    for (const std::string& l : WrapLines(std::string(e.name) + " (" + std::string(e.licence) + "): " + std::string(e.use) +
                                              "; " + std::string(e.copyright) + "; " + std::string(e.source),
                                          width))
      list.push_back(l);
  }
  add("Third-party components", list);
  // Each licence text begins on a fresh page under its own id.
  for (const LicenceText& t : kLicenceTexts) add(std::string(t.id), WrapLines(t.text, width));
  return pages;
}

void TextPager::ShowPage(int index) {
  const int n = static_cast<int>(pages.size());
  if (n == 0) return;
  // Clamping makes stepping past either end show the end page again.
  current_ = std::clamp(index, 0, n - 1);
  const Page& p = pages[static_cast<size_t>(current_)];
  if (auto* t = title.get()) t->text = p.title;
  // Goes over the rows, not the page's lines, so rows beyond a short page are blanked instead of
  // keeping the previous page's text.
  for (size_t i = 0; i < lines.size(); ++i)
    if (auto* t = lines[i].get()) t->text = i < p.lines.size() ? p.lines[i] : std::string();
  if (auto* c = counter.get()) c->text = std::to_string(current_ + 1) + " / " + std::to_string(n);
  if (Object* b = previousButton.get()) b->SetActive(current_ > 0);
  if (Object* b = nextButton.get()) b->SetActive(current_ < n - 1);
  // Comes last, so listeners find the texts and buttons already updated. The index counts from 0,
  // the visible counter from 1.
  onPageShown.Trigger(current_, n);
}

void LicencesUIManager::OpenLicencesPanel() {
  if (Object* o = licencesCanvas.get()) o->SetActive(true);
}

// Applies the lock each time the panel opens; once PageShown has unlocked it, a reopened panel
// stays unlocked.
void TermsOfServicePanel::OnEnable() {
  if (Object* b = acceptButton.get())
    if (auto* t = b->GetComponent<TapTarget>()) t->interactable = enabled_;
}

void TermsOfServicePanel::PageShown(int page, int pageCount) {
  // The last of 3 pages has index 2. A single-page text meets the condition as soon as it is
  // shown.
  if (enabled_ || page < pageCount - 1) return;
  enabled_ = true;  // once: going back does not lock it again
  if (Object* b = acceptButton.get()) {
    if (auto* t = b->GetComponent<TapTarget>()) t->interactable = true;
    // Finds the button's picture by name, so the button and its "Background" object must keep
    // matching names or the grey sprite stays.
    if (Object* bg = world().FindIncludingInactive(b->name() + "Background"))
      if (auto* r = bg->GetComponent<SpriteRenderer>()) r->sprite = Assets::GetSprite("ui/button_green.svg");
  }
}

namespace {

using namespace kit;

constexpr int kLinesPerPage = 15;

/// The paged card both panels share: title, lines, counter, previous / next / close.
TextPager& PagedCard(World& w, Object& root, const std::string& prefix, int order) {
  auto& blocker = root.AddComponent<TapTarget>();  // nothing behind the card is tapped
  // Larger than the card and of a lower order than the buttons (order + 2), so these win the touch
  // while everything of lower order behind is shielded. A pressedScale of 1 keeps the whole card
  // from shrinking when it is touched.
  blocker.size = {40.0f, 40.0f};
  blocker.order = order;
  blocker.pressedScale = 1.0f;
  MakeSprite(w, prefix + "Card", "shell/panel.svg", {0, -0.1f}, {16.6f, 9.6f}, order, &root);
  auto& pager = root.AddComponent<TextPager>();
  auto& title = MakeLiteralText(w, prefix + "Title", "", {0, 3.85f}, 0.55f, kInk, order + 1, &root);
  title.maxWidth = 12.0f;
  pager.title.Reset(&title);
  // A fixed set of rows, reused for each page. The last sits at 3.0 - 0.42 * 14 = -2.88, above the
  // counter at -4.05; more rows or wider spacing must keep that gap.
  for (int i = 0; i < kLinesPerPage; ++i) {
    auto& line = MakeLiteralText(w, prefix + "Line" + std::to_string(i), "", {-7.3f, 3.0f - 0.42f * static_cast<float>(i)}, 0.3f,
                                 kInk, order + 1, &root);
    line.style.bold = false;
    line.style.align = TextAlign::Left;
    // The pivot on the left edge makes x = -7.3 the start of the line; 14.6 wide, it ends at +7.3.
    line.pivot = {0.0f, 0.5f};
    line.maxWidth = 14.6f;
    pager.lines.emplace_back(&line);
  }
  pager.counter.Reset(&MakeLiteralText(w, prefix + "Counter", "", {0, -4.05f}, 0.34f, kInk, order + 1, &root));
  Ref<TextPager> ref(&pager);
  const ButtonLook arrow{"ui/button_round_blue.svg", {1.0f, 1.0f}, "icons/back.svg", {}, 0.4f, kInk, 0.55f};
  pager.previousButton.Reset(&MakeButton(w, prefix + "PreviousButton", arrow, {-2.0f, -4.05f},
                                         [ref] { if (auto* p = ref.get()) p->PreviousPage(); }, order + 2, &root));
  ButtonLook next = arrow;
  next.icon = "icons/play.svg";
  pager.nextButton.Reset(&MakeButton(w, prefix + "NextButton", next, {2.0f, -4.05f},
                                     [ref] { if (auto* p = ref.get()) p->NextPage(); }, order + 2, &root));
  Ref<Object> rootRef(&root);
  MakeButton(w, prefix + "CloseButton", ButtonLook{"ui/button_round_pink.svg", {1.1f, 1.1f}, "icons/close.svg", {}, 0.5f, kInk},
             {7.6f, 4.15f}, [rootRef] { if (Object* o = rootRef.get()) o->SetActive(false); }, order + 2, &root);
  return pager;
}

}  // namespace

Object& MakeLicencesPanel(World& w, Object* parent) {
  auto& root = w.CreateObject("LicencesPanel", parent);
  auto& pager = PagedCard(w, root, "Licences", 70);
  // Pages must hold no more lines than PagedCard made rows, since ShowPage drops the surplus; both
  // use kLinesPerPage.
  pager.pages = LicencePages(kLinesPerPage, 92);
  root.SetActive(false);
  return root;
}

Object& MakeTermsPanel(World& w, Object* parent, bool withAccept) {
  auto& root = w.CreateObject("TermsPanel", parent);
  auto& pager = PagedCard(w, root, "Terms", 70);
  auto* l10n = w.GetSystem<l10n::Localization>();
  auto tr = [l10n](const char* term) { return l10n ? l10n->Translate(term) : std::string(term); };
  // Chinese and Thai have no spaces to wrap at: shorter lines counted in characters.
  const std::string code = l10n ? l10n->currentCode() : "en";
  const int width = (code == "zh-CN" || code == "zh-TW") ? 38 : 80;
  std::vector<std::string> lines = WrapLines(tr("Terms Of Use Text"), width);
  // Cuts pages as LicencePages does. An empty text still gives one page, so there is a last page
  // that can unlock the accept button.
  for (size_t i = 0; i < lines.size() || i == 0; i += kLinesPerPage) {
    TextPager::Page p{tr("Terms of use"), {}};
    for (size_t k = i; k < std::min(lines.size(), i + kLinesPerPage); ++k) p.lines.push_back(lines[k]);
    pager.pages.push_back(std::move(p));
    if (lines.empty()) break;
  }
  if (l10n && l10n->isRightToLeft())
    for (auto& line : pager.lines) {
      // Mirrors the rows for right-to-left languages: the pivot moves to the right edge and x to
      // +7.3, while y stays, so the text covers the same area.
      line->style.align = TextAlign::Right;
      line->pivot = {1.0f, 0.5f};
      line->transform().SetLocalPosition({7.3f, line->transform().localPosition().y, 0});
    }
  if (withAccept) {
    auto& terms = root.AddComponent<TermsOfServicePanel>();
    auto& accept = MakeButton(w, "TermsAcceptButton",
                              ButtonLook{"ui/button_grey.svg", {3.6f, 1.1f}, "icons/check.svg", "Accept", 0.42f, kWhite},
                              {5.4f, -4.05f}, [&w] {
                                // The menu is looked up at the tap, inactive objects included, so
                                // it need not exist yet when the panel is built.
                                if (auto* menu = w.FindAnyObject<UIManagerMenuScene>(true)) menu->TermsOfServiceAccepted();
                              },
                              72, &root);
    terms.acceptButton.Reset(&accept);
    Ref<TermsOfServicePanel> ref(&terms);
    // Subscribed before the panel can be opened, so the event of the first page is not missed; for
    // a one-page text that event is what unlocks the button.
    terms.WhileAlive(pager.onPageShown.Subscribe([ref](int page, int count) {
      if (auto* t = ref.get()) t->PageShown(page, count);
    }));
  }
  root.SetActive(false);
  return root;
}

}  // namespace pp
