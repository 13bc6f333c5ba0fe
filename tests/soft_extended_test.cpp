// SoftExtended, bit for bit. Each operation runs a fixed stream of cases (the
// patterns where rounding goes wrong most easily, a grid for the exact
// general paths, and random operands) whose results are hashed: the digests
// were computed on the x87 unit and hold on every machine. Where there is an
// x87 unit, every case is also compared with it, and more random cases run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <csignal>
#include <cstring>
#include <random>
#include <string>

#include "bits.h"
#include "case_count.h"
#include "sha256.h"
#include "soft_extended.h"
#include "x87.h"

namespace {

constexpr int BIAS = EXTENDED_BIAS;
constexpr std::uint64_t TOP = std::uint64_t{1} << 63;
constexpr std::uint64_t ONES = ~std::uint64_t{0};

SoftExtended make(bool negative, int exponent, std::uint64_t significand)
{
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent)};
}

int exponent_of(SoftExtended a)
{
    return static_cast<int>(exponent_field(a));
}

bool negative(SoftExtended a)
{
    return (a.sign_exponent >> 15) != 0;
}

[[maybe_unused]] bool same(SoftExtended a, SoftExtended b)
{
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}

std::string hex(SoftExtended a)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04x:%016llx", a.sign_exponent, static_cast<unsigned long long>(a.significand));
    return buf;
}

// Operands from raw mt19937_64 output alone, which the standard fixes, so
// that every machine and library draws the same stream.
class Draw {
public:
    std::uint64_t bits() { return engine(); }
    int below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
    bool coin() { return (engine() & 1) != 0; }

    // A normal value with random significand and sign, exponent in [lo, hi] (unbiased).
    SoftExtended normal(int lo, int hi)
    {
        lo = std::max(lo, 1 - BIAS);
        hi = std::min(hi, 0x7FFE - BIAS);
        // One draw a statement: the order of a call's arguments is the compiler's.
        const bool sign = coin();
        const int exponent = BIAS + lo + below(hi - lo + 1);
        return make(sign, exponent, bits() | TOP);
    }

    // Operands near near and far from it, with zeros, denormals and significands of few bits.
    SoftExtended operand(SoftExtended near)
    {
        const int kind = below(16);
        if (kind < 4) {
            const bool sign = coin();
            const std::uint64_t s = bits();
            switch (kind) {
            case 0: return make(sign, 0, 0);
            case 1: return make(sign, 0, s >> (1 + below(63)));  // denormal
            case 2: return make(sign, exponent_of(near), TOP | (s & 0xFF));
            default: return make(sign, exponent_of(near), near.significand + s % 5 - 2);
            }
        }
        const int base = exponent_of(near) - BIAS;
        return coin() ? normal(base - 140, base + 140) : normal(-8000, 8000);
    }

private:
    std::mt19937_64 engine{20261218};
};

constexpr int RANDOM_CASES = 100000;  // per stream; fixed, since the digests depend on it

// Significand patterns and exponents for the exact general paths, in the
// manner of TestFloat's generators: both ends of the range, the denormals.
constexpr std::uint64_t PATTERNS[] = {TOP, TOP | 1, TOP | 2, ONES, ONES - 1, TOP | (TOP >> 1), 0xAAAAAAAAAAAAAAABu,
                                      0xC000000000000001u, TOP | 0x7FF, TOP | 0x400};
constexpr std::uint64_t DENORMAL_PATTERNS[] = {1, 2, 3, ONES >> 1, (ONES >> 1) - 1, TOP >> 1, (TOP >> 1) | 1,
                                               0x7FF, 0x800};

template <typename Visit>
void grid(const int* exponents, std::size_t count, Visit visit)
{
    for (std::size_t i = 0; i < count; ++i) {
        const int e = exponents[i];
        if (e == 0) {
            for (std::uint64_t s : DENORMAL_PATTERNS) {
                visit(make(false, 0, s));
            }
        } else {
            for (std::uint64_t s : PATTERNS) {
                visit(make(false, e, s));
            }
        }
    }
}

// Pairs for addition: a + b and, with b negated, subtraction.
template <typename Visit>
void addition_cases(Visit visit)
{
    Draw draw;
    const std::uint64_t significands[] = {TOP, TOP | 1, TOP | 2, ONES, ONES - 1, 0xAAAAAAAAAAAAAAABu,
                                          0xC000000000000000u, TOP | (TOP >> 1) | 1};
    for (std::uint64_t sa : significands) {
        for (std::uint64_t sb : significands) {
            for (int gap = 0; gap <= 130; ++gap) {
                for (int signs = 0; signs < 4; ++signs) {
                    const SoftExtended a = make(signs & 1, BIAS + 10, sa);
                    const SoftExtended b = make(signs & 2, BIAS + 10 - gap, sb);
                    visit(a, b);
                    visit(b, a);
                }
            }
        }
    }
    // Zeros of both signs, exact and near cancellation, ties and carries at the 64th bit.
    const SoftExtended zeros[] = {make(false, 0, 0), make(true, 0, 0)};
    for (int i = 0; i < 2000; ++i) {
        const SoftExtended a = draw.normal(-100, 100);
        const int ea = exponent_of(a);
        const bool neg = negative(a);
        for (const SoftExtended& z : zeros) {
            visit(a, z);
            visit(z, a);
            visit(z, z);
            visit(z, -z);
        }
        visit(a, -a);
        for (std::uint64_t d : {1u, 2u, 3u}) {
            visit(a, make(!neg, ea, a.significand - d));
            visit(a, make(!neg, ea - 1, a.significand | 1));
        }
        const SoftExtended half_ulp = make(neg, ea - 64, TOP);
        for (std::uint64_t s : {a.significand & ~std::uint64_t{1}, a.significand | 1, ONES}) {
            const SoftExtended x = make(neg, ea, s);
            visit(x, half_ulp);
            visit(x, -half_ulp);
            visit(x, make(neg, ea - 64, TOP | 1));
            visit(x, make(neg, ea - 65, ONES));
        }
    }
    // The exact general path itself, on the grid: carries out of the top bit,
    // denormal sums, both ends of the range.
    const int exponents[] = {0, 1, 2, 3, 63, 64, 65, BIAS - 1, BIAS, BIAS + 1, 0x7FFC, 0x7FFD};
    grid(exponents, std::size(exponents), [&](SoftExtended a) {
        grid(exponents, std::size(exponents), [&](SoftExtended b) {
            visit(a, b);
            visit(a, -b);
        });
    });
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const SoftExtended a = draw.normal(-8000, 8000);
        visit(a, draw.operand(a));
    }
}

template <typename Visit>
void multiplication_cases(Visit visit)
{
    Draw draw;
    for (int i = 0; i < 20000; ++i) {
        // A significand of few odd bits times an odd one lands on exact ties half the time.
        const std::uint64_t odd = 2 * static_cast<std::uint64_t>(draw.below(64)) + 1;
        const std::uint64_t small = odd << (57 + draw.below(6));
        const bool sign_a = draw.coin();
        const int exponent_a = BIAS + draw.below(200) - 100;
        const bool sign_b = draw.coin();
        const int exponent_b = BIAS + draw.below(200) - 100;
        visit(make(sign_a, exponent_a, small | TOP), make(sign_b, exponent_b, draw.bits() | TOP | 1));
        // Products below the normal range, rounding into and out of it.
        const int tiny = 1 + draw.below(100);
        const std::uint64_t tiny_s = draw.bits() | TOP;
        const int near_one = BIAS - draw.below(100);
        visit(make(false, tiny, tiny_s), make(false, near_one, draw.bits() | TOP));
    }
    const SoftExtended ones = make(false, BIAS, ONES);
    const SoftExtended zero = make(false, 0, 0);
    visit(ones, ones);  // rounds up out of the significand
    visit(ones, -ones);
    visit(zero, ones);
    visit(-zero, ones);
    visit(-ones, zero);
    // A denormal product that rounds up to the smallest normal value.
    visit(make(false, 1, ONES), make(false, BIAS - 1, TOP));
    // The exact general path on the grid, the products kept in range.
    const int small[] = {0, 1, 2, 63, 64, BIAS - 1, BIAS, BIAS + 1};
    const int large[] = {1, 2, BIAS - 8001, BIAS - 8000, BIAS - 64, BIAS - 2, BIAS - 1, BIAS, BIAS + 1,
                         BIAS + 63, BIAS + 8000, BIAS + 8001, 0x7FFC};
    grid(small, std::size(small), [&](SoftExtended a) {
        grid(large, std::size(large), [&](SoftExtended b) {
            visit(a, b);
            visit(-a, b);
        });
    });
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const SoftExtended a = draw.normal(-8000, 8000);
        visit(a, draw.operand(a));
    }
}

template <typename Visit>
void comparison_cases(Visit visit)
{
    Draw draw;
    const SoftExtended zero = make(false, 0, 0);
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const SoftExtended a = i % 50 == 0 ? zero : draw.normal(-100, 100);
        const SoftExtended b = i % 3 == 0 ? a : i % 7 == 0 ? -a : i % 11 == 0 ? -zero : draw.operand(a);
        visit(a, b);
    }
}

template <typename Visit>
void widening_cases(Visit visit)
{
    Draw draw;
    for (double v : {0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN, 1.0, 0.005}) {
        visit(v);
    }
    for (int i = 0; i < RANDOM_CASES; ++i) {
        std::uint64_t bits = draw.bits();
        if (i % 4 == 0) {
            bits &= 0x800FFFFFFFFFFFFFu;  // subnormal
        }
        if ((bits >> 52 & 0x7FF) != 0x7FF) {  // finite
            visit(double_from_bits(bits));
        }
    }
}

template <typename Visit>
void narrowing_cases(Visit visit)
{
    Draw draw;
    const std::uint64_t tails[] = {0, 1, 0x3FF, 0x400, 0x401, 0x7FF};
    for (int e = -1100; e <= 1022; ++e) {
        for (std::uint64_t tail : tails) {
            for (std::uint64_t head : {TOP, TOP | 0x800, ONES & ~std::uint64_t{0x7FF}, 0xAAAAAAAAAAAAA000u | TOP}) {
                visit(make(e % 2 != 0, BIAS + e, head | tail));
            }
        }
        visit(make(false, BIAS + e, ONES));  // carries into the next binade
    }
    visit(make(false, 0, 0));
    visit(make(true, 0, 0));
    visit(make(false, 0, 12345));  // an Extended denormal: far below any double
    for (int i = 0; i < RANDOM_CASES; ++i) {
        visit(draw.normal(-1100, 1022));
    }
}

// Result bits in a fixed byte order (little-endian), whatever the machine's.
std::string bytes_of(std::uint64_t v, int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i) {
        bytes += static_cast<char>(v >> (8 * i) & 0xFF);
    }
    return bytes;
}

std::string bytes_of(SoftExtended a)
{
    return bytes_of(a.significand, 8) + bytes_of(a.sign_exponent, 2);
}

std::string bytes_of(double v)
{
    return bytes_of(bits_of(v), 8);
}

#if TWINFLUX_LONG_DOUBLE_IS_X87

// What a mismatch report shows.
std::string describe(SoftExtended a)
{
    return hex(a);
}

std::string describe(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

template <typename... Operands>
std::string describe(SoftExtended a, Operands... rest)
{
    return hex(a) + ", " + describe(rest...);
}

std::string hex_bytes(const std::string& bytes)
{
    std::string text;
    char buf[4];
    for (std::size_t i = bytes.size(); i-- > 0;) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
        text += buf;
    }
    return text;
}

#endif

#if TWINFLUX_LONG_DOUBLE_IS_X87
#define X87(...) __VA_ARGS__
#else
#define X87(...) nullptr
#endif

// Runs a stream of cases through the software operation (soft gives each
// result's bytes), and on an x87 machine through the unit too (hard): every
// case alike, and the results' digest the one recorded on the x87 unit.
template <typename Stream, typename Soft, typename Hard>
void expect_stream(Stream stream, Soft soft, [[maybe_unused]] Hard hard, std::size_t count, const char* digest)
{
    std::string soft_bytes;
    std::string hard_bytes;
    std::size_t cases = 0;
    int bad = 0;
    stream([&](auto... operands) {
        ++cases;
        const std::string got = soft(operands...);
        soft_bytes += got;
#if TWINFLUX_LONG_DOUBLE_IS_X87
        const std::string expected = hard(operands...);
        hard_bytes += expected;
        if (got != expected && ++bad <= 10) {
            ADD_FAILURE() << describe(operands...) << ": " << hex_bytes(got) << ", x87 gives " << hex_bytes(expected);
        }
#endif
    });
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(cases, count);
    EXPECT_EQ(sha256_hex(soft_bytes), digest);
#if TWINFLUX_LONG_DOUBLE_IS_X87
    EXPECT_EQ(sha256_hex(hard_bytes), digest);
#endif
}

class SoftExtendedTest : public testing::Test {
protected:
    void SetUp() override
    {
#if TWINFLUX_LONG_DOUBLE_IS_X87
        x87_full_precision();
#endif
    }
};

TEST_F(SoftExtendedTest, AdditionAndSubtractionMatchTheX87UnitAndTheirDigests)
{
    auto add = [](auto a, auto b) { return a + b; };
    auto sub = [](auto a, auto b) { return a - b; };
    {
        SCOPED_TRACE("+");
        expect_stream([](auto visit) { addition_cases(visit); },
                      [&](SoftExtended a, SoftExtended b) { return bytes_of(add(a, b)); },
                      X87([&](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(add(to_hardware(a), to_hardware(b)))); }),
                      249394, "cb6c26e2f80ac8399d2ded8a86d3bc4fd4d19ad53c97ddfda0cca51f39ec1531");
    }
    {
        SCOPED_TRACE("-");
        expect_stream([](auto visit) { addition_cases(visit); },
                      [&](SoftExtended a, SoftExtended b) { return bytes_of(sub(a, b)); },
                      X87([&](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(sub(to_hardware(a), to_hardware(b)))); }),
                      249394, "202e4102b2a55c8eff7a1cf1287b47b3919ffc6de7a046392b058dd9ff146c28");
    }
    // The exact general path alone, which the inline operator skips for normal operands.
    {
        SCOPED_TRACE("soft_add");
        expect_stream([](auto visit) { addition_cases(visit); },
                      [](SoftExtended a, SoftExtended b) { return bytes_of(soft_add(a, b)); },
                      X87([&](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(add(to_hardware(a), to_hardware(b)))); }),
                      249394, "cb6c26e2f80ac8399d2ded8a86d3bc4fd4d19ad53c97ddfda0cca51f39ec1531");
    }
}

TEST_F(SoftExtendedTest, MultiplicationMatchesTheX87UnitAndItsDigest)
{
    auto mul = [](auto a, auto b) { return a * b; };
    {
        SCOPED_TRACE("*");
        expect_stream([](auto visit) { multiplication_cases(visit); },
                      [&](SoftExtended a, SoftExtended b) { return bytes_of(mul(a, b)); },
                      X87([&](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(mul(to_hardware(a), to_hardware(b)))); }),
                      160546, "0815d264625bb0f89f2462ff11ecccfa08ba2cd23158c7b01b6d187130cbaef7");
    }
    {
        SCOPED_TRACE("soft_mul");
        expect_stream([](auto visit) { multiplication_cases(visit); },
                      [](SoftExtended a, SoftExtended b) { return bytes_of(soft_mul(a, b)); },
                      X87([&](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(mul(to_hardware(a), to_hardware(b)))); }),
                      160546, "0815d264625bb0f89f2462ff11ecccfa08ba2cd23158c7b01b6d187130cbaef7");
    }
}

TEST_F(SoftExtendedTest, HalvingAndDoublingMatchTheX87UnitAndTheirDigest)
{
    // The exponent shortcuts for * 0.5 and * 2, on the multiplication's operands.
    expect_stream([](auto visit) { multiplication_cases(visit); },
                  [](SoftExtended a, SoftExtended b) { return bytes_of(soft_half(a)) + bytes_of(soft_twice(b)); },
                  X87([](SoftExtended a, SoftExtended b) {
                      return bytes_of(from_hardware(to_hardware(a) * 0.5L)) + bytes_of(from_hardware(to_hardware(b) * 2.0L));
                  }),
                  160546, "b087942589e6255f48fa7c9bca0d0ab7ed4b10f3ba59dc3e1062fe5524964234");
}

TEST_F(SoftExtendedTest, ComparisonAndNegationMatchTheX87UnitAndTheirDigest)
{
    auto compare = [](auto a, auto b) { return bytes_of((a < b ? 1u : 0u) | (a > b ? 2u : 0u), 1); };
    expect_stream([](auto visit) { comparison_cases(visit); },
                  [&](SoftExtended a, SoftExtended b) { return compare(a, b) + bytes_of(-a); },
                  X87([&](SoftExtended a, SoftExtended b) {
                      return compare(to_hardware(a), to_hardware(b)) + bytes_of(from_hardware(-to_hardware(a)));
                  }),
                  100000, "562ebb12dffadf72baa5ddff5637663ab4f6764365b0cbf8b4f92203c357afbd");
    // The exact general comparison alone, which the inline one skips for normal operands.
    expect_stream([](auto visit) { comparison_cases(visit); },
                  [](SoftExtended a, SoftExtended b) {
                      return bytes_of((soft_less(a, b) ? 1u : 0u) | (soft_less(b, a) ? 2u : 0u), 1);
                  },
                  X87([&](SoftExtended a, SoftExtended b) { return compare(to_hardware(a), to_hardware(b)); }),
                  100000, "48d4b51f2fc471c9458071c44ab5c3ab1a690bf654a7624e11b247f0abb95f2c");
}

TEST_F(SoftExtendedTest, WideningMatchesTheX87UnitAndItsDigest)
{
    expect_stream([](auto visit) { widening_cases(visit); }, [](double v) { return bytes_of(SoftExtended(v)); },
                  X87([](double v) { return bytes_of(from_hardware(static_cast<long double>(v))); }),
                  99966, "074c58004cfb3c487dd9ba2eed5943a84c1a8aa34533318030876f65eb2d6bd7");
}

TEST_F(SoftExtendedTest, NarrowingMatchesTheX87UnitAndItsDigest)
{
    expect_stream([](auto visit) { narrowing_cases(visit); },
                  [](SoftExtended a) { return bytes_of(static_cast<double>(a)); },
                  X87([](SoftExtended a) { return bytes_of(static_cast<double>(to_hardware(a))); }),
                  153078, "5aae9741a0d76ac7bfd2be0cfd666003b9d5285cddf9841d4af20d00b0e92253");
    // Rounded to double but kept in the format, as the integrator passes values on.
    expect_stream([](auto visit) { narrowing_cases(visit); },
                  [](SoftExtended a) { return bytes_of(soft_round_to_double(a)); },
                  X87([](SoftExtended a) {
                      return bytes_of(from_hardware(static_cast<long double>(static_cast<double>(to_hardware(a)))));
                  }),
                  153078, "5eb12bb527390488bf45092f468768472acd6df754a1ee9da8760f73ebf3efa2");
}

TEST_F(SoftExtendedTest, ADenormalProductThatRoundsUpIsTheSmallestNormal)
{
    // (2^64 - 1) * 2^-16446 lies half an ulp below 2^-16382 and rounds to even: up.
    const SoftExtended product = make(false, 1, ONES) * make(false, BIAS - 1, TOP);
    EXPECT_EQ(hex(product), hex(make(false, 1, TOP)));
    EXPECT_EQ(hex(soft_mul(make(false, 1, ONES), make(false, BIAS - 1, TOP))), hex(make(false, 1, TOP)));
}

#if TWINFLUX_LONG_DOUBLE_IS_X87

// Many more random cases, against the x87 unit only: TWINFLUX_DIFF_CASES of them.
TEST_F(SoftExtendedTest, RandomCasesMatchTheX87Unit)
{
    const std::size_t count = case_count(1000000);
    std::mt19937_64 random{20261219};
    Draw draw;
    int bad = 0;
    auto check = [&](const char* op, SoftExtended a, SoftExtended b, SoftExtended got, long double expected) {
        if (!same(got, from_hardware(expected)) && ++bad <= 10) {
            ADD_FAILURE() << hex(a) << " " << op << " " << hex(b) << ": " << hex(got) << ", x87 gives "
                          << hex(from_hardware(expected));
        }
    };
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        const SoftExtended a = draw.normal(-8000, 8000);
        const SoftExtended b = draw.operand(a);
        const long double ha = to_hardware(a);
        const long double hb = to_hardware(b);
        check("+", a, b, a + b, ha + hb);
        check("-", a, b, a - b, ha - hb);
        check("*", a, b, a * b, ha * hb);
        const double v = double_from_bits(random());
        if (v - v == 0) {  // finite
            check("widen", a, a, SoftExtended(v), static_cast<long double>(v));
        }
        const SoftExtended n = draw.normal(-1100, 1022);
        const double got = static_cast<double>(n);
        const double expected = static_cast<double>(to_hardware(n));
        if (bits_of(got) != bits_of(expected) && ++bad <= 10) {
            ADD_FAILURE() << hex(n) << ": " << std::hexfloat << got << ", x87 gives " << expected;
        }
    }
    EXPECT_EQ(bad, 0) << "of " << count << " cases per operation";
}

#endif

#if GTEST_HAS_DEATH_TEST

// Death tests fork without exec: they run under a user-mode emulator too.
class SoftExtendedDeathTest : public testing::Test {};

TEST_F(SoftExtendedDeathTest, OverflowRaisesSigfpe)
{
    const SoftExtended huge = make(false, 0x7FFE, ONES);
    EXPECT_EXIT(static_cast<void>(huge * huge), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(huge + huge), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(static_cast<double>(make(false, BIAS + 1024, TOP))), testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(SoftExtended(DBL_MAX * 2)), testing::KilledBySignal(SIGFPE), "");
}

TEST_F(SoftExtendedDeathTest, NarrowingPastDoublesRangeRaisesSigfpe)
{
    // Just below 2^1024, it rounds up past DBL_MAX.
    EXPECT_EXIT(static_cast<void>(static_cast<double>(make(false, BIAS + 1023, ONES))),
                testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(static_cast<double>(make(true, BIAS + 1023, ONES))),
                testing::KilledBySignal(SIGFPE), "");
    // Far beyond it, where a narrowed exponent would wrap around.
    EXPECT_EXIT(static_cast<void>(static_cast<double>(make(false, BIAS + 5000, TOP))),
                testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(static_cast<void>(soft_narrow(make(false, 0x7FFE, ONES))), testing::KilledBySignal(SIGFPE), "");
}

#endif

} // namespace
