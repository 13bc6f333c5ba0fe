#pragma once
// The x87 unit as the reference for the software Extended.

#include <cstdint>
#include <cstring>

#include "extended.h"
#include "soft_extended.h"

#if TWINFLUX_LONG_DOUBLE_IS_X87

// 64-bit significand, round to nearest, every exception masked: what the
// reference results need, whatever precision the process started with
// (-mpc64 starts it at 53 bits), and quiet on deliberate infinities.
inline void x87_full_precision()
{
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0F00u) | 0x0300u | 0x003Fu);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

inline long double to_hardware(SoftExtended a)
{
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &a.significand, 8);
    std::memcpy(bytes + 8, &a.sign_exponent, 2);
    long double v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

inline SoftExtended from_hardware(long double v)
{
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &v, sizeof v);
    SoftExtended a{0, 0};
    std::memcpy(&a.significand, bytes, 8);
    std::memcpy(&a.sign_exponent, bytes + 8, 2);
    return a;
}

#endif
