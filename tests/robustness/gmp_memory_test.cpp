// GMP's storage under the exact unit: storage refused and a cancel flag set are raised from
// inside GMP's own calls, and what GMP leaves behind then is released, never freed twice;
// no limit on memory ends the program.
#include <quillon/CurveFitExact.h>
#include <quillon/Messages.h>

#include <gtest/gtest.h>

#include <gmpxx.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "GmpMemory.h"
#include "common/expect_error.h"
#include "common/sanitizers.h"

namespace quillon {
namespace {

using exact_detail::HeldGmpBlocks;
using exact_detail::RecordedGmpBlocks;
using exact_detail::TGmpScope;

using test::kAddressSanitizer;

// mpz_mul frees its result's old storage, and records the new size, before it asks for the
// new storage: when that request throws, the result points to freed storage. Its second
// free, when it is destroyed, is not passed on (AddressSanitizer reports it otherwise).
TEST(GmpMemory, AProductThatThrowsAfterFreeingItsResultFreesNothingTwice) {
  std::atomic<bool> cancel{false};
  {
    const TGmpScope scope(&cancel);
    const mpz_class a = mpz_class(1) << 100000;
    mpz_class w = 3;  // storage of one word, too small for the product
    cancel = true;
    EXPECT_THROW(mpz_mul(w.get_mpz_t(), a.get_mpz_t(), a.get_mpz_t()), ECancelled);
    EXPECT_EQ(HeldGmpBlocks(), 1U);  // w's old storage, whose second free is to come
  }
  EXPECT_EQ(HeldGmpBlocks(), 0U);
  EXPECT_EQ(RecordedGmpBlocks(), 0U);
}

// The bytes the allocator holds for the program, in its arena and in mapped blocks.
std::size_t HeldBytes() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A product of two integers of 2^25 bits takes about half a second here, in steps between
// which GMP asks for its temporary space: a flag set in the middle is seen there, and the
// temporary space of the abandoned product, which GMP itself would free only at its end,
// is released with the scope.
TEST(GmpMemory, ACancelInsideALargeProductReleasesItsTemporarySpace) {
  gmp_randclass random(gmp_randinit_default);
  const mpz_class a = random.get_z_bits(1 << 25), b = random.get_z_bits(1 << 25);
  const std::size_t before = HeldBytes();
  std::atomic<bool> cancel{false};
  bool cancelled = false;
  for (int attempt = 1; attempt <= 10 && !cancelled; ++attempt) {
    cancel = false;
    std::jthread setter([&cancel, attempt] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10 * attempt));
      cancel = true;
    });
    try {
      const TGmpScope scope(&cancel);
      mpz_class product;
      mpz_mul(product.get_mpz_t(), a.get_mpz_t(), b.get_mpz_t());
    } catch (const ECancelled&) {
      cancelled = true;
    }
  }
  ASSERT_TRUE(cancelled) << "every product ended before its flag was set";
  EXPECT_EQ(RecordedGmpBlocks(), 0U);
  EXPECT_EQ(HeldGmpBlocks(), 0U);
  // Megabytes of temporary space were held when the flag was seen; a few kilobytes of the
  // threads' and the exceptions' own may stay with the allocator.
  if (!kAddressSanitizer) {
    EXPECT_LT(HeldBytes(), before + (64 << 10));
  }
}

// Under a limit on the address space that the unit's own bounds do not know of (read before
// it was set), GMP's requests are refused inside GMP: std::bad_alloc from the C calls, and
// EOutOfMemory from the fit, which works again once storage is there.
TEST(GmpMemory, StorageRefusedInsideGmpIsOutOfMemoryNeverAnAbort) {
  if (kAddressSanitizer) GTEST_SKIP() << "a limit on the address space does not hold ASan";
  static_cast<void>(WorkLimitBytes());  // the machine's bound, read before the limit
  const std::vector<std::string> X = {"1." + std::string(3000000, '7'), "3", "5", "6"},
                                 Y = {"2", "4", "7", "1"}, small = {"1", "2", "3", "4"};
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (12 << 20);
    const rlimit address{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &address) != 0) _exit(2);
    int status = 0;
    try {  // 10^(10^8) needs some 40 MB
      const TGmpScope scope;
      mpz_class power;
      mpz_ui_pow_ui(power.get_mpz_t(), 10, 100000000);
      status |= 4;
    } catch (const std::bad_alloc&) {
    }
    try {
      static_cast<void>(ExactPolyFit(X, Y, 4, 2));
      status |= 8;
    } catch (const EOutOfMemory&) {
    }
    try {
      if (ExactPolyFit(small, small, 4, 2).Coefs.at(1).Rational != 1) status |= 16;
    } catch (...) {
      status |= 32;
    }
    if (RecordedGmpBlocks() != 0) status |= 64;
    _exit(status);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(GmpMemory, RefusedStorageIsOutOfMemoryInEveryMessage) {
  EXPECT_EQ(MessageOf(std::make_exception_ptr(std::bad_alloc())), "Out of memory");
  EXPECT_EQ(BoxMessage(MessageOf(std::make_exception_ptr(std::bad_alloc()))), "Out of memory.");
  EXPECT_EQ(MessageOf(std::make_exception_ptr(EOutOfMemory())), "Out of memory");
}

}  // namespace
}  // namespace quillon
