#include "fp_env.h"

#if defined(__i386__) || defined(__x86_64__)
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

void set_fp_environment()
{
    // x87 control word: bits 0-5 mask exceptions (IM, DM, ZM, OM, UM, PM),
    // bits 8-9 precision (11 = 64-bit significand), bits 10-11 rounding
    // (00 = nearest). Unmask invalid (bit 0), zero divide (2), overflow (3).
    unsigned short cw = 0;
    __asm__ volatile("fnclex\n\tfnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0F3Fu) | 0x0300u | 0x0032u);
    __asm__ volatile("fldcw %0" : : "m"(cw));

#if defined(__SSE__)
    // SSE: clear sticky flags (0-5), denormals-are-zero (6) and flush-to-zero
    // (15), nearest rounding (bits 13-14 zero); unmask invalid (7), zero
    // divide (9), overflow (10); mask denormal operand (8), underflow (11),
    // inexact (12), whatever the process inherited.
    unsigned csr = _mm_getcsr();
    csr &= ~(0x003Fu | 0x0040u | 0x8000u | 0x6000u | 0x0080u | 0x0200u | 0x0400u);
    csr |= 0x0100u | 0x0800u | 0x1000u;
    _mm_setcsr(csr);
#endif
}

#else

#include <cfenv>

void set_fp_environment()
{
    // No x87 here: the software Extended rounds to nearest by construction and
    // raises SIGFPE itself; the host's doubles only need nearest rounding.
    std::fesetround(FE_TONEAREST);
}

#endif
