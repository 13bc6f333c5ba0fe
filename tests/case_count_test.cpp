/*
 * Checks how case_count reads TWINFLUX_DIFF_CASES, with a fixture that puts the variable back
 * after each test, so a test may set or unset it freely.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "case_count.h"

namespace {

// Sets TWINFLUX_DIFF_CASES for one test, and puts back what was there.
class CaseCountTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TWINFLUX_DIFF_CASES");
        had = old != nullptr;
        // Copied, since a later setenv may invalidate getenv's pointer; had tells a variable set
        // to nothing from an unset one.
        saved = had ? old : "";
    }
    void TearDown() override
    {
        if (had) {
            setenv("TWINFLUX_DIFF_CASES", saved.c_str(), 1);
        } else {
            unsetenv("TWINFLUX_DIFF_CASES");
        }
    }
    bool had = false;
    std::string saved;
};

TEST_F(CaseCountTest, AWholePositiveNumberIsTaken)
{
    setenv("TWINFLUX_DIFF_CASES", "10000000", 1);
    EXPECT_EQ(case_count(5), 10000000u);
    unsetenv("TWINFLUX_DIFF_CASES");
    EXPECT_EQ(case_count(5), 5u);
}

TEST_F(CaseCountTest, AnythingElseFailsInsteadOfMeaningNoCases)
{
    // strtoull alone would take "-5", "+5" and " 5": the first-character test rejects them. The
    // last text is all digits and fails by ERANGE.
    for (const char* text : {"", "0", "-5", "+5", " 5", "12x", "1e6", "ten", "99999999999999999999999"}) {
        SCOPED_TRACE(text);
        setenv("TWINFLUX_DIFF_CASES", text, 1);
        EXPECT_NONFATAL_FAILURE(case_count(5), "must be a whole positive number");
    }
}

} // namespace
