#pragma once
// SHA-256 of a byte stream fed in pieces (libcrypto's digest, which uses the
// processor's SHA instructions where there are any: hashing an input file
// as it is swept must not slow the sweep).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const std::uint8_t* data, std::size_t size);
  // The digest as 64 lower-case hexadecimal digits; the hash starts anew.
  std::string hexDigest();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
