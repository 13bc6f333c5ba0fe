#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "case_count.h"
#include "bits.h"
#include "format_field.h"

namespace {

std::string field(double v)
{
    char buf[FIELD_MAX + 1];
    return std::string(buf, format_field(buf, v));
}

std::string printf_field(double v)
{
    char buf[FIELD_MAX + 1];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

struct FieldCase {
    double value;
    const char* text;
};

TEST(FormatFieldTest, MatchesPrintfFixedForm)
{
    const FieldCase cases[] = {
        {0.0, "0.000000"},
        {-0.0, "-0.000000"},
        {-0.0000001, "-0.000000"},
        {-0.0000004999, "-0.000000"},
        {-0.0000006, "-0.000001"},
        {0.0078125, "0.007812"},   // exact ties go to the even sixth decimal
        {0.0234375, "0.023438"},
        {-0.0078125, "-0.007812"},
        {0.9999995, "1.000000"},   // the double lies just above the tie and carries
        {0.99999949, "0.999999"},
        {0.048703, "0.048703"},
        {40.678487, "40.678487"},
        {-12.791754, "-12.791754"},
        {69.995, "69.995000"},
        {1e6, "1000000.000000"},
        {1e20, "100000000000000000000.000000"},
        {9223372036854775808.0, "9223372036854775808.000000"},  // 2^63: past the integer path
        {DBL_MAX, "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
                  "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
                  "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
                  "168738177180919299881250404026184124858368.000000"},
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(field(c.value), c.text) << c.value;
    }
}

// Compares v and its neighbours one ulp either side with printf, both signs.
int mismatches_around(double v)
{
    int bad = 0;
    for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, HUGE_VAL)}) {
        for (double s : {w, -w}) {
            if (std::isfinite(s) && field(s) != printf_field(s)) {
                ADD_FAILURE() << std::hexfloat << s << ": " << field(s) << " vs " << printf_field(s);
                ++bad;
            }
        }
    }
    return bad;
}

TEST(FormatFieldTest, EdgesAgreeWithPrintf)
{
    int bad = 0;
    // Exact ties at the seventh decimal are the odd multiples of 2^-7.
    for (std::uint64_t j = 1; j < 20000; j += 2) {
        bad += mismatches_around(static_cast<double>(j) * 0.0078125);
    }
    for (int shift = 14; shift <= 52; ++shift) {
        bad += mismatches_around(static_cast<double>((std::uint64_t{1} << shift) + 1) * 0.0078125);
    }
    // Carries into the next integer digit, and powers of ten.
    for (double nines = 0.9999995, ten = 1.0; nines < 1e17; nines = nines * 10 + 9, ten *= 10) {
        bad += mismatches_around(nines);
        bad += mismatches_around(ten);
        bad += mismatches_around(1.0 / ten);
    }
    // Around the end of the fast path (100) and of the integer path (2^63),
    // and both ends of the double range.
    for (double v : {100.0, 99.9999995, 9223372036854775808.0, 4611686018427387904.0, DBL_MAX, DBL_MIN, DBL_TRUE_MIN,
                     0.0000005, 0.0000015, 0.5, 1.5, std::ldexp(1.0, -74), std::ldexp(1.0, -75)}) {
        bad += mismatches_around(v);
    }
    EXPECT_EQ(bad, 0);
}

TEST(FormatFieldTest, RandomDoublesAgreeWithPrintf)
{
    std::mt19937_64 random(20261218);
    const std::size_t count = case_count(1000000);
    std::size_t bad = 0;
    for (std::size_t i = 0; i < count && bad < 10; ++i) {
        std::uint64_t bits = random();
        switch (i % 4) {
        case 0: break;  // any sign and exponent
        case 1: bits = (bits & 0x800FFFFFFFFFFFFFu) | std::uint64_t(1023 - 40 + i % 70) << 52; break;  // near 1
        case 2: bits &= 0x800FFFFFFFFFFFFFu; break;  // subnormal
        case 3: bits = (bits & 0x800FFFFFFFFFFFFFu) | std::uint64_t(1023 + i % 8) << 52; break;  // the table's range
        }
        const double v = double_from_bits(bits);
        if (std::isfinite(v) && field(v) != printf_field(v)) {
            if (++bad <= 10) {
                ADD_FAILURE() << std::hexfloat << v << ": " << field(v) << " vs " << printf_field(v);
            }
        }
    }
    EXPECT_EQ(bad, 0u) << "of " << count;
}

} // namespace
