#include "format_field.h"

#include <charconv>
#include <cstdio>

namespace field_detail {

namespace {

// The decimal digits of n, without leading zeros ("0" for zero).
char* write_integer(char* out, std::uint64_t n)
{
    int count = 1;
    for (std::uint64_t rest = n / 10; rest != 0; rest /= 10) {
        ++count;
    }
    char* p = out + count;
    for (; n >= 100; n /= 100) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (n % 100), 2);
    }
    if (n >= 10) {
        std::memcpy(p - 2, DIGIT_PAIRS + 2 * n, 2);
    } else {
        p[-1] = static_cast<char>('0' + n);
    }
    return out + count;
}

} // namespace

char* format_general(char* out, double v)
{
    const std::uint64_t bits = bits_of(v);
    const unsigned biased = double_exponent_field(bits);
    const std::uint64_t fraction = bits & DOUBLE_FRACTION_MASK;
    const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << DOUBLE_FRACTION_BITS;
    const int s = biased == 0 ? 1074 : 1075 - static_cast<int>(biased);  // v = m * 2^-s
    if (s < -10) {
        // |v| >= 2^63, inf or nan: far outside the table's values.
#if defined(__wasi__)
        // The C library's printf, exact here too: to_chars would bring some
        // 100 KB of tables into the module that the page downloads.
        return out + std::snprintf(out, FIELD_MAX + 1, "%.6f", v);
#else
        return std::to_chars(out, out + FIELD_MAX, v, std::chars_format::fixed, 6).ptr;
#endif
    }
    std::uint64_t integer = 0;
    std::uint64_t micros = 0;
    if (s <= 0) {
        integer = m << -s;
    } else if (s < 75) {
        const unsigned shift = static_cast<unsigned>(s);
        const U128 scaled = mul_64x64(m, 1000000);
        const U128 whole = shift_right_128(scaled, shift);  // v * 10^6, truncated, < 2^73
        const std::uint64_t high = whole.hi << 32 | whole.lo >> 32;  // split to divide in 64 bits
        const std::uint64_t high_q = high / 1000000;
        const std::uint64_t low = (high % 1000000) << 32 | (whole.lo & 0xFFFFFFFFu);
        integer = high_q << 32 | low / 1000000;
        micros = low % 1000000;
        // Ties to even: the parity of v * 10^6 is that of the micros, 10^6 being even.
        if (bit_at_128(scaled, shift - 1) && (any_bits_below_128(scaled, shift - 1) || (micros & 1) != 0)) {
            if (++micros == 1000000) {
                micros = 0;
                ++integer;
            }
        }
    }
    // From s = 75 on, v * 10^6 is under a quarter and rounds to zero.
    if (bits >> 63 != 0) {
        *out++ = '-';
    }
    return write_micros(write_integer(out, integer), micros);
}

} // namespace field_detail
