// Reads the tests' small data files of points, keeping each value's text as written.
#pragma once

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillon::testing {

struct TPointTexts {
  std::vector<std::string> X, Y;
};

// A file of lines: any starting with '#' is a comment; the first other line must equal
// Header; every line after it is "x,y". Anything else throws std::runtime_error naming the
// file and the line.
inline TPointTexts ReadPointFile(const std::string& Path, const std::string& Header) {
  std::ifstream in(Path);
  if (!in) throw std::runtime_error(Path + ": cannot be opened");
  TPointTexts points;
  std::string line;
  bool headerSeen = false;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = Path + ":" + std::to_string(number);
    if (!line.empty() && line.front() == '#') continue;
    if (!headerSeen) {
      if (line != Header) throw std::runtime_error(where + ": expected the header " + Header);
      headerSeen = true;
      continue;
    }
    const std::size_t comma = line.find(',');
    if (comma == std::string::npos || line.find(',', comma + 1) != std::string::npos)
      throw std::runtime_error(where + ": expected x,y");
    points.X.push_back(line.substr(0, comma));
    points.Y.push_back(line.substr(comma + 1));
  }
  if (!headerSeen) throw std::runtime_error(Path + ": no header " + Header);
  return points;
}

}  // namespace quillon::testing
