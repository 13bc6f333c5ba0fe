#include <gtest/gtest.h>

#include <cfloat>
#include <csignal>
#include <cstdlib>

#include "extended.h"
#include "fp_env.h"

namespace {

// Keeps the compiler from folding the arithmetic away.
Extended opaque(Extended v)
{
    volatile Extended kept = v;
    return kept;
}

class FpEnvDeathTest : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FpEnvDeathTest, OverflowEndsTheProcessWithSigfpe)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            Extended big = widen(DBL_MAX);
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
            opaque(opaque(widen(0.0)) / opaque(widen(0.0)));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(
        {
            set_fp_environment();
            opaque(opaque(widen(1.0)) / opaque(widen(0.0)));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FpEnvDeathTest, UnderflowAndInexactStayQuietAtFullPrecision)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            const Extended tiny = opaque(widen(DBL_MIN));
            opaque(tiny * tiny * tiny * tiny * tiny * tiny * tiny * tiny * tiny * tiny);
            // 1 + 2^-63 is exact only with the full 64-bit significand.
            const Extended sum = opaque(widen(1.0)) + extended_scaled(1, -63);
            std::exit(sum != widen(1.0) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
