// Single-shot-detector anchors: the fixed grid of cells whose centres a detector's box and
// keypoint outputs are relative to. All values are normalised to the model input (x from the
// left, y from the top, 0..1).
#pragma once

#include <string>
#include <vector>

namespace pp::vision::geometry {

struct SsdAnchor {
  float x = 0.0f;  // centre
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  /// "(x,y,width,height)".
  std::string ToString() const;
  bool operator==(const SsdAnchor&) const = default;
};

struct SsdAnchorsCalculator {
  struct Options {
    int inputSizeWidth = 0;   // model input, pixels
    int inputSizeHeight = 0;
    float minScale = 0.0f;
    float maxScale = 0.0f;
    float anchorOffsetX = 0.5f;  // cell fraction of the anchor centre
    float anchorOffsetY = 0.5f;
    int numLayers = 0;  // informative: the stride list decides the layers
    std::vector<int> featureMapWidth;   // empty: ceil(input / stride)
    std::vector<int> featureMapHeight;
    std::vector<int> strides;
    std::vector<float> aspectRatios;
    bool reduceBoxesInLowestLayer = false;
    float interpolatedScaleAspectRatio = 1.0f;
    bool fixedAnchorSize = true;
  };

  /// The person detector's options for an input of width x height (224 x 224 gives 2254 anchors).
  static Options PersonDetectorOptions(int width, int height);

  /// minScale + (maxScale - minScale) * strideIndex / (numStrides - 1); the midpoint of the
  /// two scales for a single stride (where the formula would divide by zero).
  static float CalculateScale(float minScale, float maxScale, int strideIndex, int numStrides);
  /// Anchors in output-row order: stride groups, then rows, columns, anchors of a cell.
  /// Throws std::invalid_argument for options that cannot make a grid (non-positive sizes or
  /// strides, feature map lists shorter than the stride list, no aspect ratio per layer).
  static std::vector<SsdAnchor> Generate(const Options& options);
};

}  // namespace pp::vision::geometry
