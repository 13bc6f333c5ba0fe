// The integrator, bit for bit: its components' order of operations, and the
// states it reaches, so that an integrator fault fails here and not only in
// the whole run's digest. This file is built for both Extended paths.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "extended_bits.h"
#include "fp_env.h"
#include "lorenz.h"
#include "x87.h"

namespace {

std::string point_text(double x, double y, double z)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%f %f %f", x, y, z);
    return buf;
}

// The 80 bits that carry an Extended value, as "sign and exponent:significand".
std::string bits80(Extended v)
{
#if defined(TWINFLUX_HARDWARE_EXTENDED)
    const SoftExtended bits = from_hardware(v);
#else
    const SoftExtended bits = v;
#endif
    return hex(bits);
}

// The x87 unit computes Extended at the precision the integrator needs,
// whatever the process started with.
class LorenzTest : public testing::Test {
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

TEST_F(LorenzTest, OneStepFromEachStartingPoint)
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

struct State {
    int step;  // after this many steps of each trajectory
    std::size_t trajectory;
    const char* x;
    const char* y;
    const char* z;
};

TEST_F(LorenzTest, StatesAfterSteps1And100And14000AreExact)
{
    const State states[] = {
        {1, 0, "0x1.8ef8a79de6706p-5", "0x1.ff244cacbd618p-1", "0x1.f947f87f6bfaap-1"},
        {1, 1, "0x1.8ef8c1c387272p-5", "0x1.ff246e2c46a42p-1", "0x1.f947f88184c99p-1"},
        {100, 0, "0x1.53ea121167878p+3", "-0x1.633248e2bef6ep+2", "0x1.51fadbfc5ca9fp+5"},
        {100, 1, "0x1.53e9f50be9636p+3", "-0x1.63327ce4b1597p+2", "0x1.51fad444059dcp+5"},
        {14000, 0, "-0x1.99560c1cba2abp+3", "-0x1.9d539416a2157p+1", "0x1.456d8a7b0c2b8p+5"},
        {14000, 1, "0x1.ca36c315bef7p+1", "0x1.7463fe5cafc2fp+2", "0x1.f6728c55f982dp+3"},
    };
    double x[TRAJECTORY_COUNT] = {0.0, 0.0};
    double y[TRAJECTORY_COUNT] = {1.0, 1.000001};
    double z[TRAJECTORY_COUNT] = {1.0, 1.0};
    int done = 0;
    for (const State& s : states) {
        for (; done < s.step; ++done) {
            for (std::size_t i = 0; i < TRAJECTORY_COUNT; ++i) {
                rk4_step(i, x, y, z, SIGMA, RHO, BETA);
            }
        }
        const std::size_t i = s.trajectory;
        EXPECT_EQ(hex(x[i]) + " " + hex(y[i]) + " " + hex(z[i]), std::string(s.x) + " " + s.y + " " + s.z)
            << "trajectory " << i << " after step " << s.step;
    }
}

// Steps from points where some operation leaves the common case of normal
// operands and results: an exact cancellation, operands too far apart to
// align in two words, a zero. The software path computes them twice; the
// result is the same exact step.
TEST_F(LorenzTest, StepsOutOfTheCommonCaseAreExactToo)
{
    const struct {
        const char* what;
        double x, y, z;
        const char* next;
    } cases[] = {
        {"y - x cancels", 1.5, 1.5, 20.0, "0x1.8055805c1bbeep+0 0x1.8da7937f30cebp+0 0x1.3bf19501bfee2p+4"},
        {"x is 2^-100 beside y", 0x1.4484bfeebc2ap-100, 1.0, 1.0,
         "0x1.8ef8a79de6706p-5 0x1.ff244cacbd618p-1 0x1.f947f87f6bfaap-1"},
        {"y is 2^-70 beside x", -3.0, 0x1p-70, 25.0,
         "-0x1.6d6a911135206p+1 -0x1.7a659bed63c16p-5 0x1.8ab515738e852p+4"},
        {"z is zero", 2.0, -2.0, 0.0, "0x1.cfd31ad38e307p+0 -0x1.b95bf3438d1aep+0 -0x1.206adbed3e2d7p-6"},
    };
    for (const auto& c : cases) {
        double x[TRAJECTORY_COUNT] = {c.x, 0.0};
        double y[TRAJECTORY_COUNT] = {c.y, 0.0};
        double z[TRAJECTORY_COUNT] = {c.z, 0.0};
        rk4_step(0, x, y, z, SIGMA, RHO, BETA);
        EXPECT_EQ(hex(x[0]) + " " + hex(y[0]) + " " + hex(z[0]), c.next) << c.what;
    }
}

#if GTEST_HAS_DEATH_TEST
// A step whose values leave double's range ends the process, as the x87 unit
// does with the program's settings, on the software path too.
void step_out_of_doubles_range()
{
    set_fp_environment();
    double x[TRAJECTORY_COUNT] = {1e200, 0.0};
    double y[TRAJECTORY_COUNT] = {-1e200, 0.0};
    double z[TRAJECTORY_COUNT] = {1e200, 0.0};
    rk4_step(0, x, y, z, SIGMA, RHO, BETA);
    std::printf("%a %a %a\n", x[0], y[0], z[0]);
}

TEST(LorenzDeathTest, AStepOutOfDoublesRangeEndsWithSigfpe)
{
    EXPECT_EXIT((step_out_of_doubles_range(), std::exit(0)), testing::KilledBySignal(SIGFPE), "");
}
#endif

TEST_F(LorenzTest, DxDoesNotDependOnZ)
{
    const std::string reference = bits80(lorenz_dx(1.25, -3.5, 0.0, SIGMA));
    for (double z : {-47.0, -0.0, 1e-300, 2.5, 1e300}) {
        EXPECT_EQ(bits80(lorenz_dx(1.25, -3.5, z, SIGMA)), reference) << z;
    }
}

TEST_F(LorenzTest, ComponentsKeepTheirOrderOfOperations)
{
    // Points where another order rounds differently: rho*x - (y + x*z) for
    // dy, and sigma*y - sigma*x for dx, each give other bits here.
    const double x = 0x1.16eb55b1e658ep+3, y = 0x1.475a88719d914p+3, z = 0x1.cd8f91e136b5bp+4;
    EXPECT_EQ(bits80(lorenz_dy(x, y, z, RHO)), "c003:8cf0211ab39bc048");
    EXPECT_NE(bits80(widen(RHO) * widen(x) - (widen(y) + widen(x) * widen(z))), "c003:8cf0211ab39bc048");
    const double tiny = 0x1.a1035aa3c3dd5p-41, small = -0x1.0183c77b8dcp-6;
    EXPECT_EQ(bits80(lorenz_dx(tiny, small, 0.0, SIGMA)), "bffc:a0f25cad592c4314");
    EXPECT_NE(bits80(widen(SIGMA) * widen(small) - widen(SIGMA) * widen(tiny)), "bffc:a0f25cad592c4314");
    // dz has one grouping: (-beta * z) + (x * y).
    EXPECT_EQ(bits80(lorenz_dz(x, y, z, BETA)), bits80(-widen(BETA) * widen(z) + widen(x) * widen(y)));
}

} // namespace
