// Region-of-interest geometry shared by the landmark crops (pose, face): the matrix that maps a
// rotated, shifted and scaled rectangle onto the whole model input, and intersection over union.
// Rectangles are normalised to the image (x, y = top-left corner, 0..1).
#pragma once

#include "pp/math/mat4.h"
#include "pp/math/rect.h"
#include "pp/math/vec.h"

namespace pp::vision::geometry {

struct RectTransformationCalculator {
  struct Options {
    Rect rect;                    // region of interest, normalised
    float rotationDegree = 0.0f;  // about the view (z) axis
    Vec2 shift{0.0f, 0.0f};       // fractions of the scaled size
    Vec2 scale{1.0f, 1.0f};       // multipliers of the rectangle's size
    float cameraRotationDegree = 0.0f;
    bool mirrorHorizontal = false;
    bool mirrorVertiacal = false;  // (sic) the name other code reads
    bool IsCameraModified() const { return cameraRotationDegree != 0.0f || mirrorHorizontal || mirrorVertiacal; }
  };

  /// Translation by (+0.5, +0.5, 0) and by (-0.5, -0.5, 0): rotate and scale about the centre.
  static const Mat4 POP_MATRIX;
  static const Mat4 PUSH_MATRIX;

  /// The vertex transform of the crop resize: drawing the frame through it puts the region into
  /// the full model input, y flipped to match bottom-up texture rows.
  static Mat4 CalcMatrix(const Options& options);
};

struct RectExtension {
  /// Overlap area / union area in 0..1; 0 when either rectangle has no area. Negative widths
  /// or heights are read as extents in the other direction.
  static float IntersectionOverUnion(const Rect& a, const Rect& b);
};

}  // namespace pp::vision::geometry
