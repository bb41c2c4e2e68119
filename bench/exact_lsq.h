// Exact least squares in rational arithmetic (GMP), and the exact values of decimals and
// extended reals, for the accuracy table and the differential tests.
#pragma once

#include <quillon/Support.h>

#include <gmpxx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillon::exact {

inline constexpr double kMaxDigits = 19;
inline constexpr unsigned kBits = 1024;  // precision of the square roots of exact values

// The exact rational value of a decimal text such as "-8.781464495" or "0.402962525080404E-04".
inline mpq_class Decimal(const std::string& text) {
  std::string digits;
  long exponent = 0;
  bool negative = false, fraction = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-') negative = true;
    else if (c == '.') fraction = true;
    else if (c == 'e' || c == 'E') { exponent += std::stol(text.substr(i + 1)); break; }
    else if (c >= '0' && c <= '9') { digits += c; if (fraction) --exponent; }
  }
  mpq_class q(mpz_class(digits.empty() ? "0" : digits, 10));
  mpz_class scale;
  mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(std::labs(exponent)));
  if (exponent >= 0) q *= scale; else q /= scale;
  q.canonicalize();
  return negative ? -q : q;
}

// The exact rational value of an extended real.
inline mpq_class Exact(Extended v) {
  int e = 0;
  const Extended m = std::frexp(v, &e);  // v = m · 2^e, 0.5 <= |m| < 1
  const long long mant = static_cast<long long>(std::ldexp(m, 63));
  mpq_class q(mpz_class(std::to_string(mant), 10));
  const long shift = e - 63;
  if (shift >= 0) q *= mpq_class(mpz_class(1) << static_cast<unsigned long>(shift));
  else q /= mpq_class(mpz_class(1) << static_cast<unsigned long>(-shift));
  q.canonicalize();
  return q;
}

inline mpf_class Root(const mpq_class& q) {
  mpf_class f(q, kBits);
  return sqrt(f);
}

inline double Digits(const mpf_class& computed, const mpf_class& exact) {
  if (exact == 0) return computed == 0 ? kMaxDigits : 0;
  mpf_class rel(abs(computed - exact) / abs(exact), kBits);
  if (rel == 0) return kMaxDigits;
  long exp = 0;
  const double d = mpf_get_d_2exp(&exp, rel.get_mpf_t());
  const double log10rel = std::log10(d) + exp * std::log10(2.0);
  return std::clamp(-log10rel, 0.0, kMaxDigits);
}

inline double Digits(long double computed, const mpf_class& exact) { return Digits(mpf_class(Exact(computed), kBits), exact); }

struct Truth {
  std::vector<mpq_class> coefs;
  mpq_class r2;
  mpf_class corr;  // sqrt(R²), with the sign of the slope for a straight line
};

// The exact least-squares polynomial of the points given as decimals.
inline Truth ExactFit(const std::vector<mpq_class>& x, const std::vector<mpq_class>& y, int terms) {
  const std::size_t n = x.size();
  std::vector<std::vector<mpq_class>> a(terms, std::vector<mpq_class>(terms + 1));
  std::vector<mpq_class> power(n, 1);
  std::vector<mpq_class> sums(2 * terms - 1), moments(terms);
  for (int k = 0; k < 2 * terms - 1; ++k) {
    for (std::size_t p = 0; p < n; ++p) {
      sums[k] += power[p];
      if (k < terms) moments[k] += power[p] * y[p];
      power[p] *= x[p];
    }
  }
  for (int i = 0; i < terms; ++i) {
    for (int j = 0; j < terms; ++j) a[i][j] = sums[i + j];
    a[i][terms] = moments[i];
  }
  for (int c = 0; c < terms; ++c) {  // exact elimination: any non-zero pivot will do
    int r = c;
    while (a[r][c] == 0) ++r;
    std::swap(a[r], a[c]);
    for (int i = 0; i < terms; ++i) {
      if (i == c || a[i][c] == 0) continue;
      const mpq_class f = a[i][c] / a[c][c];
      for (int j = c; j <= terms; ++j) a[i][j] -= f * a[c][j];
    }
  }
  Truth t;
  for (int i = 0; i < terms; ++i) t.coefs.push_back(a[i][terms] / a[i][i]);
  mpq_class sres = 0, sy = 0, syy = 0;
  for (std::size_t p = 0; p < n; ++p) {
    mpq_class fit = 0, pw = 1;
    for (int j = 0; j < terms; ++j, pw *= x[p]) fit += t.coefs[j] * pw;
    sres += (fit - y[p]) * (fit - y[p]);
    sy += y[p];
    syy += y[p] * y[p];
  }
  const mpq_class stot = syy - sy * sy / mpq_class(static_cast<long>(n));
  t.r2 = 1 - sres / stot;
  t.corr = Root(t.r2);
  if (terms == 2 && t.coefs[1] < 0) t.corr = -t.corr;
  return t;
}

}  // namespace quillon::exact
