// The 64x64-bit product from 32-bit halves, the form that WebAssembly and
// targets without 128-bit integers use, against the compiler's own 128-bit
// multiply wherever it has one.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "case_count.h"
#include "wide.h"

namespace {

struct ProductCase {
    std::uint64_t a;
    std::uint64_t b;
    std::uint64_t hi;
    std::uint64_t lo;
};

// Where a carry crosses each word: the halves' sums and the middle one.
TEST(WideTest, ProductFromHalvesCarriesAcrossEveryWord)
{
    const std::uint64_t ones = ~std::uint64_t{0};
    const ProductCase cases[] = {
        {0, ones, 0, 0},
        {1, ones, 0, ones},
        {ones, ones, ones - 1, 1},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFE00000001u},
        {0x100000000u, 0x100000000u, 1, 0},
        {0xFFFFFFFFFFFFFFFFu, 0x100000001u, 0x100000000u, 0xFFFFFFFEFFFFFFFFu},
        {0x8000000000000000u, 0x8000000000000000u, 0x4000000000000000u, 0},
        {0xFFFFFFFF00000000u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x100000000u},
        {0xAAAAAAAAAAAAAAABu, 3, 2, 1},
        {0x8000000000000001u, 0xFFFFFFFFFFFFFFFFu, 0x8000000000000000u, 0x7FFFFFFFFFFFFFFFu},
    };
    for (const ProductCase& c : cases) {
        for (const U128 p : {mul_64x64_halves(c.a, c.b), mul_64x64_halves(c.b, c.a), mul_64x64(c.a, c.b)}) {
            EXPECT_EQ(p.hi, c.hi) << std::hex << c.a << " * " << c.b;
            EXPECT_EQ(p.lo, c.lo) << std::hex << c.a << " * " << c.b;
        }
    }
}

#if defined(__SIZEOF_INT128__)
TEST(WideTest, ProductFromHalvesIsTheCompilersProduct)
{
    __extension__ typedef unsigned __int128 u128;
    std::mt19937_64 random{20261219};
    const std::size_t count = case_count(1000000);
    for (std::size_t i = 0; i < count; ++i) {
        // Random words, and words with their top bit set as the significands' are.
        std::uint64_t a = random(), b = random();
        if (i % 2 != 0) {
            a |= std::uint64_t{1} << 63;
            b |= std::uint64_t{1} << 63;
        }
        const u128 p = static_cast<u128>(a) * b;
        const U128 q = mul_64x64_halves(a, b);
        ASSERT_EQ(q.hi, static_cast<std::uint64_t>(p >> 64)) << std::hex << a << " * " << b;
        ASSERT_EQ(q.lo, static_cast<std::uint64_t>(p)) << std::hex << a << " * " << b;
    }
}
#endif

} // namespace
