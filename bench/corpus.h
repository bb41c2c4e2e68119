// The problems of the accuracy tables and the trust study: NIST's polynomial problems
// (tests/data/nist_*.csv) and pairs of columns of R's data sets (tests/data/r, written by
// R's write.csv), each with a number of terms. Every value is read as the double nearest
// to its decimal, so that a peer in double precision and the fits in extended precision
// get the same binary values, and the exact reference is that of those values.
#pragma once

#include <quillon/Support.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::bench {

struct TProblem {
  std::string Name;                // "women: height -> weight"
  std::string File, XName, YName;  // "women", "height", "weight" for a file's columns
  std::vector<Extended> X, Y;
  std::int32_t Terms = 0;
  std::int32_t Points() const { return static_cast<std::int32_t>(X.size()); }
};

// The columns of a CSV file: a header of names (quoted or not), then numbers; lines
// starting with '#' are comments.
struct TTable {
  std::vector<std::string> Names;
  std::vector<std::vector<double>> Columns;

  const std::vector<double>& Column(const std::string& name) const {
    const auto at = std::find(Names.begin(), Names.end(), name);
    if (at == Names.end()) throw std::runtime_error("no column " + name);
    return Columns[static_cast<std::size_t>(at - Names.begin())];
  }
};

inline TTable ReadTable(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  TTable t;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, ',')) {
      if (cell.size() >= 2 && cell.front() == '"') cell = cell.substr(1, cell.size() - 2);
      cells.push_back(cell);
    }
    if (t.Names.empty()) {
      t.Names = cells;
      t.Columns.resize(cells.size());
      continue;
    }
    for (std::size_t c = 0; c < cells.size() && c < t.Columns.size(); ++c)
      t.Columns[c].push_back(std::strtod(cells[c].c_str(), nullptr));  // a label reads as 0
  }
  return t;
}

inline std::int32_t DistinctCount(const std::vector<Extended>& v) {
  std::vector<Extended> s(v);
  std::sort(s.begin(), s.end());
  return static_cast<std::int32_t>(std::unique(s.begin(), s.end()) - s.begin());
}

// y against x from one file, with each number of terms from 2 to maxTerms that the
// distinct x values allow.
inline void AddPair(std::vector<TProblem>& out, const std::string& dir, const std::string& file,
                    const std::string& x, const std::string& y, std::int32_t minTerms,
                    std::int32_t maxTerms) {
  const TTable t = ReadTable(dir + "/" + file + ".csv");
  TProblem p;
  p.Name = file + ": " + x + " -> " + y;
  p.File = file;
  p.XName = x;
  p.YName = y;
  for (const double v : t.Column(x)) p.X.push_back(v);
  for (const double v : t.Column(y)) p.Y.push_back(v);
  const std::int32_t top = std::min(maxTerms, DistinctCount(p.X));
  for (std::int32_t terms = minTerms; terms <= top; ++terms) {
    p.Terms = terms;
    out.push_back(p);
  }
}

// NIST's problems with their own numbers of terms.
inline std::vector<TProblem> NistProblems(const std::string& dataDir) {
  std::vector<TProblem> out;
  AddPair(out, dataDir, "nist_filip", "x", "y", 11, 11);
  AddPair(out, dataDir, "nist_pontius", "load", "deflection", 3, 3);
  for (const char* w :
       {"nist_wampler1", "nist_wampler2", "nist_wampler3", "nist_wampler4", "nist_wampler5"})
    AddPair(out, dataDir, w, "x", "y", 6, 6);
  return out;
}

// Pairs of columns of R's data sets where a polynomial is a plausible model, with 2 to 8
// terms. Nile and LakeHuron are against the calendar year.
inline std::vector<TProblem> RealProblems(const std::string& dataDir) {
  const std::string dir = dataDir + "/r";
  const char* const pairs[][3] = {
      {"women", "height", "weight"},
      {"cars", "speed", "dist"},
      {"pressure", "temperature", "pressure"},
      {"trees", "Girth", "Volume"},
      {"trees", "Height", "Volume"},
      {"faithful", "eruptions", "waiting"},
      {"faithful", "waiting", "eruptions"},
      {"Nile", "year", "flow"},
      {"LakeHuron", "year", "level"},
      {"longley", "Year", "Employed"},
      {"longley", "GNP", "Employed"},
      {"BOD", "Time", "demand"},
      {"Puromycin", "conc", "rate"},
      {"airquality", "Temp", "Ozone"},
      {"airquality", "Wind", "Ozone"},
      {"mtcars", "hp", "mpg"},
      {"mtcars", "wt", "mpg"},
      {"mtcars", "disp", "mpg"},
      {"anscombe", "x1", "y1"},
      {"anscombe", "x2", "y2"},
      {"anscombe", "x3", "y3"},
  };
  std::vector<TProblem> out;
  for (const auto& p : pairs) AddPair(out, dir, p[0], p[1], p[2], 2, 8);
  return out;
}

// The problems of a list in CSV (file,x,y,min_terms,max_terms,...): the columns x and y of
// tests/data/r/FILE.csv with each number of terms from min_terms to max_terms that the
// distinct x values allow. bench/statistics/problems.csv lists calendar-time series,
// geophysical, biological and physical measurements of R's data sets.
inline std::vector<TProblem> ListedProblems(const std::string& dataDir, const std::string& list) {
  std::ifstream in(list);
  if (!in) throw std::runtime_error("cannot read " + list);
  std::string line;
  std::getline(in, line);  // the header
  std::vector<TProblem> out;
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, ',')) c.push_back(cell);
    if (c.size() < 5) continue;
    AddPair(out, dataDir + "/r", c[0], c[1], c[2], std::stoi(c[3]), std::stoi(c[4]));
  }
  return out;
}

// The studies' command line: --list prints every fit, --random N adds N seeded random
// problems, --seed S seeds them. Empty, after a usage line on standard error, for anything
// else.
struct TStudyOptions {
  bool List = false;
  int RandomCount = 0;
  std::uint64_t Seed = 20261215;
};

inline std::optional<TStudyOptions> StudyOptions(int argc, char** argv, const char* program,
                                                 int RandomCount) {
  TStudyOptions o;
  o.RandomCount = RandomCount;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list")
      o.List = true;
    else if (arg == "--random" && i + 1 < argc)
      o.RandomCount = std::atoi(argv[++i]);
    else if (arg == "--seed" && i + 1 < argc)
      o.Seed = std::strtoull(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: %s [--list] [--random N] [--seed S]\n", program);
      return std::nullopt;
    }
  }
  return o;
}

// Seeded random problems of many shapes, offsets and scales: x = offset + scale·u for u of
// one of several shapes in [-1, 1], y a polynomial of u with random coefficients and noise,
// all rounded to doubles.
inline std::vector<TProblem> RandomProblems(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  const auto pick = [&](auto const& options) {
    return options[std::uniform_int_distribution<std::size_t>(0, std::size(options) - 1)(rng)];
  };
  const double offsets[] = {0, 0, 1, -3, 10, 1e3, 1950, 1e5, 3e6};
  const double scales[] = {1e-6, 1e-3, 0.5, 1, 1, 10, 1e3, 1e6};
  const double noises[] = {0, 1e-15, 1e-9, 1e-5, 1e-2, 1, 100};
  const char* const shapes[] = {"grid",      "uniform",  "clusters",
                                "geometric", "integers", "one-sided"};
  std::vector<TProblem> out;
  for (int k = 0; k < count; ++k) {
    TProblem p;
    const auto n = static_cast<std::int32_t>(std::round(
        std::exp(std::uniform_real_distribution<double>(std::log(5.0), std::log(300.0))(rng))));
    const std::string shape = pick(shapes);
    const double offset = pick(offsets), scale = pick(scales), noise = pick(noises);
    std::vector<double> u(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i) {
      const double f = n > 1 ? static_cast<double>(i) / (n - 1) : 0;
      double v = 0;
      if (shape == "grid")
        v = -1 + 2 * f;
      else if (shape == "uniform")
        v = unit(rng);
      else if (shape == "clusters")
        v = (i % 3 - 1) * 0.8 + 0.01 * unit(rng);
      else if (shape == "geometric")
        v = -1 + 2 * (std::pow(1e4, f) - 1) / (1e4 - 1);
      else if (shape == "integers")
        v = std::round(20 * f) / 10 - 1;
      else
        v = 0.5 + 0.5 * f * f;  // one-sided, bunched towards its lower end
      u[static_cast<std::size_t>(i)] = v;
    }
    const std::int32_t degree = std::uniform_int_distribution<std::int32_t>(0, 9)(rng);
    std::vector<double> c(static_cast<std::size_t>(degree + 1));
    for (double& v : c)
      v = unit(rng) * std::pow(10.0, std::uniform_real_distribution<double>(-3, 3)(rng));
    const double mean = pick(std::array<double, 3>{0, 0, 1e6});
    for (std::int32_t i = 0; i < n; ++i) {
      const double x = offset + scale * u[static_cast<std::size_t>(i)];
      double y = 0;
      for (std::size_t j = c.size(); j-- > 0;) y = y * u[static_cast<std::size_t>(i)] + c[j];
      y += mean + noise * unit(rng) * (std::fabs(c[0]) + 1);
      p.X.push_back(x);
      p.Y.push_back(y);
    }
    const std::int32_t distinct = DistinctCount(p.X);
    const std::int32_t top = std::min<std::int32_t>(11, distinct);
    if (top < 2) continue;
    p.Terms = std::uniform_int_distribution<std::int32_t>(2, top)(rng);
    char name[160];
    std::snprintf(name, sizeof name,
                  "random %d: %s, n %d, offset %g, scale %g, noise %g, degree %d", k, shape.c_str(),
                  n, offset, scale, noise, degree);
    p.Name = name;
    out.push_back(p);
  }
  return out;
}

}  // namespace quillon::bench
