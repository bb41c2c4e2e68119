// R's figures for the statistics studies, as their R scripts write them: a header line,
// then "key...,value" a line, the key everything before the last comma and NA for a figure
// R leaves out.
#pragma once

#include <quillon/Support.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace quillon::bench {

// The key of each line -> its value, NaN for NA.
using TRFigures = std::map<std::string, Extended>;

inline TRFigures ReadRFigures(const std::string& Path) {
  std::ifstream in(Path);
  std::string line;
  std::getline(in, line);
  TRFigures out;
  while (std::getline(in, line)) {
    const std::size_t comma = line.rfind(',');
    const std::string value = line.substr(comma + 1);
    out[line.substr(0, comma)] = value == "NA" ? NAN : std::strtold(value.c_str(), nullptr);
  }
  return out;
}

}  // namespace quillon::bench
