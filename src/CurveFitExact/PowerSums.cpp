// The exact fit's running sums: one pass, merging two of them, and their bytes.
#include "PowerSums.h"

#include <quillon/Checked.h>
#include <quillon/ExactSums.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>
#include <utility>

namespace quillon::exact_detail {

using checked::SaturatingAdd;
using checked::SaturatingMul;

void ReserveBits(std::uint64_t Bits) {
  checked::ReserveWork(static_cast<std::int64_t>(std::min<std::uint64_t>(Bits / 8, INT64_MAX)), 1);
}

void ScaleUp(mpz_class& Value, unsigned Base, unsigned long Count, mpz_class& Scratch) {
  if (Count == 0 || Value == 0) return;
  if (Base == 2) {
    mpz_mul_2exp(Value.get_mpz_t(), Value.get_mpz_t(), Count);
  } else {
    mpz_ui_pow_ui(Scratch.get_mpz_t(), Base, Count);
    mpz_mul(Value.get_mpz_t(), Value.get_mpz_t(), Scratch.get_mpz_t());
  }
}

std::uint64_t BitsOfPower(unsigned Base, unsigned long Count) {
  return Base == 2 ? Count : SaturatingAdd(SaturatingMul(Count, 3322) / 1000, 1);
}

TSums::TSums(std::int32_t NumTerms)
    : Terms(NumTerms), S(2 * static_cast<std::size_t>(NumTerms) - 1),
      T(static_cast<std::size_t>(NumTerms)) {}

void TSums::Add(const TScaled& x, const TScaled& y) {
  ++Points;
  ++Count;
  mpz_add_ui(S[0].get_mpz_t(), S[0].get_mpz_t(), 1);
  const mpz_class* X = Align(x, kX);
  const mpz_class* Y = Align(y, kY);
  if (Y != nullptr) {
    mpz_add(T[0].get_mpz_t(), T[0].get_mpz_t(), Y->get_mpz_t());
    mpz_addmul(Q.get_mpz_t(), Y->get_mpz_t(), Y->get_mpz_t());
  }
  if (X == nullptr) return;
  const auto p = static_cast<std::size_t>(Terms);
  const std::size_t top = 2 * p - 2;
  power_ = *X;
  for (std::size_t k = 1; k <= top; ++k) {
    mpz_add(S[k].get_mpz_t(), S[k].get_mpz_t(), power_.get_mpz_t());
    if (k < p && Y != nullptr) mpz_addmul(T[k].get_mpz_t(), power_.get_mpz_t(), Y->get_mpz_t());
    if (k < top) mpz_mul(power_.get_mpz_t(), power_.get_mpz_t(), X->get_mpz_t());
  }
}

// A point of zero weight is counted among the points and nowhere else, scales included.
void TSums::Add(const TScaled& x, const TScaled& y, const TScaled& w) {
  ++Points;
  if (w.Mantissa == 0) return;
  ++Count;
  square_.Mantissa = w.Mantissa * w.Mantissa;
  square_.Exponent = 2 * w.Exponent;
  const mpz_class& V = *Align(square_, kV);
  const mpz_class* X = Align(x, kX);
  const mpz_class* Y = Align(y, kY);
  power_ = V;  // V·X^k
  for (std::size_t k = 0;; ++k) {
    mpz_add(S[k].get_mpz_t(), S[k].get_mpz_t(), power_.get_mpz_t());
    if (k < T.size() && Y != nullptr)
      mpz_addmul(T[k].get_mpz_t(), power_.get_mpz_t(), Y->get_mpz_t());
    if (k == 0 && Y != nullptr) {  // Q += V·Y·Y
      mpz_mul(product_.get_mpz_t(), V.get_mpz_t(), Y->get_mpz_t());
      mpz_addmul(Q.get_mpz_t(), product_.get_mpz_t(), Y->get_mpz_t());
    }
    if (k + 1 == S.size() || X == nullptr) break;
    mpz_mul(power_.get_mpz_t(), power_.get_mpz_t(), X->get_mpz_t());
  }
}

// The integer of value v at its channel's common scale (nullptr for zero), lowering the
// common exponent, and rescaling the sums, when v needs a smaller one.
const mpz_class* TSums::Align(const TScaled& v, TChannelIndex c) {
  if (v.Mantissa == 0) return nullptr;
  TChannel& ch = Channels[c];
  const std::uint64_t before = ch.Bits;
  if (!ch.Set) {
    ch.Set = true;
    ch.Exponent = v.Exponent;
  } else if (v.Exponent < ch.Exponent) {
    const auto d = static_cast<unsigned long>(ch.Exponent - v.Exponent);
    ch.Bits = SaturatingAdd(ch.Bits, BitsOfPower(Base, d));  // every value so far grows by B^d
    ReserveSums();
    Rescale(d, c, TCancel(nullptr));
    ch.Exponent = v.Exponent;
  }
  const mpz_class* aligned = &v.Mantissa;
  if (v.Exponent != ch.Exponent) {
    const auto d = static_cast<unsigned long>(v.Exponent - ch.Exponent);
    ch.Bits = std::max<std::uint64_t>(
        ch.Bits, SaturatingAdd(mpz_sizeinbase(v.Mantissa.get_mpz_t(), 2), BitsOfPower(Base, d)));
    ReserveSums();
    aligned_[c] = v.Mantissa;
    ScaleUp(aligned_[c], Base, d, scratch_);
    aligned = &aligned_[c];
  }
  ch.Bits = std::max<std::uint64_t>(ch.Bits, mpz_sizeinbase(aligned->get_mpz_t(), 2));
  if (ch.Bits != before) ReserveSums();
  return aligned;
}

// A bound on the sums' size once every point is within the channels' bits: V·X^k has
// v + k·x bits, T[k] y more, Q v + 2y, and the count of points adds its own bits (at
// least 32) to each sum. Without weights v is 0.
namespace {

std::uint64_t BoundOf(std::int32_t Terms, const TChannel (&Channels)[3], std::uint64_t Points) {
  const std::uint64_t x = Channels[kX].Bits, y = Channels[kY].Bits, v = Channels[kV].Bits;
  const auto p = static_cast<std::uint64_t>(Terms);
  const std::uint64_t top = 2 * p - 2;
  const std::uint64_t countBits = std::max<std::uint64_t>(32, std::bit_width(Points) + 1);
  // S and the running power: (top + 2) values of v bits and top(top + 1)/2 + top of x.
  std::uint64_t total = SaturatingMul(top + 2, v);
  total = SaturatingAdd(total, SaturatingMul(top * (top + 1) / 2 + top, x));
  // T: p values of v + y bits and p(p - 1)/2 of x; Q and the product V·Y.
  total = SaturatingAdd(total, SaturatingMul(p, SaturatingAdd(v, y)));
  total = SaturatingAdd(total, SaturatingMul(p * (p - 1) / 2, x));
  total = SaturatingAdd(total, SaturatingAdd(SaturatingMul(2, v), SaturatingMul(3, y)));
  return SaturatingAdd(total, SaturatingMul(countBits, top + p + 4));
}

// A channel's bits once its scale drops to Exponent (not above its own).
void LowerBits(TChannel& ch, unsigned Base, long Exponent) {
  if (ch.Set && Exponent < ch.Exponent)
    ch.Bits = SaturatingAdd(ch.Bits,
                            BitsOfPower(Base, static_cast<unsigned long>(ch.Exponent - Exponent)));
}

// A binary channel's bits once written in decimal (ToDecimal).
void DecimalBits(TChannel& ch) {
  if (!ch.Set) return;
  ch.Bits = ch.Exponent < 0
                ? SaturatingAdd(ch.Bits, BitsOfPower(10, static_cast<unsigned long>(-ch.Exponent)))
                : SaturatingAdd(ch.Bits, static_cast<std::uint64_t>(ch.Exponent));
}

}  // namespace

std::uint64_t TSums::BoundBits() const { return BoundOf(Terms, Channels, Points); }

std::uint64_t TSums::MergedBoundBits(const TSums& Other) const {
  if (Points == 0) return Other.BoundBits();
  if (Other.Points == 0) return BoundBits();
  TChannel a[3] = {Channels[0], Channels[1], Channels[2]};
  TChannel b[3] = {Other.Channels[0], Other.Channels[1], Other.Channels[2]};
  if (Base != Other.Base)
    for (TChannel& ch : Base == 2 ? a : b) DecimalBits(ch);
  const unsigned base = std::max(Base, Other.Base);
  for (TChannel& ch : a)
    if (Base != base && ch.Exponent > 0) ch.Exponent = 0;
  for (TChannel& ch : b)
    if (Other.Base != base && ch.Exponent > 0) ch.Exponent = 0;
  // Sums without weights as sums with every weight 1 (MakeWeighted).
  if (Weighted != Other.Weighted) {
    const bool unweightedSet = (Weighted ? Other.Count : Count) > 0;
    (Weighted ? b : a)[kV] = TChannel{unweightedSet, 0, unweightedSet ? 1U : 0U};
  }
  for (const TChannelIndex c : {kX, kY, kV}) {
    if (!b[c].Set) continue;
    if (!a[c].Set) {
      a[c] = b[c];
      continue;
    }
    const long e = std::min(a[c].Exponent, b[c].Exponent);
    LowerBits(a[c], base, e);
    LowerBits(b[c], base, e);
    a[c].Bits = std::max(a[c].Bits, b[c].Bits);
  }
  return BoundOf(Terms, a, SaturatingAdd(Points, Other.Points));
}

void TSums::ReserveSums() const {
  const std::uint64_t total = BoundBits();
  if (total > kMaxSumsBits)
    throw ESumsBound(
        "the power sums would hold more than 2^30 bits (values of too many digits, "
        "or of scales too far apart)");
  ReserveBits(total);
}

void TSums::Multiply(TChannelIndex c, const mpz_class& Factor, const TCancel& Cancel) {
  if (c == kX) {  // S[k] and T[k] carry X^k
    power_ = Factor;
    for (std::size_t k = 1; k < S.size(); ++k) {
      Cancel.Check();
      S[k] *= power_;
      if (k < T.size()) T[k] *= power_;
      if (k + 1 < S.size()) power_ *= Factor;
    }
  } else if (c == kY) {  // T carries Y, Q Y²
    for (mpz_class& t : T) t *= Factor;
    Q *= Factor;
    Q *= Factor;
  } else {  // every sum carries V once
    for (mpz_class& s : S) {
      Cancel.Check();
      s *= Factor;
    }
    for (mpz_class& t : T) t *= Factor;
    Q *= Factor;
  }
}

void TSums::Rescale(unsigned long d, TChannelIndex c, const TCancel& Cancel) {
  if (d == 0) return;
  mpz_class factor;
  if (Base == 2)
    mpz_setbit(factor.get_mpz_t(), d);
  else
    mpz_ui_pow_ui(factor.get_mpz_t(), Base, d);
  Multiply(c, factor, Cancel);
}

void TSums::Lower(TChannelIndex c, long Exponent, const TCancel& Cancel) {
  TChannel& ch = Channels[c];
  if (!ch.Set || Exponent >= ch.Exponent) return;
  const auto d = static_cast<unsigned long>(ch.Exponent - Exponent);
  ch.Bits = SaturatingAdd(ch.Bits, BitsOfPower(Base, d));
  ReserveSums();
  Rescale(d, c, Cancel);
  ch.Exponent = Exponent;
}

// m·2^e is m·5^-e·10^e for e < 0 and the integer m·2^e·10^0 for e >= 0: exact either way.
void TSums::ToDecimal(const TCancel& Cancel) {
  for (const TChannelIndex c : {kX, kY, kV}) {
    TChannel& ch = Channels[c];
    if (!ch.Set) continue;
    mpz_class factor;
    DecimalBits(ch);
    ReserveSums();
    if (ch.Exponent < 0) {
      mpz_ui_pow_ui(factor.get_mpz_t(), 5, static_cast<unsigned long>(-ch.Exponent));
    } else {
      mpz_setbit(factor.get_mpz_t(), static_cast<mp_bitcnt_t>(ch.Exponent));
      ch.Exponent = 0;
    }
    Multiply(c, factor, Cancel);
  }
  Base = 10;
}

// Every weight 1: V = 1·B^0, and S[0] is the count already.
void TSums::MakeWeighted() {
  Weighted = true;
  TChannel& ch = Channels[kV];
  ch.Set = Count > 0;
  ch.Exponent = 0;
  ch.Bits = ch.Set ? 1 : 0;
}

void TSums::Merge(const TSums& Other, const TCancel& Cancel) {
  if (Other.Points == 0) return;
  if (Points == 0) {
    *this = Other;
    return;
  }
  if (Other.Points > UINT64_MAX - Points)
    throw ESumsBound("the merged sums would count more than 18446744073709551615 points");
  // The whole merge's size is bounded before any of it is computed.
  const std::uint64_t bound = MergedBoundBits(Other);
  if (bound > kMaxSumsBits)
    throw ESumsBound(
        "the merged power sums would hold more than 2^30 bits (their scales are "
        "too far apart)");
  ReserveBits(SaturatingMul(bound, 2));  // both sides at the common scale
  // Both sides on copies, so that a refused step leaves this object as it was.
  TSums a(*this), b(Other);
  if (a.Base != b.Base) (a.Base == 2 ? a : b).ToDecimal(Cancel);
  if (a.Weighted != b.Weighted) (a.Weighted ? b : a).MakeWeighted();
  for (const TChannelIndex c : {kX, kY, kV}) {
    TChannel &ca = a.Channels[c], &cb = b.Channels[c];
    if (!cb.Set) continue;
    if (!ca.Set) {
      ca = cb;
      continue;
    }
    const long e = std::min(ca.Exponent, cb.Exponent);
    a.Lower(c, e, Cancel);
    b.Lower(c, e, Cancel);
    ca.Bits = std::max(ca.Bits, cb.Bits);
  }
  a.Points += b.Points;
  a.Count += b.Count;
  a.ReserveSums();
  Cancel.Check();
  for (std::size_t k = 0; k < a.S.size(); ++k) a.S[k] += b.S[k];
  for (std::size_t k = 0; k < a.T.size(); ++k) a.T[k] += b.T[k];
  a.Q += b.Q;
  *this = std::move(a);
}

// The bytes.

namespace {

constexpr char kTag[8] = {'Q', 'U', 'I', 'L', 'S', 'U', 'M', 'S'};
constexpr std::uint32_t kVersion = 1;
// A bound on the exponents read, far beyond any that sums within kMaxSumsBits can have (a
// decimal's exponent below -20000 needs as many digits again), so that no arithmetic on
// them can overflow; CheckSums holds each to what its channel's values allow.
constexpr std::int64_t kMaxReadExponent = std::int64_t{1} << 40;

// CRC-32 (IEEE 802.3, reflected, polynomial 0xEDB88320), as zlib's crc32.
// The flag is read every megabyte (some milliseconds).
std::uint32_t Crc32(std::span<const std::uint8_t> Bytes, const TCancel& Cancel) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < Bytes.size(); ++i) {
    if (i % (1 << 20) == 0) Cancel.Check();
    crc = table[(crc ^ Bytes[i]) & 0xFFu] ^ (crc >> 8);
  }
  return crc ^ 0xFFFFFFFFu;
}

class TWriter {
 public:
  void Bytes(const void* Data, std::size_t Size) {
    const auto* p = static_cast<const std::uint8_t*>(Data);
    out_.insert(out_.end(), p, p + Size);
  }
  void Unsigned(std::uint64_t Value, int Size) {
    for (int i = 0; i < Size; ++i) out_.push_back(static_cast<std::uint8_t>(Value >> (8 * i)));
  }
  void Integer(const mpz_class& Value) {
    const std::size_t size = Value == 0 ? 0 : (mpz_sizeinbase(Value.get_mpz_t(), 2) + 7) / 8;
    Unsigned(sgn(Value) < 0 ? 1 : 0, 1);
    Unsigned(size, 4);
    const std::size_t at = out_.size();
    out_.resize(at + size);
    if (size != 0)  // least significant byte first, magnitude only
      mpz_export(out_.data() + at, nullptr, -1, 1, -1, 0, Value.get_mpz_t());
  }
  std::vector<std::uint8_t>& Out() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

[[noreturn]] void Refuse(const std::string& Why) {
  throw EMathError("TExactSums::FromBytes: " + Why);
}

class TReader {
 public:
  explicit TReader(std::span<const std::uint8_t> Bytes) : in_(Bytes) {}
  std::uint64_t Unsigned(int Size) {
    Need(static_cast<std::size_t>(Size));
    std::uint64_t v = 0;
    for (int i = 0; i < Size; ++i) v |= static_cast<std::uint64_t>(in_[at_ + i]) << (8 * i);
    at_ += static_cast<std::size_t>(Size);
    return v;
  }
  void Integer(mpz_class& Value) {
    const std::uint64_t sign = Unsigned(1);
    const std::uint64_t size = Unsigned(4);
    if (sign > 1) Refuse("a sum has a bad sign byte (corrupt)");
    Need(size);
    if (size == 0) {
      if (sign != 0) Refuse("a zero sum is marked negative (corrupt)");
      Value = 0;
      return;
    }
    if (in_[at_ + size - 1] == 0) Refuse("a sum has a leading zero byte (corrupt)");
    mpz_import(Value.get_mpz_t(), size, -1, 1, -1, 0, in_.data() + at_);
    if (sign == 1) mpz_neg(Value.get_mpz_t(), Value.get_mpz_t());
    at_ += size;
  }
  std::size_t At() const { return at_; }

 private:
  void Need(std::uint64_t Size) const {
    if (Size > in_.size() - at_) Refuse("the bytes end inside a field (truncated)");
  }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

// A bound on the bits of every integer of a channel, from the sums of even powers: each is
// at least the largest of its terms, V·X^2k >= X^2k, V·Y² >= Y² and S[0] >= V (every V of
// a point counted is at least 1). The x values are read only with two terms or more.
std::uint64_t BitsFromSums(const TSums& s, TChannelIndex c) {
  const auto bits = [](const mpz_class& v) {
    return static_cast<std::uint64_t>(mpz_sizeinbase(v.get_mpz_t(), 2));
  };
  if (!s.Channels[c].Set) return 0;
  if (c == kV) return bits(s.S[0]);
  if (c == kY) return bits(s.Q) / 2 + 1;
  return s.S.size() > 2 ? bits(s.S[2]) / 2 + 1 : 1;
}

[[noreturn]] void Inconsistent(const std::string& Why) { Refuse(Why + " (corrupt)"); }

const char* const kChannelName[] = {"x", "y", "the weights"};

// The range of a channel's common exponent: the smallest exponent of its values. A binary
// value is m·2^e with e from -16445 (the smallest subnormal) to 16383, a weight's square
// twice that; a decimal's text has no digit of weight above 10^20000 and is at least
// 10^-20000 in size, so its exponent is at least -20000 less its digits, of which an
// integer of b bits has at most b·log10(2) + 1; decimal sums made from binary ones keep
// exponents from -16445 to 0.
void CheckExponent(const TSums& s, TChannelIndex c) {
  const TChannel& ch = s.Channels[c];
  if (!ch.Set) return;
  const long twice = c == kV ? 2 : 1;
  long low = 0, high = 0;
  if (s.Base == 2) {
    low = -16445 * twice;
    high = 16383 * twice;
  } else {
    if (c == kX && s.S.size() <= 2) return;  // x is read only with two terms or more
    const auto digits = static_cast<long>(
        std::min<std::uint64_t>(ch.Bits * 30103 / 100000 + 2, std::uint64_t{1} << 40));
    low = -kMaxDecimalExponent * twice - digits;
    high = kMaxDecimalExponent * twice;
  }
  if (ch.Exponent < low || ch.Exponent > high)
    Inconsistent(std::string("the scale of ") + kChannelName[c] + ", " +
                 (s.Base == 2 ? "2^" : "10^") + std::to_string(ch.Exponent) +
                 ", is beyond any its values can have");
}

// Every check that sums made from points pass, cheap ones first, before anything is
// computed from them: counts against sums, scales against sizes, signs, Cauchy-Schwarz on
// each pair of neighbouring rows of the moment matrix, and the rank that few points give.
void CheckSums(TSums& s, const TCancel& Cancel) {
  for (std::size_t k = 0; k < s.S.size(); k += 2)
    if (sgn(s.S[k]) < 0) Inconsistent("a sum of even powers is negative");
  if (sgn(s.Q) < 0) Inconsistent("the sum of squares is negative");
  if (!s.Weighted && s.S[0] != mpz_class(static_cast<unsigned long>(s.Count)))
    Inconsistent("the sum of weights is not the count of points");
  if (s.Weighted && s.S[0] < mpz_class(static_cast<unsigned long>(s.Count)))
    Inconsistent("the sum of weights is below the count of weighted points");
  if (s.Count == 0) {
    bool zero = s.Q == 0;
    for (const mpz_class& v : s.S) zero = zero && v == 0;
    for (const mpz_class& v : s.T) zero = zero && v == 0;
    if (!zero) Inconsistent("sums of no points are not zero");
    return;
  }
  for (const TChannelIndex c : {kX, kY, kV}) {
    s.Channels[c].Bits = BitsFromSums(s, c);
    CheckExponent(s, c);
  }
  // Sums within the bound as read can still describe points whose sums at a common scale
  // would pass it.
  if (s.BoundBits() > kMaxSumsBits)
    Inconsistent("the sums' scales and sizes are beyond any the fit makes");
  // The moment matrix of the points [S[i + j] T[i]; T[j] Q] is positive semidefinite: so
  // is each of its 2×2 principal minors.
  mpz_class left, right;
  const auto below = [&](const mpz_class& a, const mpz_class& b, const mpz_class& c) {
    Cancel.Check();
    left = a * b;
    right = c * c;
    return left < right;
  };
  const std::size_t p = s.T.size();
  for (std::size_t i = 0; i + 1 < p; ++i)
    if (below(s.S[2 * i], s.S[2 * i + 2], s.S[2 * i + 1]))
      Inconsistent("the sums of powers of x are not those of any points");
  for (std::size_t k = 0; k < p; ++k)
    if (below(s.S[2 * k], s.Q, s.T[k])) Inconsistent("the sums with y are not those of any points");
  // m points of non-zero weight make a moment matrix of rank m at most.
  if (s.Count < p && LeadingMinor(s, static_cast<std::size_t>(s.Count) + 1, Cancel) != 0)
    Inconsistent("the sums are not those of " + std::to_string(s.Count) +
                 " points of non-zero weight");
}

}  // namespace

std::vector<std::uint8_t> SumsToBytes(const TSums& Sums, const TCancel& Cancel) {
  TWriter w;
  w.Bytes(kTag, sizeof kTag);
  w.Unsigned(kVersion, 4);
  w.Unsigned(0, 8);  // the length, written last
  w.Unsigned(static_cast<std::uint32_t>(Sums.Terms), 4);
  w.Unsigned(Sums.Base, 1);
  w.Unsigned(Sums.Weighted ? 1 : 0, 1);
  unsigned set = 0;
  for (std::size_t c = 0; c < 3; ++c)
    if (Sums.Channels[c].Set) set |= 1u << c;
  w.Unsigned(set, 1);
  w.Unsigned(0, 1);
  w.Unsigned(Sums.Points, 8);
  w.Unsigned(Sums.Count, 8);
  for (const TChannel& ch : Sums.Channels) w.Unsigned(static_cast<std::uint64_t>(ch.Exponent), 8);
  for (const mpz_class& v : Sums.S) {
    Cancel.Check();
    w.Integer(v);
  }
  for (const mpz_class& v : Sums.T) w.Integer(v);
  w.Integer(Sums.Q);
  std::vector<std::uint8_t>& out = w.Out();
  const std::uint64_t length = out.size() + 4;
  for (int i = 0; i < 8; ++i)
    out[12 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
  const std::uint32_t crc = Crc32(out, Cancel);
  w.Unsigned(crc, 4);
  return std::move(out);
}

TSums SumsFromBytes(std::span<const std::uint8_t> Bytes, const TCancel& Cancel) {
  constexpr std::size_t kHeader = 8 + 4 + 8;
  if (Bytes.size() < kHeader || std::memcmp(Bytes.data(), kTag, sizeof kTag) != 0)
    Refuse("not serialised exact sums");
  TReader r(Bytes.subspan(sizeof kTag));
  const std::uint64_t version = r.Unsigned(4);
  if (version != kVersion)
    Refuse("format version " + std::to_string(version) + " is not supported (this one reads 1)");
  const std::uint64_t length = r.Unsigned(8);
  if (length != Bytes.size())
    Refuse("the bytes are " + std::to_string(Bytes.size()) + " long, not the " +
           std::to_string(length) + " they state (truncated or padded)");
  const std::span<const std::uint8_t> body = Bytes.first(Bytes.size() - 4);
  TReader tail(Bytes.last(4));
  if (Crc32(body, Cancel) != tail.Unsigned(4)) Refuse("the checksum does not match (corrupt)");

  TReader h(body.subspan(kHeader));
  const std::uint64_t terms = h.Unsigned(4);
  if (terms < 1 || terms > static_cast<std::uint64_t>(kMaxExactSumsTerms))
    Refuse("the number of terms, " + std::to_string(terms) + ", is not from 1 to " +
           std::to_string(kMaxExactSumsTerms) + " (corrupt)");
  // No sums the unit makes are larger than kMaxSumsBits; these are read into integers
  // as large as they are.
  if (SaturatingMul(body.size(), 8) > kMaxSumsBits)
    Refuse("the sums are larger than any the fit makes (corrupt)");
  ReserveBits(SaturatingMul(body.size(), 8));
  TSums s(static_cast<std::int32_t>(terms));
  const std::uint64_t base = h.Unsigned(1), weighted = h.Unsigned(1), set = h.Unsigned(1);
  if (base != 0 && base != 2 && base != 10) Refuse("the base is neither 2 nor 10 (corrupt)");
  if (weighted > 1 || set > 7 || h.Unsigned(1) != 0) Refuse("a flag is out of range (corrupt)");
  if (weighted == 0 && (set & 4) != 0) Refuse("sums without weights have a weight scale (corrupt)");
  s.Base = static_cast<unsigned>(base);
  s.Weighted = weighted == 1;
  s.Points = h.Unsigned(8);
  s.Count = h.Unsigned(8);
  if (s.Count > s.Points) Refuse("more weighted points than points (corrupt)");
  if (!s.Weighted && s.Count != s.Points) Refuse("the counts disagree (corrupt)");
  if ((base == 0) != (s.Points == 0)) Refuse("the base and the count of points disagree (corrupt)");
  for (std::size_t c = 0; c < 3; ++c) {
    TChannel& ch = s.Channels[c];
    ch.Set = (set >> c & 1) != 0;
    const auto exponent = static_cast<std::int64_t>(h.Unsigned(8));
    if (exponent < -kMaxReadExponent || exponent > kMaxReadExponent)
      Refuse("an exponent is out of range (corrupt)");
    ch.Exponent = static_cast<long>(exponent);
    if (!ch.Set && ch.Exponent != 0) Refuse("an unused scale is not 0 (corrupt)");
    if (ch.Set && s.Count == 0) Refuse("sums of no weighted points have a scale (corrupt)");
  }
  for (mpz_class& v : s.S) h.Integer(v);
  for (mpz_class& v : s.T) h.Integer(v);
  h.Integer(s.Q);
  if (kHeader + h.At() != body.size()) Refuse("the bytes go on after the sums (corrupt)");
  CheckSums(s, Cancel);
  return s;
}

}  // namespace quillon::exact_detail
