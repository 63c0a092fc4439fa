// A multi-page PDF drawn with the same Painter as the screen (vector shapes, text as text).
// Page sizes are in PDF points (1/72 inch); a fresh page's painter maps one unit to one point
// with the origin at the top-left, y down.
//
//   PdfDocument doc(595.0f, 842.0f);              // A4 portrait
//   Paint(doc.page());  doc.NextPage();  Paint(doc.page());
//   auto bytes = doc.Finish();                     // the file's bytes, or nullopt
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pp/render/painter.h"

namespace pp {

class PdfDocument {
 public:
  PdfDocument(float widthPoints, float heightPoints);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  /// The painter of the current page (valid until NextPage or Finish).
  Painter& page();
  /// Ends the current page and starts a new one of the same size.
  void NextPage();
  /// Ends the document; its bytes, or nullopt with the reason in `error`. Nothing can be
  /// drawn afterwards.
  std::optional<std::vector<uint8_t>> Finish(std::string* error = nullptr);
  int pageCount() const { return pages_; }

 private:
  void* surface_ = nullptr;  // cairo_surface_t*
  std::unique_ptr<Painter> painter_;
  std::vector<uint8_t> bytes_;
  float width_, height_;
  int pages_ = 1;
  bool finished_ = false;
};

}  // namespace pp
