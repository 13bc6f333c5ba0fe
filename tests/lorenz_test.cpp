#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "lorenz.h"
#include "x87.h"

namespace {

std::string point_text(double x, double y, double z)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%f %f %f", x, y, z);
    return buf;
}

bool same_bits(Extended a, Extended b)
{
#if defined(TWINFLUX_HARDWARE_EXTENDED)
    return std::memcmp(&a, &b, 10) == 0;  // the 80 bits that carry the value
#else
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
#endif
}

// The x87 unit computes Extended at the precision the integrator needs,
// whatever the process started with.
class Lorenz : public testing::Test {
protected:
    void SetUp() override
    {
#if defined(TWINFLUX_HARDWARE_EXTENDED)
        x87_full_precision();
#endif
    }
};

const double SIGMA = 10.0;
const double RHO = 28.0;
const double BETA = 8.0 / 3.0;

TEST_F(Lorenz, OneStepFromEachStartingPoint)
{
    double x[TRAJECTORY_COUNT] = {0.0, 0.0};
    double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
    double z[TRAJECTORY_COUNT] = {1.0, 1.0};

    rk4_step(0, x, y, z, SIGMA, RHO, BETA);
    EXPECT_EQ(point_text(x[0], y[0], z[0]), "0.048703 0.998324 0.986877");
    // Stepping one trajectory leaves the other alone.
    EXPECT_EQ(y[1], 1.000001);
    EXPECT_EQ(x[1], 0.0);

    rk4_step(1, x, y, z, SIGMA, RHO, BETA);
    EXPECT_EQ(point_text(x[1], y[1], z[1]), "0.048703 0.998325 0.986877");
}

TEST_F(Lorenz, DxDoesNotDependOnZ)
{
    const Extended reference = lorenz_dx(1.25, -3.5, 0.0, SIGMA);
    for (double z : {-47.0, -0.0, 1e-300, 2.5, 1e300}) {
        EXPECT_TRUE(same_bits(lorenz_dx(1.25, -3.5, z, SIGMA), reference)) << z;
    }
}

TEST_F(Lorenz, ComponentsKeepTheirOrderOfOperations)
{
    // At (1, 2, 3): dx = 10, dy = 28 - 2 - 3 = 23, dz = -8 + 2 = -6 (beta = 8/3 rounded).
    EXPECT_TRUE(same_bits(lorenz_dx(1.0, 2.0, 3.0, SIGMA), widen(10.0)));
    EXPECT_TRUE(same_bits(lorenz_dy(1.0, 2.0, 3.0, RHO), widen(23.0)));
    EXPECT_TRUE(same_bits(lorenz_dz(1.0, 2.0, 3.0, BETA), -widen(BETA) * widen(3.0) + widen(2.0)));
}

} // namespace
