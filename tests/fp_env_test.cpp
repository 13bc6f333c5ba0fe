#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <csignal>
#include <cstdlib>

#include "extended.h"
#include "fp_env.h"

// The environment that the program sets is the x87 and SSE units'.
#if TWINFLUX_LONG_DOUBLE_IS_X87

namespace {

// Keeps the compiler from folding the arithmetic away.
long double opaque(long double v)
{
    volatile long double kept = v;
    return kept;
}

// Death tests fork without exec: they run under a user-mode emulator too.
class FpEnvDeathTest : public testing::Test {};

TEST_F(FpEnvDeathTest, OverflowEndsTheProcessWithSigfpe)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            long double big = static_cast<long double>(DBL_MAX);
            for (int i = 0; i < 5; ++i) {  // 2^1024 squared five times passes 2^16384
                big = opaque(big * big);
            }
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FpEnvDeathTest, InvalidOperationAndZeroDivideTrapToo)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            opaque(opaque(0.0L) / opaque(0.0L));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(
        {
            set_fp_environment();
            opaque(opaque(1.0L) / opaque(0.0L));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FpEnvDeathTest, UnderflowAndInexactStayQuietAtFullPrecision)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            // A third of the smallest normal value is denormal and inexact:
            // it raises both conditions, and neither may trap.
            std::feclearexcept(FE_ALL_EXCEPT);
            opaque(opaque(LDBL_MIN) / opaque(3.0L));
            const bool raised = std::fetestexcept(FE_UNDERFLOW) != 0 && std::fetestexcept(FE_INEXACT) != 0;
            // 1 + 2^-63 is exact only with the full 64-bit significand.
            const long double sum = opaque(1.0L) + opaque(0x1p-63L);
            std::exit(raised && sum != 1.0L ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

#endif
