#pragma once
// SoftExtended: the x87 80-bit extended format computed with integers, for
// machines whose long double is something else. A 64-bit significand with an
// explicit integer bit, a 15-bit exponent biased by 16383, a sign; round to
// nearest, ties to even, with gradual underflow, exactly as the x87 unit does.
// Overflow raises SIGFPE, as the x87 unit does with overflow unmasked; the
// type carries finite values only, so an infinity or a nan raises it too.

#include <cstdint>

struct SoftExtended {
    std::uint64_t significand;   // bit 63 is the integer bit
    std::uint16_t sign_exponent; // bit 15 the sign, bits 0-14 the biased exponent

    // significand * 2^exponent, exactly; the significand may have any width.
    static constexpr SoftExtended scaled(std::uint64_t significand, int exponent)
    {
        if (significand == 0) {
            return {0, 0};
        }
        int e = exponent + 63 + 16383;
        while ((significand >> 63) == 0) {
            significand <<= 1;
            --e;
        }
        return {significand, static_cast<std::uint16_t>(e)};
    }

    explicit SoftExtended(double v);
    constexpr SoftExtended(std::uint64_t s, std::uint16_t se) : significand(s), sign_exponent(se) {}

    // Rounded to nearest, ties to even; SIGFPE when out of double's range.
    explicit operator double() const;
};

SoftExtended operator+(SoftExtended a, SoftExtended b);
SoftExtended operator-(SoftExtended a, SoftExtended b);
SoftExtended operator*(SoftExtended a, SoftExtended b);
bool operator<(SoftExtended a, SoftExtended b);

inline SoftExtended operator-(SoftExtended a)
{
    return {a.significand, static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000u)};
}

inline bool operator>(SoftExtended a, SoftExtended b)
{
    return b < a;
}
