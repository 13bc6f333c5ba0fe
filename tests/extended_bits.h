#pragma once
// What the arithmetic tests share: the format's bit constants, values made
// from their fields and written as their 80 bits, and a random draw that
// every machine and library makes alike.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "soft_extended.h"

constexpr int BIAS = EXTENDED_BIAS;
constexpr std::uint64_t TOP = extended_core::TOP;
constexpr std::uint64_t ONES = ~std::uint64_t{0};

inline SoftExtended make(bool negative, int exponent, std::uint64_t significand)
{
    return {significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | exponent)};
}

// The 80 bits as "sign and exponent:significand", "3fff:8000000000000000" for 1.
inline std::string hex(SoftExtended a)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04x:%016llx", a.sign_exponent, static_cast<unsigned long long>(a.significand));
    return buf;
}

// The value that hex() wrote.
inline SoftExtended from_hex(const std::string& text)
{
    unsigned sign_exponent = 0;
    unsigned long long significand = 0;
    std::sscanf(text.c_str(), "%4x:%16llx", &sign_exponent, &significand);
    return {significand, static_cast<std::uint16_t>(sign_exponent)};
}

// A double's exact value, as "%a" writes it.
inline std::string hex(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

// Raw mt19937_64 output alone, which the standard fixes, so that every
// machine and library draws the same stream.
class RawDraw {
public:
    std::uint64_t bits() { return engine(); }
    int below(int n) { return static_cast<int>(engine() % static_cast<std::uint64_t>(n)); }
    bool coin() { return (engine() & 1) != 0; }

private:
    std::mt19937_64 engine{20261218};
};
