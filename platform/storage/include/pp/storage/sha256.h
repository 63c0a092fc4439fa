// SHA-256 of bytes and of files (FIPS 180-4), for checking shipped files such as the models.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace pp::storage {

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const uint8_t> bytes);
  /// The digest; the object must not be updated afterwards.
  std::array<uint8_t, 32> Finish();
  /// Lower-case hex digest of everything given so far (finishes the object).
  std::string FinishHex();

 private:
  void Block(const uint8_t* p);
  std::array<uint32_t, 8> h_;
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
  uint64_t length_ = 0;  // bytes
};

std::string Sha256Hex(std::span<const uint8_t> bytes);
/// Lower-case hex digest of a file, read in pieces; nullopt (`error` set) when it cannot be read.
std::optional<std::string> Sha256OfFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace pp::storage
