/*
 * Checks the text format_field writes for a double against literal six-decimal strings, from
 * signed zeros and rounding ties up to 1e20.
 */
#include <gtest/gtest.h>

#include <string>

#include "table.h"

namespace {

std::string field(double v)
{
    char buf[FIELD_MAX + 1];
    // The returned count sets the string's length, so the helper doesn't rely on a terminating
    // null.
    return std::string(buf, format_field(buf, v));
}

struct FieldCase {
    double value;
    const char* text;
};

TEST(FormatField, MatchesPrintfFixedForm)
{
    // A minus sign survives rounding to zero: -0.0000004999 is under half a unit of the sixth
    // decimal, yet gives -0.000000.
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
    };
    for (const FieldCase& c : cases) {
        EXPECT_EQ(field(c.value), c.text) << c.value;
    }
}

} // namespace
