/*
 * Collects a multi-page PDF in memory. Callers draw on the current page's painter, call NextPage
 * between pages and take the bytes once with Finish.
 */
#include "pp/render/pdf_document.h"

#include <cairo-pdf.h>
#include <cairo.h>

namespace pp {

namespace {
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}
}  // namespace

PdfDocument::PdfDocument(float widthPoints, float heightPoints) : width_(widthPoints), height_(heightPoints) {
  // Cairo keeps the address of `bytes_` and writes to it until the surface is finished, so the
  // vector must stay where it is until then.
  cairo_surface_t* s = cairo_pdf_surface_create_for_stream(Append, &bytes_, width_, height_);
  cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Pebble Pals");
  surface_ = s;
  painter_ = std::make_unique<Painter>(surface_, static_cast<int>(width_), static_cast<int>(height_));
}

PdfDocument::~PdfDocument() {
  // The painter goes first, since it flushes into the surface.
  painter_.reset();
  if (surface_) cairo_surface_destroy(static_cast<cairo_surface_t*>(surface_));
}

// Valid only until Finish, which releases the painter.
Painter& PdfDocument::page() { return *painter_; }

void PdfDocument::NextPage() {
  if (finished_) return;
  painter_.reset();  // flushes the page's drawing
  cairo_surface_show_page(static_cast<cairo_surface_t*>(surface_));
  // A new painter starts with default state, so no map, clip or opacity carries over.
  painter_ = std::make_unique<Painter>(surface_, static_cast<int>(width_), static_cast<int>(height_));
  ++pages_;
}

std::optional<std::vector<uint8_t>> PdfDocument::Finish(std::string* error) {
  if (finished_) {
    if (error) *error = "the document was already finished";
    return std::nullopt;
  }
  finished_ = true;
  painter_.reset();
  auto* s = static_cast<cairo_surface_t*>(surface_);
  // Finishing writes the rest of the file, so the status and the bytes are final only after it.
  cairo_surface_finish(s);
  const cairo_status_t status = cairo_surface_status(s);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("PDF: ") + cairo_status_to_string(status);
    return std::nullopt;
  }
  return std::move(bytes_);
}

}  // namespace pp
