// A German locale (decimal comma, point for thousands) for tests of the decimal mark. The
// test command generates de_DE.UTF-8; without it one is compiled into a temporary folder
// from the locale sources (Debian's `locales`), found through LOCPATH.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace quillon::test_support {

inline constexpr const char* kGermanLocale = "de_DE.UTF-8";

// Makes de_DE.UTF-8 loadable in this process and in the processes it starts (LOCPATH is
// set when the locale had to be compiled); false when it cannot be had.
inline bool ProvideGermanLocale() {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const bool installed = std::setlocale(LC_NUMERIC, kGermanLocale) != nullptr;
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (installed) return true;
  const auto dir = std::filesystem::temp_directory_path() / "quillon-test-locales";
  std::filesystem::create_directories(dir);
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (dir / kGermanLocale).string() + "' >/dev/null 2>&1";
  if (!std::filesystem::exists(dir / kGermanLocale) && std::system(command.c_str()) != 0)
    return false;
  setenv("LOCPATH", dir.c_str(), 1);
  const bool compiled = std::setlocale(LC_NUMERIC, kGermanLocale) != nullptr;
  std::setlocale(LC_NUMERIC, saved.c_str());
  return compiled;
}

// Puts the numeric locale back as it was, however the test ends.
class TNumericLocale {
 public:
  TNumericLocale() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
  ~TNumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  TNumericLocale(const TNumericLocale&) = delete;
  TNumericLocale& operator=(const TNumericLocale&) = delete;

 private:
  std::string saved_;
};

}  // namespace quillon::test_support
