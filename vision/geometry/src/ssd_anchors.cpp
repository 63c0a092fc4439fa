/*
 * Lays a grid of detector anchors over an image, with centres given as fractions of the grid.
 * PersonDetectorOptions supplies a ready configuration, and Generate turns a configuration into
 * one flat list, asking CalculateScale for the scale of each layer. The order of that list is part
 * of the result: stride group, then row, then column, then anchor within the cell. Options it
 * can't use end in std::invalid_argument, and no state is kept between calls.
 */
#include "pp/vision/geometry/ssd_anchors.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace pp::vision::geometry {

std::string SsdAnchor::ToString() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "(%g,%g,%g,%g)", x, y, width, height);
  return buf;
}

SsdAnchorsCalculator::Options SsdAnchorsCalculator::PersonDetectorOptions(int width, int height) {
  Options o;
  o.inputSizeWidth = width;
  o.inputSizeHeight = height;
  o.minScale = 0.1484375f;
  o.maxScale = 0.75f;
  o.anchorOffsetX = 0.5f;
  o.anchorOffsetY = 0.5f;
  o.numLayers = 5;
  o.strides = {8, 16, 32, 32, 32};
  o.aspectRatios = {1.0f};
  o.reduceBoxesInLowestLayer = false;
  o.interpolatedScaleAspectRatio = 1.0f;
  o.fixedAnchorSize = true;
  return o;
}

float SsdAnchorsCalculator::CalculateScale(float minScale, float maxScale, int strideIndex, int numStrides) {
  // One stride would divide by zero below, so it gets the midpoint: 0.2 and 0.6 give 0.4. Of five
  // strides over 0.1484375..0.75, index 1 gets 0.1484375 + 0.6015625 / 4 = 0.298828125.
  if (numStrides <= 1) return (minScale + maxScale) * 0.5f;
  return minScale + (maxScale - minScale) * static_cast<float>(strideIndex) / static_cast<float>(numStrides - 1);
}

std::vector<SsdAnchor> SsdAnchorsCalculator::Generate(const Options& o) {
  const int numStrides = static_cast<int>(o.strides.size());
  const bool givenMaps = !o.featureMapHeight.empty();
  if (givenMaps && (static_cast<int>(o.featureMapHeight.size()) < numStrides ||
                    static_cast<int>(o.featureMapWidth.size()) < numStrides))
    throw std::invalid_argument("SsdAnchorsCalculator: feature map lists are shorter than the stride list");
  if (!givenMaps && (o.inputSizeWidth <= 0 || o.inputSizeHeight <= 0))
    throw std::invalid_argument("SsdAnchorsCalculator: the input size must be positive");

  std::vector<SsdAnchor> anchors;
  int layer = 0;
  while (layer < numStrides) {
    const int stride = o.strides[layer];
    if (stride <= 0) throw std::invalid_argument("SsdAnchorsCalculator: strides must be positive");
    std::vector<std::pair<float, float>> ratioScale;  // (aspect ratio, scale) per anchor of a cell
    int last = layer;
    // Neighbouring layers of equal stride share one grid, so their anchors are pooled per cell.
    // Strides 8, 16, 32, 32, 32 at 224x224 give 28*28*2 + 14*14*2 + 7*7*6 = 2254 anchors.
    for (; last < numStrides && o.strides[last] == stride; ++last) {
      const float scale = CalculateScale(o.minScale, o.maxScale, last, numStrides);
      if (last == 0 && o.reduceBoxesInLowestLayer) {
        ratioScale.emplace_back(1.0f, 0.1f);
        ratioScale.emplace_back(2.0f, scale);
        ratioScale.emplace_back(0.5f, scale);
        continue;
      }
      for (float ratio : o.aspectRatios) ratioScale.emplace_back(ratio, scale);
      if (o.interpolatedScaleAspectRatio > 0.0f) {
        // The last layer has no successor, so it interpolates towards 1.
        const float next = last == numStrides - 1 ? 1.0f : CalculateScale(o.minScale, o.maxScale, last + 1, numStrides);
        ratioScale.emplace_back(o.interpolatedScaleAspectRatio, std::sqrt(scale * next));
      }
    }
    if (ratioScale.empty()) throw std::invalid_argument("SsdAnchorsCalculator: no aspect ratio for a layer");

    int rows, cols;
    if (givenMaps) {
      // A merged group takes its grid size from its first layer's entry.
      rows = o.featureMapHeight[layer];
      cols = o.featureMapWidth[layer];
    } else {
      // Rounds up so that a partial cell at the edge counts: 225 pixels at stride 8 give 29 cells.
      rows = (o.inputSizeHeight + stride - 1) / stride;
      cols = (o.inputSizeWidth + stride - 1) / stride;
    }
    if (rows <= 0 || cols <= 0) throw std::invalid_argument("SsdAnchorsCalculator: empty feature map");

    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < cols; ++x)
        for (const auto& [ratio, scale] : ratioScale) {
          SsdAnchor a;
          a.x = (static_cast<float>(x) + o.anchorOffsetX) / static_cast<float>(cols);
          a.y = (static_cast<float>(y) + o.anchorOffsetY) / static_cast<float>(rows);
          if (o.fixedAnchorSize) {
            a.width = 1.0f;
            a.height = 1.0f;
          } else {
            // Keeps the area at scale squared: ratio 4 and scale 0.2 give 0.4 by 0.1.
            const float root = std::sqrt(ratio);
            a.width = scale * root;
            a.height = scale / root;
          }
          anchors.push_back(a);
        }
    layer = last;
  }
  return anchors;
}

}  // namespace pp::vision::geometry
