// The decimal texts of a two-column fixture file (tests/data), for the unit tests that
// must not depend on the engine's reader: '#' lines and the header are skipped, fields are
// split at the comma and kept exactly as written; and the extended reals nearest to them,
// as the reader makes them.
#pragma once

#include <quillon/Support.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::test_data {

struct TCsvTexts {
  std::string Header;
  std::vector<std::string> X, Y;
};

inline TCsvTexts ReadCsvTexts(const std::string& Path) {
  std::ifstream in(Path);
  if (!in) throw std::runtime_error("cannot open " + Path);
  TCsvTexts texts;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos) throw std::runtime_error(Path + ": no comma in " + line);
    if (texts.Header.empty()) {
      texts.Header = line;
      continue;
    }
    texts.X.push_back(line.substr(0, comma));
    texts.Y.push_back(line.substr(comma + 1));
  }
  return texts;
}

// A file's points, each the extended real nearest to its decimal (strtold).
struct TCsvReals {
  std::vector<Extended> X, Y;
  std::int32_t NumPoints() const { return static_cast<std::int32_t>(X.size()); }
};

// File is a path under tests/data (QUILLON_TEST_DATA): "nist_filip.csv".
inline TCsvReals ReadCsvReals(const std::string& File) {
  const TCsvTexts texts = ReadCsvTexts(std::string(QUILLON_TEST_DATA) + "/" + File);
  TCsvReals reals;
  for (const std::string& x : texts.X) reals.X.push_back(std::strtold(x.c_str(), nullptr));
  for (const std::string& y : texts.Y) reals.Y.push_back(std::strtold(y.c_str(), nullptr));
  return reals;
}

}  // namespace quillon::test_data
