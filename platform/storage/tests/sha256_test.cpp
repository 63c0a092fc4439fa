/*
 * Checks SHA-256 digests of bytes in memory, of input fed in pieces and of a file against known
 * hex strings. The three ways of hashing are checked separately, so a failure points at the one
 * that broke. The file case creates its own input in the temporary directory and removes it again.
 */
#include "pp/storage/sha256.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace pp::storage {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

TEST(Sha256Test, KnownDigestsAtBlockEdges) {
  // FIPS 180-4 examples, and lengths around the 55/56/64-byte padding edges (digests from sha256sum).
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
  };
  for (const auto& c : cases) EXPECT_EQ(Sha256Hex(Bytes(c.input)), c.digest) << c.input.size() << " bytes";
  // Pieces of any size give the digest of the whole.
  const std::string million(1'000'000, 'a');
  Sha256 h;
  // 997 is not a multiple of the 64-byte block, so pieces cross block edges at shifting offsets.
  // The last piece is short: 1,000,000 - 1003 * 997 = 9 bytes.
  for (size_t i = 0; i < million.size(); i += 997) h.Update(Bytes(million.substr(i, 997)));
  EXPECT_EQ(h.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, FileDigestAndMissingFile) {
  const auto path = std::filesystem::temp_directory_path() / ("pp-sha-" + std::to_string(::getpid()));
  // The unnamed stream closes, and so flushes, at the end of this statement, before the file is
  // read.
  std::ofstream(path) << "abc";
  EXPECT_EQ(Sha256OfFile(path), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  std::filesystem::remove(path);
  std::string error;
  EXPECT_FALSE(Sha256OfFile(path, &error));
  EXPECT_NE(error.find(path.string()), std::string::npos);
}

}  // namespace
}  // namespace pp::storage
