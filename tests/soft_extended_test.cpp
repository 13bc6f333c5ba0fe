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
#include <ostream>
#include <random>
#include <string>

#include "bits.h"
#include "case_count.h"
#include "extended_bits.h"
#include "sha256.h"
#include "soft_extended.h"
#include "x87.h"

namespace {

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

// Operands anywhere in the format's range.
class Draw : public RawDraw {
public:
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
// Every pair of the two grids' values, each also with b negated (or a,
// with negate_a), then RANDOM_CASES random normal operands and their partners.
template <typename Visit>
void grid_and_random_pairs(const int* first, std::size_t first_count, const int* second, std::size_t second_count,
                           bool negate_a, Draw& draw, Visit visit)
{
    grid(first, first_count, [&](SoftExtended a) {
        grid(second, second_count, [&](SoftExtended b) {
            visit(a, b);
            if (negate_a) {
                visit(-a, b);
            } else {
                visit(a, -b);
            }
        });
    });
    for (int i = 0; i < RANDOM_CASES; ++i) {
        const SoftExtended a = draw.normal(-8000, 8000);
        visit(a, draw.operand(a));
    }
}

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
    grid_and_random_pairs(exponents, std::size(exponents), exponents, std::size(exponents), false, draw, visit);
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
    grid_and_random_pairs(small, std::size(small), large, std::size(large), true, draw, visit);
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

// What a mismatch report shows: the operands' bits.
template <typename T>
std::string describe(T a)
{
    return hex(a);
}

template <typename T, typename... Rest>
std::string describe(SoftExtended a, T b, Rest... rest)
{
    return hex(a) + ", " + describe(b, rest...);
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

// A stream run through the software operation and, on an x87 machine, the
// unit: the cases, those that differed, and each side's result bytes.
struct StreamRun {
    std::size_t cases = 0;
    int bad = 0;
    std::string soft;
    std::string hard;
};

// soft and hard give each case's result bytes; a mismatch is reported with
// its operands, the first ten of them.
template <typename Stream, typename Soft, typename Hard>
StreamRun run_stream(Stream stream, Soft soft, [[maybe_unused]] Hard hard)
{
    StreamRun run;
    stream([&](auto... operands) {
        ++run.cases;
        const std::string got = soft(operands...);
        run.soft += got;
#if TWINFLUX_LONG_DOUBLE_IS_X87
        const std::string expected = hard(operands...);
        run.hard += expected;
        if (got != expected && ++run.bad <= 10) {
            ADD_FAILURE() << describe(operands...) << ": " << hex_bytes(got) << ", x87 gives " << hex_bytes(expected);
        }
#endif
    });
    return run;
}

// One operation's stream: its cases, and the digest of its results recorded
// on the x87 unit, which holds on every machine.
struct StreamCase {
    const char* name;
    StreamRun (*run)();
    std::size_t count;
    const char* digest;
};

void PrintTo(const StreamCase& c, std::ostream* os)
{
    *os << c.name;
}

#if TWINFLUX_LONG_DOUBLE_IS_X87
long double hard_sum(SoftExtended a, SoftExtended b)
{
    return to_hardware(a) + to_hardware(b);
}

long double hard_product(SoftExtended a, SoftExtended b)
{
    return to_hardware(a) * to_hardware(b);
}

template <typename T>
std::string compared(T a, T b)
{
    return bytes_of((a < b ? 1u : 0u) | (a > b ? 2u : 0u), 1);
}
#endif

const auto ADDITION = [](auto visit) { addition_cases(visit); };
const auto MULTIPLICATION = [](auto visit) { multiplication_cases(visit); };
const auto COMPARISON = [](auto visit) { comparison_cases(visit); };
const auto WIDENING = [](auto visit) { widening_cases(visit); };
const auto NARROWING = [](auto visit) { narrowing_cases(visit); };

const StreamCase STREAMS[] = {
    {"Sum",
     [] {
         return run_stream(ADDITION, [](SoftExtended a, SoftExtended b) { return bytes_of(a + b); },
                           X87([](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(hard_sum(a, b))); }));
     },
     249394, "cb6c26e2f80ac8399d2ded8a86d3bc4fd4d19ad53c97ddfda0cca51f39ec1531"},
    {"Difference",
     [] {
         return run_stream(ADDITION, [](SoftExtended a, SoftExtended b) { return bytes_of(a - b); },
                           X87([](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(hard_sum(a, -b))); }));
     },
     249394, "202e4102b2a55c8eff7a1cf1287b47b3919ffc6de7a046392b058dd9ff146c28"},
    // The exact general paths alone, which the inline operators skip for
    // normal operands.
    {"GeneralSum",
     [] {
         return run_stream(ADDITION, [](SoftExtended a, SoftExtended b) { return bytes_of(soft_add(a, b)); },
                           X87([](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(hard_sum(a, b))); }));
     },
     249394, "cb6c26e2f80ac8399d2ded8a86d3bc4fd4d19ad53c97ddfda0cca51f39ec1531"},
    {"Product",
     [] {
         return run_stream(MULTIPLICATION, [](SoftExtended a, SoftExtended b) { return bytes_of(a * b); },
                           X87([](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(hard_product(a, b))); }));
     },
     160546, "0815d264625bb0f89f2462ff11ecccfa08ba2cd23158c7b01b6d187130cbaef7"},
    {"GeneralProduct",
     [] {
         return run_stream(MULTIPLICATION, [](SoftExtended a, SoftExtended b) { return bytes_of(soft_mul(a, b)); },
                           X87([](SoftExtended a, SoftExtended b) { return bytes_of(from_hardware(hard_product(a, b))); }));
     },
     160546, "0815d264625bb0f89f2462ff11ecccfa08ba2cd23158c7b01b6d187130cbaef7"},
    // The exponent shortcuts for * 0.5 and * 2, on the multiplication's operands.
    {"HalfAndTwice",
     [] {
         return run_stream(MULTIPLICATION,
                           [](SoftExtended a, SoftExtended b) { return bytes_of(soft_half(a)) + bytes_of(soft_twice(b)); },
                           X87([](SoftExtended a, SoftExtended b) {
                               return bytes_of(from_hardware(to_hardware(a) * 0.5L))
                                      + bytes_of(from_hardware(to_hardware(b) * 2.0L));
                           }));
     },
     160546, "b087942589e6255f48fa7c9bca0d0ab7ed4b10f3ba59dc3e1062fe5524964234"},
    {"ComparisonAndNegation",
     [] {
         return run_stream(
             COMPARISON,
             [](SoftExtended a, SoftExtended b) {
                 return bytes_of((a < b ? 1u : 0u) | (a > b ? 2u : 0u), 1) + bytes_of(-a);
             },
             X87([](SoftExtended a, SoftExtended b) {
                 return compared(to_hardware(a), to_hardware(b)) + bytes_of(from_hardware(-to_hardware(a)));
             }));
     },
     100000, "562ebb12dffadf72baa5ddff5637663ab4f6764365b0cbf8b4f92203c357afbd"},
    {"GeneralComparison",
     [] {
         return run_stream(
             COMPARISON,
             [](SoftExtended a, SoftExtended b) {
                 return bytes_of((soft_less(a, b) ? 1u : 0u) | (soft_less(b, a) ? 2u : 0u), 1);
             },
             X87([](SoftExtended a, SoftExtended b) { return compared(to_hardware(a), to_hardware(b)); }));
     },
     100000, "48d4b51f2fc471c9458071c44ab5c3ab1a690bf654a7624e11b247f0abb95f2c"},
    {"Widening",
     [] {
         return run_stream(WIDENING, [](double v) { return bytes_of(SoftExtended(v)); },
                           X87([](double v) { return bytes_of(from_hardware(static_cast<long double>(v))); }));
     },
     99966, "074c58004cfb3c487dd9ba2eed5943a84c1a8aa34533318030876f65eb2d6bd7"},
    {"Narrowing",
     [] {
         return run_stream(NARROWING, [](SoftExtended a) { return bytes_of(narrow(a)); },
                           X87([](SoftExtended a) { return bytes_of(static_cast<double>(to_hardware(a))); }));
     },
     153078, "5aae9741a0d76ac7bfd2be0cfd666003b9d5285cddf9841d4af20d00b0e92253"},
    // Rounded to double but kept in the format, as the integrator passes values on.
    {"RoundingToDouble",
     [] {
         return run_stream(NARROWING, [](SoftExtended a) { return bytes_of(round_to_double(a)); },
                           X87([](SoftExtended a) {
                               return bytes_of(from_hardware(static_cast<long double>(static_cast<double>(to_hardware(a)))));
                           }));
     },
     153078, "5eb12bb527390488bf45092f468768472acd6df754a1ee9da8760f73ebf3efa2"},
};

class SoftExtendedTest : public testing::Test {
protected:
    void SetUp() override
    {
#if TWINFLUX_LONG_DOUBLE_IS_X87
        x87_full_precision();
#endif
    }
};

class SoftExtendedStreamTest : public SoftExtendedTest, public testing::WithParamInterface<StreamCase> {};

// Every case alike with the x87 unit where there is one, and the results'
// digest the one recorded there.
TEST_P(SoftExtendedStreamTest, MatchesTheX87UnitAndItsDigest)
{
    const StreamCase& c = GetParam();
    const StreamRun run = c.run();
    EXPECT_EQ(run.bad, 0);
    EXPECT_EQ(run.cases, c.count);
    EXPECT_EQ(sha256_hex(run.soft), c.digest);
#if TWINFLUX_LONG_DOUBLE_IS_X87
    EXPECT_EQ(sha256_hex(run.hard), c.digest);
#endif
}

INSTANTIATE_TEST_SUITE_P(Operations, SoftExtendedStreamTest, testing::ValuesIn(STREAMS),
                         [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

// The inline operators' range checks, at their edges: the multiply window
// (both exponents within 8000 of the bias), the add's exponents (64 to
// 0x7FFC) and its gap below 64. The results are the x87 unit's; a mismatch
// here names its case where a digest cannot.
struct EdgeCase {
    const char* what;
    char operation;  // '+', '-' or '*'
    const char* a;
    const char* b;
    const char* result;
};

const EdgeCase EDGES[] = {
    {"product at the multiply window's low end", '*', "20bf:ffffffffffffffff", "a0bf:ffffffffffffffff",
     "8180:fffffffffffffffe"},
    {"product just below the multiply window", '*', "20be:ffffffffffffffff", "3fff:aaaaaaaaaaaaaaab",
     "20bf:aaaaaaaaaaaaaaaa"},
    {"product at the multiply window's high end", '*', "5f3f:ffffffffffffffff", "5f3f:ffffffffffffffff",
     "7e80:fffffffffffffffe"},
    {"product just above the multiply window", '*', "df40:8000000000000001", "5f3f:ffffffffffffffff",
     "fe81:8000000000000000"},
    {"product of the window's two ends", '*', "20bf:aaaaaaaaaaaaaaab", "5f3f:c000000000000001",
     "4000:8000000000000001"},
    {"sum carrying at the add's top exponent", '+', "7ffc:ffffffffffffffff", "7ffc:ffffffffffffffff",
     "7ffd:ffffffffffffffff"},
    {"sum carrying just above the add's top exponent", '+', "7ffd:ffffffffffffffff", "7ffd:ffffffffffffffff",
     "7ffe:ffffffffffffffff"},
    {"difference at the add's lowest exponent", '-', "0040:8000000000000001", "0040:8000000000000000",
     "0001:8000000000000000"},
    {"difference just below the add's lowest exponent", '-', "003f:8000000000000001", "003f:8000000000000000",
     "0000:4000000000000000"},
    {"sum across a gap of 63, sticky", '+', "3fff:8000000000000000", "3fc0:ffffffffffffffff",
     "3fff:8000000000000002"},
    {"difference across a gap of 63", '-', "3fff:8000000000000000", "3fc0:ffffffffffffffff",
     "3ffe:fffffffffffffffc"},
    {"sum across a gap of 64, a tie to even", '+', "3fff:8000000000000001", "3fbf:8000000000000000",
     "3fff:8000000000000002"},
    {"sum across a gap of 64, above the tie", '+', "3fff:8000000000000000", "3fbf:8000000000000001",
     "3fff:8000000000000001"},
    {"difference across a gap of 64", '-', "3fff:8000000000000000", "3fbf:8000000000000001",
     "3ffe:ffffffffffffffff"},
};

template <typename T>
T apply(char operation, T a, T b)
{
    return operation == '*' ? a * b : operation == '+' ? a + b : a - b;
}

TEST_F(SoftExtendedTest, RangeEdgesOfTheInlineOperatorsGiveTheX87UnitsBits)
{
    for (const EdgeCase& c : EDGES) {
        const SoftExtended a = from_hex(c.a);
        const SoftExtended b = from_hex(c.b);
        EXPECT_EQ(hex(apply(c.operation, a, b)), c.result) << c.what << ": " << c.a << " " << c.operation << " " << c.b;
        // b's mirror image: the same operation with the operands swapped, or the sign of a difference.
        const SoftExtended swapped = c.operation == '-' ? -apply(c.operation, b, a) : apply(c.operation, b, a);
        EXPECT_EQ(hex(swapped), c.result) << c.what << ", the operands swapped";
#if TWINFLUX_LONG_DOUBLE_IS_X87
        EXPECT_EQ(hex(from_hardware(apply(c.operation, to_hardware(a), to_hardware(b)))), c.result) << c.what;
#endif
    }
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
    auto check = [&](const std::string& what, SoftExtended got, long double expected) {
        if (!same(got, from_hardware(expected)) && ++bad <= 10) {
            ADD_FAILURE() << what << ": " << hex(got) << ", x87 gives " << hex(from_hardware(expected));
        }
    };
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        const SoftExtended a = draw.normal(-8000, 8000);
        const SoftExtended b = draw.operand(a);
        const long double ha = to_hardware(a);
        const long double hb = to_hardware(b);
        check(hex(a) + " + " + hex(b), a + b, ha + hb);
        check(hex(a) + " - " + hex(b), a - b, ha - hb);
        check(hex(a) + " * " + hex(b), a * b, ha * hb);
        const double v = double_from_bits(random());
        if (v - v == 0) {  // finite
            check("widening " + hex(v), SoftExtended(v), static_cast<long double>(v));
        }
        const SoftExtended n = draw.normal(-1100, 1022);
        const double got = narrow(n);
        const double expected = static_cast<double>(to_hardware(n));
        if (bits_of(got) != bits_of(expected) && ++bad <= 10) {
            ADD_FAILURE() << "narrowing " << hex(n) << ": " << hex(got) << ", x87 gives " << hex(expected);
        }
    }
    EXPECT_EQ(bad, 0) << "of " << count << " cases per operation";
}

#endif

#if GTEST_HAS_DEATH_TEST

// Printed, so that the compiler must compute it.
void print(SoftExtended a)
{
    std::printf("%s\n", hex(a).c_str());
}

void print(double v)
{
    std::printf("%s\n", hex(v).c_str());
}

// Where the x87 unit, with overflow and invalid operation unmasked, traps.
struct DeathCase {
    const char* name;
    void (*run)();
};

void PrintTo(const DeathCase& c, std::ostream* os)
{
    *os << c.name;
}

const SoftExtended HUGE_VALUE = make(false, 0x7FFE, ONES);

const DeathCase DEATHS[] = {
    {"ProductPastTheTop", [] { print(HUGE_VALUE * HUGE_VALUE); }},
    {"SumPastTheTop", [] { print(HUGE_VALUE + HUGE_VALUE); }},
    {"TwiceAtTheTopExponent", [] { print(soft_twice(make(false, 0x7FFE, TOP))); }},
    {"TwiceAtTheTopExponentNegative", [] { print(soft_twice(make(true, 0x7FFE, ONES))); }},
    {"WideningInfinity", [] { print(SoftExtended(double_from_bits(0x7FF0000000000000u))); }},
    {"WideningNan", [] { print(SoftExtended(double_from_bits(0x7FF8000000000000u))); }},
    {"NarrowingTwoToThe1024", [] { print(narrow(make(false, BIAS + 1024, TOP))); }},
    // Just below 2^1024, it rounds up past DBL_MAX.
    {"NarrowingJustBelowTwoToThe1024", [] { print(narrow(make(false, BIAS + 1023, ONES))); }},
    {"NarrowingJustAboveMinusTwoToThe1024", [] { print(narrow(make(true, BIAS + 1023, ONES))); }},
    // Far beyond it, where a narrowed exponent would wrap around.
    {"NarrowingFarBeyondDoublesRange", [] { print(narrow(make(false, BIAS + 5000, TOP))); }},
    {"GeneralNarrowingAtTheTop", [] { print(soft_narrow(make(false, 0x7FFE, ONES))); }},
    {"RoundingToDoubleJustBelowTwoToThe1024", [] { print(round_to_double(make(false, BIAS + 1023, ONES))); }},
    {"RoundingToDoubleJustAboveMinusTwoToThe1024", [] { print(round_to_double(make(true, BIAS + 1023, ONES))); }},
};

// Death tests fork without exec: they run under a user-mode emulator too.
class SoftExtendedDeathTest : public testing::TestWithParam<DeathCase> {};

TEST_P(SoftExtendedDeathTest, RaisesSigfpe)
{
    EXPECT_EXIT(GetParam().run(), testing::KilledBySignal(SIGFPE), "");
}

INSTANTIATE_TEST_SUITE_P(Overflow, SoftExtendedDeathTest, testing::ValuesIn(DEATHS),
                         [](const testing::TestParamInfo<DeathCase>& info) { return std::string(info.param.name); });

#endif

} // namespace
