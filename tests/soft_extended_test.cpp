// SoftExtended against the x87 unit itself: every operation, bit for bit, on
// random operands and on the patterns where rounding goes wrong most easily.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <random>
#include <string>

#include "case_count.h"
#include "soft_extended.h"

namespace {

#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
constexpr bool HAVE_X87 = true;
#else
constexpr bool HAVE_X87 = false;
#endif

long double to_hardware(SoftExtended a)
{
    long double v = 0;
    std::memcpy(&v, &a.significand, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &a.sign_exponent, 2);
    return v;
}

SoftExtended from_hardware(long double v)
{
    SoftExtended a{0, 0};
    std::memcpy(&a.significand, &v, 8);
    std::memcpy(&a.sign_exponent, reinterpret_cast<const char*>(&v) + 8, 2);
    return a;
}

bool same(SoftExtended a, SoftExtended b)
{
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

std::string hex(SoftExtended a)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04x:%016llx", a.sign_exponent, static_cast<unsigned long long>(a.significand));
    return buf;
}

SoftExtended make(bool negative, int exponent, std::uint64_t significand)
{
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent)};
}

constexpr int BIAS = 16383;
constexpr std::uint64_t TOP = std::uint64_t{1} << 63;

class Differential : public testing::Test {
protected:
    void SetUp() override
    {
        if (!HAVE_X87) {
            GTEST_SKIP() << "no x87 unit on this machine to compare with";
        }
    }

    // A normal value with random significand, sign and exponent in [lo, hi] (unbiased).
    SoftExtended random_value(int lo, int hi)
    {
        const int e = std::uniform_int_distribution<int>(std::max(lo, 1 - BIAS), std::min(hi, 0x7FFE - BIAS))(random);
        return make((random() & 1) != 0, BIAS + e, random() | TOP);
    }

    // Random operands spread over exponents near each other and far apart,
    // with some zeros, denormals and significands of few bits.
    SoftExtended random_operand(SoftExtended near)
    {
        switch (random() % 16) {
        case 0: return make((random() & 1) != 0, 0, 0);
        case 1: return make((random() & 1) != 0, 0, random() >> (random() % 64));  // denormal
        case 2: return make((random() & 1) != 0, (near.sign_exponent & 0x7FFF), TOP | (random() & 0xFF));
        case 3: return make((random() & 1) != 0, (near.sign_exponent & 0x7FFF), near.significand + random() % 5 - 2);
        default: break;
        }
        const int base = (near.sign_exponent & 0x7FFF) - BIAS;
        return random() % 2 == 0 ? random_value(base - 140, base + 140) : random_value(-8000, 8000);
    }

    std::mt19937_64 random{20261218};
};

using BinarySoft = SoftExtended (*)(SoftExtended, SoftExtended);
using BinaryHard = long double (*)(long double, long double);

int check(SoftExtended a, SoftExtended b, BinarySoft soft, BinaryHard hard, const char* op)
{
    const SoftExtended expected = from_hardware(hard(to_hardware(a), to_hardware(b)));
    const SoftExtended got = soft(a, b);
    if (!same(got, expected)) {
        ADD_FAILURE() << hex(a) << " " << op << " " << hex(b) << ": " << hex(got) << ", x87 gives " << hex(expected);
        return 1;
    }
    return 0;
}

SoftExtended soft_add(SoftExtended a, SoftExtended b) { return a + b; }
SoftExtended soft_sub(SoftExtended a, SoftExtended b) { return a - b; }
SoftExtended soft_mul(SoftExtended a, SoftExtended b) { return a * b; }
long double hard_add(long double a, long double b) { return a + b; }
long double hard_sub(long double a, long double b) { return a - b; }
long double hard_mul(long double a, long double b) { return a * b; }

TEST_F(Differential, AdditionAndSubtractionEdges)
{
    int bad = 0;
    const std::uint64_t significands[] = {TOP, TOP | 1, TOP | 2, ~std::uint64_t{0}, ~std::uint64_t{0} - 1,
                                          0xAAAAAAAAAAAAAAABu, 0xC000000000000000u, TOP | (TOP >> 1) | 1};
    for (std::uint64_t sa : significands) {
        for (std::uint64_t sb : significands) {
            for (int gap = 0; gap <= 130; ++gap) {
                for (int signs = 0; signs < 4; ++signs) {
                    const SoftExtended a = make(signs & 1, BIAS + 10, sa);
                    const SoftExtended b = make(signs & 2, BIAS + 10 - gap, sb);
                    bad += check(a, b, soft_add, hard_add, "+");
                    bad += check(b, a, soft_add, hard_add, "+");
                    bad += check(a, b, soft_sub, hard_sub, "-");
                }
            }
        }
    }
    // Zeros of both signs, exact and near cancellation, ties and carries at the 64th bit.
    const SoftExtended zeros[] = {make(false, 0, 0), make(true, 0, 0)};
    for (int i = 0; i < 2000; ++i) {
        const SoftExtended a = random_value(-100, 100);
        const int ea = a.sign_exponent & 0x7FFF;
        for (const SoftExtended& z : zeros) {
            bad += check(a, z, soft_add, hard_add, "+") + check(z, a, soft_add, hard_add, "+");
            bad += check(z, z, soft_add, hard_add, "+") + check(z, -z, soft_add, hard_add, "+");
            bad += check(z, zeros[0], soft_sub, hard_sub, "-") + check(z, zeros[1], soft_sub, hard_sub, "-");
        }
        bad += check(a, -a, soft_add, hard_add, "+") + check(a, a, soft_sub, hard_sub, "-");
        for (std::uint64_t d : {1u, 2u, 3u}) {
            bad += check(a, make(!(a.sign_exponent >> 15), ea, a.significand - d), soft_add, hard_add, "+");
            bad += check(a, make(!(a.sign_exponent >> 15), ea - 1, a.significand | 1), soft_add, hard_add, "+");
        }
        const bool neg = (a.sign_exponent >> 15) != 0;
        const SoftExtended half_ulp = make(neg, ea - 64, TOP);
        const SoftExtended even = make(neg, ea, a.significand & ~std::uint64_t{1});
        const SoftExtended odd = make(neg, ea, a.significand | 1);
        const SoftExtended full = make(neg, ea, ~std::uint64_t{0});
        for (const SoftExtended& x : {even, odd, full}) {
            bad += check(x, half_ulp, soft_add, hard_add, "+");
            bad += check(x, -half_ulp, soft_add, hard_add, "+");
            bad += check(x, make(neg, ea - 64, TOP | 1), soft_add, hard_add, "+");
            bad += check(x, make(neg, ea - 65, ~std::uint64_t{0}), soft_add, hard_add, "+");
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(Differential, RandomAdditionSubtractionMultiplication)
{
    const std::size_t count = case_count(1000000);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        const SoftExtended a = random_value(-8000, 8000);
        const SoftExtended b = random_operand(a);
        bad += static_cast<std::size_t>(check(a, b, soft_add, hard_add, "+"));
        bad += static_cast<std::size_t>(check(a, b, soft_sub, hard_sub, "-"));
        bad += static_cast<std::size_t>(check(a, b, soft_mul, hard_mul, "*"));
    }
    EXPECT_EQ(bad, 0u) << "of " << count << " cases per operation";
}

TEST_F(Differential, MultiplicationEdges)
{
    int bad = 0;
    for (int i = 0; i < 200000; ++i) {
        // A significand of few odd bits times an odd one lands on exact ties half the time.
        const std::uint64_t small = (2 * (random() % 64) + 1) << (57 + random() % 6);
        const SoftExtended a = make((random() & 1) != 0, BIAS + static_cast<int>(random() % 200) - 100,
                                    small | TOP);
        const SoftExtended b = make((random() & 1) != 0, BIAS + static_cast<int>(random() % 200) - 100,
                                    random() | TOP | 1);
        bad += check(a, b, soft_mul, hard_mul, "*");
        // Products below the normal range, rounding into and out of it.
        const SoftExtended tiny_a = make(false, 1 + static_cast<int>(random() % 100), random() | TOP);
        const SoftExtended tiny_b = make(false, BIAS - static_cast<int>(random() % 100), random() | TOP);
        bad += check(tiny_a, tiny_b, soft_mul, hard_mul, "*");
    }
    const SoftExtended ones = make(false, BIAS, ~std::uint64_t{0});
    const SoftExtended zero = make(false, 0, 0);
    bad += check(ones, ones, soft_mul, hard_mul, "*");  // rounds up out of the significand
    bad += check(ones, -ones, soft_mul, hard_mul, "*");
    bad += check(zero, ones, soft_mul, hard_mul, "*") + check(-zero, ones, soft_mul, hard_mul, "*");
    bad += check(-ones, zero, soft_mul, hard_mul, "*");
    EXPECT_EQ(bad, 0);
}

TEST_F(Differential, WideningEveryKindOfDouble)
{
    std::size_t bad = 0;
    auto check_widen = [&](double v) {
        if (!same(SoftExtended(v), from_hardware(static_cast<long double>(v)))) {
            ADD_FAILURE() << std::hexfloat << v;
            ++bad;
        }
    };
    for (double v : {0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1.0, 0.005}) {
        check_widen(v);
    }
    const std::size_t count = case_count(1000000);
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        std::uint64_t bits = random();
        if (i % 4 == 0) {
            bits &= 0x800FFFFFFFFFFFFFu;  // subnormal
        }
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (v == v && v - v == 0) {  // finite
            check_widen(v);
        }
    }
    EXPECT_EQ(bad, 0u);
}

TEST_F(Differential, RoundingToDoubleTiesCarriesAndSubnormals)
{
    std::size_t bad = 0;
    auto check_narrow = [&](SoftExtended a) {
        const double got = static_cast<double>(a);
        const double expected = static_cast<double>(to_hardware(a));
        if (std::memcmp(&got, &expected, sizeof got) != 0) {
            ADD_FAILURE() << hex(a) << ": " << std::hexfloat << got << ", x87 gives " << expected;
            ++bad;
        }
    };
    const std::uint64_t tails[] = {0, 1, 0x3FF, 0x400, 0x401, 0x7FF};
    for (int e = -1100; e <= 1022; ++e) {
        for (std::uint64_t tail : tails) {
            for (std::uint64_t head : {TOP, TOP | 0x800, ~std::uint64_t{0} & ~std::uint64_t{0x7FF},
                                       0xAAAAAAAAAAAAA000u | TOP}) {
                check_narrow(make(e % 2 != 0, BIAS + e, head | tail));
            }
        }
        check_narrow(make(false, BIAS + e, ~std::uint64_t{0}));  // carries into the next binade
    }
    check_narrow(make(false, 0, 0));
    check_narrow(make(true, 0, 0));
    check_narrow(make(false, 0, 12345));  // an Extended denormal: far below any double
    const std::size_t count = case_count(1000000);
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        check_narrow(random_value(-1100, 1022));
    }
    EXPECT_EQ(bad, 0u);
}

TEST_F(Differential, ComparisonAndNegation)
{
    std::size_t bad = 0;
    const SoftExtended zero = make(false, 0, 0);
    for (std::size_t i = 0; i < 200000 && bad < 10; ++i) {
        const SoftExtended a = i % 50 == 0 ? zero : random_value(-100, 100);
        const SoftExtended b = i % 3 == 0 ? a : i % 7 == 0 ? -a : i % 11 == 0 ? -zero : random_operand(a);
        const long double ha = to_hardware(a);
        const long double hb = to_hardware(b);
        if ((a < b) != (ha < hb) || (a > b) != (ha > hb) || !same(-a, from_hardware(-ha))) {
            ADD_FAILURE() << hex(a) << " vs " << hex(b);
            ++bad;
        }
    }
    EXPECT_EQ(bad, 0u);
}

// Death tests fork without exec: they run under a user-mode emulator too.
class SoftExtendedDeathTest : public testing::Test {};

TEST_F(SoftExtendedDeathTest, OverflowRaisesSigfpe)
{
    const SoftExtended huge = make(false, 0x7FFE, ~std::uint64_t{0});
    EXPECT_EXIT(static_cast<void>(huge * huge), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(huge + huge), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(static_cast<double>(make(false, BIAS + 1024, TOP))), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(SoftExtended(DBL_MAX * 2)), testing::KilledBySignal(SIGFPE), "");
}

} // namespace
