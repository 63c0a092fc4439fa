// A three-dimensional tensor array [row, column, channel], row-major, the layout every image
// model of the vision pipeline takes: row 0 is the TOP row of the image, channel 0 red,
// 1 green, 2 blue. Allocated once by its owner and overwritten by each conversion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pp::vision {

template <class T>
class Tensor3 {
 public:
  Tensor3() = default;
  Tensor3(int height, int width, int channels)
      : height_(height), width_(width), channels_(channels),
        data_(static_cast<size_t>(height) * static_cast<size_t>(width) * static_cast<size_t>(channels)) {}

  int height() const { return height_; }
  int width() const { return width_; }
  int channels() const { return channels_; }
  size_t size() const { return data_.size(); }

  T& at(int row, int col, int ch) { return data_[Index(row, col, ch)]; }
  T at(int row, int col, int ch) const { return data_[Index(row, col, ch)]; }
  T* data() { return data_.data(); }
  const T* data() const { return data_.data(); }
  std::span<T> span() { return data_; }
  std::span<const T> span() const { return data_; }

  bool operator==(const Tensor3&) const = default;

 private:
  size_t Index(int row, int col, int ch) const {
    return (static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(col)) *
               static_cast<size_t>(channels_) +
           static_cast<size_t>(ch);
  }
  int height_ = 0;
  int width_ = 0;
  int channels_ = 0;
  std::vector<T> data_;
};

}  // namespace pp::vision
