// How a fuzz target reports a broken property: the property's name, then an abort, which
// libFuzzer records as a crash with the input that made it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quillon::fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::printf("property violated: %s\n", what);
  std::fflush(stdout);
  std::abort();
}

inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace quillon::fuzz
