// The sums' bytes as fields, to forge blobs that pass the tag, length and checksum and say
// what the test wants: read from real sums, changed, and written back with their checksum.
#pragma once

#include <gmpxx.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace quillon::forged {

using Bytes = std::vector<std::uint8_t>;

// Holds the blob's fields in the order they follow offset 20.
struct TFields {
  std::uint32_t Terms = 0;
  std::uint8_t Base = 0, Weighted = 0, Channels = 0;
  std::uint64_t Points = 0, Count = 0;
  std::int64_t Exponents[3] = {0, 0, 0};  // x, y, the weights
  // S holds 2*Terms-1 integers, T holds Terms integers, and Q is one integer.
  std::vector<mpz_class> S, T;
  mpz_class Q;
};

// CRC-32 (IEEE 802.3, reflected) bit by bit.
inline std::uint32_t Crc32(const Bytes& b, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= b[i];
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

inline TFields Read(const Bytes& b) {
  // Reading starts at offset 20, past the tag, version and length; the tag and checksum are not
  // checked.
  std::size_t at = 20;
  // Reads size bytes low byte first as an unsigned value, and throws if they run past the end.
  const auto u = [&](int size) {
    if (at + static_cast<std::size_t>(size) > b.size()) throw std::runtime_error("short blob");
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i) v |= static_cast<std::uint64_t>(b[at++]) << (8 * i);
    return v;
  };
  // Each integer is a sign byte, a 4-byte byte count, then the magnitude low byte first; a count
  // of 0 means zero.
  const auto integer = [&] {
    const std::uint64_t sign = u(1), size = u(4);
    mpz_class v;
    if (size != 0) mpz_import(v.get_mpz_t(), size, -1, 1, -1, 0, b.data() + at);
    at += size;
    return sign != 0 ? mpz_class(-v) : v;
  };
  TFields f;
  f.Terms = static_cast<std::uint32_t>(u(4));
  f.Base = static_cast<std::uint8_t>(u(1));
  f.Weighted = static_cast<std::uint8_t>(u(1));
  f.Channels = static_cast<std::uint8_t>(u(1));
  // Skips the reserved byte.
  u(1);
  f.Points = u(8);
  f.Count = u(8);
  // Exponents are stored as 64-bit two's complement, so the cast back restores negative values.
  for (std::int64_t& e : f.Exponents) e = static_cast<std::int64_t>(u(8));
  // k+1 < 2*Terms yields 2*Terms-1 integers, and none when Terms is 0.
  for (std::uint32_t k = 0; k + 1 < 2 * f.Terms; ++k) f.S.push_back(integer());
  for (std::uint32_t k = 0; k < f.Terms; ++k) f.T.push_back(integer());
  f.Q = integer();
  return f;
}

// The fields as a blob, with its length and checksum right.
inline Bytes Write(const TFields& f) {
  Bytes b = {'Q', 'U', 'I', 'L', 'S', 'U', 'M', 'S'};
  const auto u = [&](std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const auto integer = [&](const mpz_class& v) {
    // The byte count is the bit length rounded up to whole bytes, so zero is written with no
    // bytes.
    const std::size_t size = v == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
    u(sgn(v) < 0 ? 1 : 0, 1);
    u(size, 4);
    const std::size_t at = b.size();
    b.resize(at + size);
    if (size != 0) mpz_export(b.data() + at, nullptr, -1, 1, -1, 0, v.get_mpz_t());
  };
  // Version 1, then an 8-byte length that stays 0 until it is patched at offset 12 below.
  u(1, 4);
  u(0, 8);
  u(f.Terms, 4);
  u(f.Base, 1);
  u(f.Weighted, 1);
  u(f.Channels, 1);
  u(0, 1);
  u(f.Points, 8);
  u(f.Count, 8);
  for (const std::int64_t e : f.Exponents) u(static_cast<std::uint64_t>(e), 8);
  for (const mpz_class& v : f.S) integer(v);
  for (const mpz_class& v : f.T) integer(v);
  integer(f.Q);
  // The length counts the four checksum bytes that have not been appended yet.
  const std::uint64_t length = b.size() + 4;
  for (int i = 0; i < 8; ++i)
    b[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  // The checksum covers everything before it, the patched length included.
  u(Crc32(b, b.size()), 4);
  return b;
}

}  // namespace quillon::forged
