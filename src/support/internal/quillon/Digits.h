// How many digits of a polynomial's coefficient are right: the one definition that the
// units' estimates, the engine's scores against the exact solution and the warnings share.
//
// A coefficient is judged against the larger of its own size and a millionth of the fit's
// scale at its power. With Reach = max |x| over the points, the fit's scale is the largest
// term at Reach, S = max_k |c_k|·Reach^k, and at power j it is S / Reach^j. So
//   size_j   = max(|c_j|, kNegligibleTerm · S / Reach^j)
//   digits_j = -log10(|error_j| / size_j), within 0 and kExtendedDigits.
// Most coefficients are judged by their relative error, as before; only one whose term is
// below a millionth of the largest (an exact zero such as the constant of y = 2x, or a
// term the data barely need) is judged against that millionth instead, since its relative
// error says nothing about the fit: an error at the rounding level of the fit's scale
// would count as no correct digit at all. The definition does not change when x or y is
// scaled. Internal to the project: the units and the engine include it.
#pragma once

#include <quillon/Support.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

namespace quillon::digits {

// A term below this share of the largest term at max |x| is judged against that share.
inline constexpr Extended kNegligibleTerm = 1e-6L;

// size_j above for Coefs (exact or nearly so) and Reach = max |x|. A Reach of 0 (every x
// is 0) counts as 1. Computed in logarithms, so that no power of Reach overflows; never
// raises.
inline std::vector<Extended> JudgedSizes(std::span<const Extended> Coefs, Extended Reach) {
  const Extended logReach = Reach > 0 && std::isfinite(Reach) ? std::log(Reach) : 0;
  Extended logScale = -INFINITY;  // log S
  for (std::size_t k = 0; k < Coefs.size(); ++k)
    if (Coefs[k] != 0 && std::isfinite(Coefs[k]))
      logScale =
          std::max(logScale, std::log(std::fabs(Coefs[k])) + static_cast<Extended>(k) * logReach);
  std::vector<Extended> sizes(Coefs.size());
  for (std::size_t j = 0; j < Coefs.size(); ++j) {
    const Extended floor =
        kNegligibleTerm * std::exp(logScale - static_cast<Extended>(j) * logReach);
    sizes[j] = std::max(std::fabs(Coefs[j]), std::isfinite(floor) ? floor : 0);
  }
  return sizes;
}

// -log10(Error / Size) within 0 and kExtendedDigits: kExtendedDigits for no error, 0 for
// an error as large as the size (or a size of 0 with an error).
inline Extended DigitsOf(Extended Error, Extended Size) {
  Error = std::fabs(Error);
  if (Error == 0) return kExtendedDigits;
  if (!(Size > 0) || !std::isfinite(Error)) return 0;
  return std::clamp<Extended>(-std::log10(Error / Size), 0, kExtendedDigits);
}

}  // namespace quillon::digits
