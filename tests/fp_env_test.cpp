#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <csignal>
#include <cstdlib>
#include <ostream>
#include <string>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "extended.h"
#include "fp_env.h"

#if defined(__i386__) || defined(__x86_64__)

namespace {

unsigned x87_control_word()
{
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}

void set_x87_control_word(unsigned cw)
{
    const auto word = static_cast<unsigned short>(cw);
    __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(word));
}

unsigned mxcsr()
{
#if defined(__SSE__)
    return _mm_getcsr();
#else
    return 0;
#endif
}

void set_mxcsr([[maybe_unused]] unsigned csr)
{
#if defined(__SSE__)
    _mm_setcsr(csr);
#endif
}

// One field of a control register and the value the program must leave in it.
struct Field {
    const char* what;
    unsigned mask;
    unsigned value;
};

// x87: bits 0-5 mask the exceptions, 8-9 the precision, 10-11 the rounding.
const Field X87_FIELDS[] = {
    {"invalid operation unmasked", 0x0001, 0},
    {"denormal operand masked", 0x0002, 0x0002},
    {"zero divide unmasked", 0x0004, 0},
    {"overflow unmasked", 0x0008, 0},
    {"underflow masked", 0x0010, 0x0010},
    {"inexact masked", 0x0020, 0x0020},
    {"64-bit significand", 0x0300, 0x0300},
    {"round to nearest", 0x0C00, 0},
};

// MXCSR: bits 0-5 the sticky flags, 6 denormals-are-zero, 7-12 the masks,
// 13-14 the rounding, 15 flush-to-zero.
const Field SSE_FIELDS[] = {
    {"no exception flag left set", 0x003F, 0},
    {"invalid operation unmasked", 0x0080, 0},
    {"denormal operand masked", 0x0100, 0x0100},
    {"zero divide unmasked", 0x0200, 0},
    {"overflow unmasked", 0x0400, 0},
    {"underflow masked", 0x0800, 0x0800},
    {"inexact masked", 0x1000, 0x1000},
    {"round to nearest", 0x6000, 0},
    {"denormals kept (no denormals-are-zero)", 0x0040, 0},
    {"no flush to zero", 0x8000, 0},
};

// What the process may have inherited.
struct Start {
    const char* name;
    unsigned x87;
    unsigned mxcsr;
};

void PrintTo(const Start& start, std::ostream* os)
{
    *os << start.name;
}

const Start STARTS[] = {
    {"Default", 0x037F, 0x1F80},
    // Every trap unmasked, 24-bit precision, rounding toward zero; for SSE
    // rounding up, flush-to-zero and denormals-are-zero.
    {"Hostile", 0x0C00, 0xC040},
};

class FpEnvTest : public testing::TestWithParam<Start> {};

TEST_P(FpEnvTest, LeavesTheTrapsPrecisionAndRoundingItPromises)
{
    const unsigned saved_x87 = x87_control_word();
    const unsigned saved_mxcsr = mxcsr();
    set_x87_control_word(GetParam().x87);
    set_mxcsr(GetParam().mxcsr);
    set_fp_environment();
    const unsigned x87 = x87_control_word();
    const unsigned sse = mxcsr();
    // Back to the test's own before any other floating-point work.
    set_x87_control_word(saved_x87);
    set_mxcsr(saved_mxcsr);
    for (const Field& f : X87_FIELDS) {
        EXPECT_EQ(x87 & f.mask, f.value) << "x87 control word " << std::hex << x87 << ": " << f.what;
    }
#if defined(__SSE__)
    for (const Field& f : SSE_FIELDS) {
        EXPECT_EQ(sse & f.mask, f.value) << "MXCSR " << std::hex << sse << ": " << f.what;
    }
#else
    static_cast<void>(sse);
    static_cast<void>(SSE_FIELDS);
#endif
}

INSTANTIATE_TEST_SUITE_P(Inherited, FpEnvTest, testing::ValuesIn(STARTS),
                         [](const testing::TestParamInfo<Start>& info) { return std::string(info.param.name); });

} // namespace

#endif

// The environment that the program sets is the x87 and SSE units'.
#if TWINFLUX_LONG_DOUBLE_IS_X87

namespace {

// Keeps the compiler from folding the arithmetic away.
long double opaque(long double v)
{
    volatile long double kept = v;
    return kept;
}

// Death tests fork without exec: they run under a user-mode emulator too.
class FpEnvDeathTest : public testing::Test {};

TEST_F(FpEnvDeathTest, OverflowEndsTheProcessWithSigfpe)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            long double big = static_cast<long double>(DBL_MAX);
            for (int i = 0; i < 5; ++i) {  // 2^1024 squared five times passes 2^16384
                big = opaque(big * big);
            }
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FpEnvDeathTest, InvalidOperationAndZeroDivideTrapToo)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            opaque(opaque(0.0L) / opaque(0.0L));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
    EXPECT_EXIT(
        {
            set_fp_environment();
            opaque(opaque(1.0L) / opaque(0.0L));
            std::exit(0);
        },
        testing::KilledBySignal(SIGFPE), "");
}

TEST_F(FpEnvDeathTest, UnderflowAndInexactStayQuietAtFullPrecision)
{
    EXPECT_EXIT(
        {
            set_fp_environment();
            // A third of the smallest normal value is denormal and inexact:
            // it raises both conditions, and neither may trap.
            std::feclearexcept(FE_ALL_EXCEPT);
            opaque(opaque(LDBL_MIN) / opaque(3.0L));
            const bool raised = std::fetestexcept(FE_UNDERFLOW) != 0 && std::fetestexcept(FE_INEXACT) != 0;
            // 1 + 2^-63 is exact only with the full 64-bit significand.
            const long double sum = opaque(1.0L) + opaque(0x1p-63L);
            std::exit(raised && sum != 1.0L ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

#endif
