// The licence panel (every third-party component and model file the game links or carries,
// with its licence text) and the terms-of-use panel. Both are paged cards in world space.
//
// The licence list is written at build time from assets/licences/licences.json and the texts
// in assets/licences/texts/ (cmake/scripts/licences.cmake checks that every licence named has
// its text); the panel shows exactly that list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pp/core/behaviour.h"
#include "pp/core/event.h"
#include "pp/render/renderer.h"
#include "pp/core/ref.h"

namespace pp {

class World;
class Object;

struct LicenceEntry {
  std::string_view name;
  std::string_view use;       // what the game uses it for
  std::string_view licence;   // SPDX expression
  std::string_view copyright;
  std::string_view source;
  bool model = false;
};
struct LicenceText {
  std::string_view id;  // SPDX identifier
  std::string_view text;
};

/// The build's list, in the order of licences.json (components, then models).
const std::vector<LicenceEntry>& LicenceEntries();
/// One text per SPDX identifier used by the list.
const std::vector<LicenceText>& LicenceTexts();
/// The identifiers in an SPDX expression ("LGPL-2.1-only OR MPL-1.1" -> both; WITH exceptions too).
std::vector<std::string> LicenceIds(std::string_view expression);

/// Lines of `text` wrapped at `width` characters (code points), paragraphs kept.
std::vector<std::string> WrapLines(std::string_view text, int width);

/// Pages of text lines shown through a fixed set of line texts, with previous / next buttons
/// (hidden at the ends) and a page counter.
class TextPager final : public Behaviour {
 public:
  struct Page {
    std::string title;
    std::vector<std::string> lines;
  };
  std::vector<Page> pages;
  Ref<TextRenderer> title;
  std::vector<Ref<TextRenderer>> lines;
  Ref<TextRenderer> counter;
  Ref<Object> previousButton;
  Ref<Object> nextButton;
  Event<int, int> onPageShown;  // page, page count

  int current() const { return current_; }
  void ShowPage(int index);
  void NextPage() { ShowPage(current_ + 1); }
  void PreviousPage() { ShowPage(current_ - 1); }
  void OnEnable() override { ShowPage(0); }

 private:
  int current_ = 0;
};

/// The licence panel's pages: the list of components and models, then each licence's text.
std::vector<TextPager::Page> LicencePages(int linesPerPage, int width);

/// Opens the licences canvas.
class LicencesUIManager final : public Behaviour {
 public:
  Ref<Object> licencesCanvas;
  void OpenLicencesPanel();
};

/// The accept button of the terms becomes tappable once the last page was reached (the
/// paged form of "scrolled to the end").
class TermsOfServicePanel final : public Behaviour {
 public:
  Ref<Object> acceptButton;
  bool acceptEnabled() const { return enabled_; }
  void PageShown(int page, int pageCount);
  void OnEnable() override;

 private:
  bool enabled_ = false;
};

/// Builds the licence panel (inactive) under `parent`: a list of components and models, and
/// for each licence its text, page by page. Tappable: "LicencesNextButton",
/// "LicencesPreviousButton", "LicencesCloseButton".
Object& MakeLicencesPanel(World& w, Object* parent);
/// Builds the terms panel (inactive). With `withAccept` it has an accept button
/// ("TermsAcceptButton") that calls UIManagerMenuScene::TermsOfServiceAccepted.
Object& MakeTermsPanel(World& w, Object* parent, bool withAccept);

}  // namespace pp
