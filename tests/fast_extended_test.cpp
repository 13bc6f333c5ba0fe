// FastExtended against SoftExtended: the same bits wherever it does not fail,
// no failure in the common case but an exact cancellation or operands too far
// apart, and a failure that every later operation keeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "case_count.h"
#include "extended_bits.h"
#include "fast_extended.h"

namespace {

FastExtended fast(bool negative, int exponent, std::uint64_t significand)
{
    return {significand, exponent, negative ? 1u : 0u};
}

SoftExtended soft(FastExtended a)
{
    return {a.significand, static_cast<std::uint16_t>(a.negative << 15 | static_cast<unsigned>(a.exponent))};
}

using ::hex;

std::string hex(FastExtended a)
{
    return a.failed() ? "failed" : hex(soft(a));
}

// Operands of the common case: exponents within 3,200 of the bias, as in a
// step; significands random, or of few bits (exact ties), or all ones (a
// rounding that carries out of the top).
class Draw : public RawDraw {
public:
    std::uint64_t significand()
    {
        switch (below(8)) {
        case 0: return ONES;
        case 1: return TOP | (bits() & 0xFFF);
        case 2: return TOP | bits() << below(64);
        default: return TOP | bits();
        }
    }

    FastExtended value(int lo = -3200, int hi = 3200)
    {
        const bool negative = coin();
        const int exponent = BIAS + lo + below(hi - lo + 1);
        return fast(negative, exponent, significand());
    }

    // b for a + b: at most 63 binary orders below a, sometimes a's own
    // significand nearly, for cancellations.
    FastExtended partner(FastExtended a)
    {
        const bool negative = coin();
        const int gap = coin() ? below(4) : below(64);
        std::uint64_t s = significand();
        if (below(4) == 0) {
            s = (a.significand >> gap | TOP) + static_cast<std::uint64_t>(below(5)) - 2;
            s |= TOP;
        }
        return fast(negative, a.exponent - gap, s);
    }
};

// The exponent field of a SoftExtended result, or -1 for zero.
int exponent_or_zero(SoftExtended a)
{
    return a.significand == 0 ? -1 : static_cast<int>(exponent_field(a));
}

TEST(FastExtendedTest, SumsMatchSoftExtendedAndFailOnlyOnCancellation)
{
    Draw draw;
    const std::size_t cases = case_count(200000);
    for (std::size_t i = 0; i < cases; ++i) {
        const FastExtended a = draw.value();
        const FastExtended b = draw.partner(a);
        for (bool swap : {false, true}) {
            const FastExtended sum = swap ? b + a : a + b;
            const SoftExtended expected = soft_add(soft(a), soft(b));
            if (sum.failed()) {
                // Only where the result lies below the larger operand's first word.
                ASSERT_LT(exponent_or_zero(expected), std::max(a.exponent, b.exponent) - 63)
                    << hex(a) << " + " << hex(b);
            } else {
                ASSERT_EQ(hex(sum), hex(expected)) << hex(a) << " + " << hex(b);
            }
        }
        const FastExtended difference = a - b;
        if (!difference.failed()) {
            ASSERT_EQ(hex(difference), hex(soft_add(soft(a), -soft(b)))) << hex(a) << " - " << hex(b);
        }
    }
}

TEST(FastExtendedTest, ProductsHalvesDoublesAndRoundingsMatchSoftExtended)
{
    Draw draw;
    const std::size_t cases = case_count(200000);
    for (std::size_t i = 0; i < cases; ++i) {
        const FastExtended a = draw.value();
        const FastExtended b = draw.value();
        const FastExtended product = a * b;
        ASSERT_FALSE(product.failed()) << hex(a) << " * " << hex(b);
        ASSERT_EQ(hex(product), hex(soft_mul(soft(a), soft(b)))) << hex(a) << " * " << hex(b);
        ASSERT_EQ(hex(half(a)), hex(soft_mul(soft(a), SoftExtended(0.5)))) << hex(a);
        ASSERT_EQ(hex(twice(a)), hex(soft_mul(SoftExtended(2.0), soft(a)))) << hex(a);

        // Within double's range, and across its edges.
        const FastExtended c = draw.value(-1030, 1030);
        const FastExtended r = round_to_double(c);
        const SoftExtended rest = soft(c);
        const int biased = c.exponent - BIAS + 1023;
        if (biased >= 1 && biased <= 0x7FD) {
            ASSERT_FALSE(r.failed()) << hex(c);
            ASSERT_EQ(hex(r), hex(round_to_double(rest))) << hex(c);
            ASSERT_EQ(hex(narrow(r)), hex(soft_narrow(rest))) << hex(c);
        } else {
            ASSERT_TRUE(r.failed()) << hex(c);
        }
    }
}

TEST(FastExtendedTest, WideningMatchesSoftExtendedForNormalDoubles)
{
    Draw draw;
    const std::size_t cases = case_count(200000);
    for (std::size_t i = 0; i < cases; ++i) {
        const double v = double_from_bits(draw.bits());
        const FastExtended w(v);
        if (std::isnormal(v)) {
            ASSERT_FALSE(w.failed()) << hex(v);
            ASSERT_EQ(hex(w), hex(SoftExtended(v))) << hex(v);
            ASSERT_EQ(hex(narrow(w)), hex(v));
        } else {
            ASSERT_TRUE(w.failed()) << hex(v);
        }
    }
}

// Every way out of the common case that a step can meet.
TEST(FastExtendedTest, LeavingTheCommonCaseFails)
{
    const FastExtended one = fast(false, BIAS, TOP);
    const struct {
        const char* what;
        FastExtended result;
    } cases[] = {
        {"widening zero", FastExtended(0.0)},
        {"widening minus zero", FastExtended(-0.0)},
        {"widening a subnormal", FastExtended(DBL_MIN / 4)},
        {"widening infinity", FastExtended(std::numeric_limits<double>::infinity())},
        {"widening a nan", FastExtended(std::numeric_limits<double>::quiet_NaN())},
        {"widening a subnormal Extended", FastExtended(SoftExtended{1, 0})},
        {"an exact cancellation", one + -one},
        {"a cancellation below the first word", fast(false, BIAS, TOP) + fast(true, BIAS - 1, ONES)},
        {"operands 64 binary orders apart", one + fast(false, BIAS - 64, TOP)},
        {"operands 64 apart, the other way round", fast(true, BIAS - 64, ONES) + one},
        {"operands 5,000 apart", one + fast(false, BIAS - 5000, TOP)},
        {"rounding below double's normal range", round_to_double(fast(false, BIAS - 1023, ONES))},
        {"rounding at its top binade, where it may overflow", round_to_double(fast(false, BIAS + 1023, TOP))},
        {"rounding above double's range", round_to_double(fast(true, BIAS + 1024, TOP))},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.result.failed()) << c.what << ": " << hex(soft(c.result));
    }
    // Their neighbours in the common case do not fail.
    EXPECT_FALSE((one + fast(false, BIAS - 63, ONES)).failed());
    EXPECT_FALSE((fast(false, BIAS, TOP | 1) + fast(true, BIAS - 1, ONES)).failed());
    EXPECT_FALSE(round_to_double(fast(false, BIAS - 1022, TOP)).failed());
    EXPECT_FALSE(round_to_double(fast(false, BIAS + 1022, ONES)).failed());
    EXPECT_FALSE(FastExtended(DBL_MIN).failed());
    EXPECT_FALSE(FastExtended(-DBL_MAX).failed());
}

// A failed value through what a step does with it before its next rounding
// to double, on either side, beside the largest and the smallest exponents
// of the common case: it stays failed, and the rounding fails.
TEST(FastExtendedTest, AFailedValueStaysFailedThroughAStage)
{
    const FastExtended big = fast(false, BIAS + 3200, ONES);
    const FastExtended small = fast(true, BIAS - 3200, TOP);
    // Failed values as they come: fresh, and lowered or raised by products.
    const FastExtended fresh = FastExtended(0.0);
    const FastExtended failures[] = {fresh, big + -big, -(fresh * small * small), fresh * big};
    const std::function<FastExtended(FastExtended, FastExtended)> stages[] = {
        [](FastExtended f, FastExtended c) { return round_to_double(((f * c) * c) * c); },
        [](FastExtended f, FastExtended c) { return round_to_double((((c * f) - c) - (f * c)) * c); },
        [](FastExtended f, FastExtended c) { return round_to_double((-c * f + f * f) * c); },
        [](FastExtended f, FastExtended c) { return round_to_double(half(f) + c); },
        [](FastExtended f, FastExtended c) { return round_to_double(c + f); },
        [](FastExtended f, FastExtended c) { return round_to_double(((twice(f) + c) + twice(c)) + f); },
        [](FastExtended f, FastExtended c) { return round_to_double((((twice(c) + f) + twice(f)) + c) * c + c); },
        [](FastExtended f, FastExtended) { return round_to_double(f + -f); },
        [](FastExtended f, FastExtended) { return round_to_double(f * f * f); },
    };
    int stage = 0;
    for (const auto& run : stages) {
        for (FastExtended f : failures) {
            ASSERT_TRUE(f.failed());
            for (FastExtended c : {big, small, -big, -small}) {
                EXPECT_TRUE(run(f, c).failed()) << "stage " << stage << " from " << f.exponent << " beside "
                                                << hex(soft(c));
            }
        }
        ++stage;
    }
}

} // namespace
