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

// One step of trajectory 0 from (x, y, z): the point it reaches, each
// coordinate in hexadecimal.
std::string one_step(double x0, double y0, double z0)
{
    double x[TRAJECTORY_COUNT] = {x0, 0.0};
    double y[TRAJECTORY_COUNT] = {y0, 0.0};
    double z[TRAJECTORY_COUNT] = {z0, 0.0};
    rk4_step(0, x, y, z, SIGMA, RHO, BETA);
    return hex(x[0]) + " " + hex(y[0]) + " " + hex(z[0]);
}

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
        EXPECT_EQ(one_step(c.x, c.y, c.z), c.next) << c.what;
    }
}

// Steps whose first stage nearly vanishes in one coordinate alone, the
// others far from it: that k1 lies more than 64 binary orders below 2 * k2,
// so the fast form's four-stage sum fails in that coordinate only and every
// other value of the step stays in the common case. The software path must
// notice the one failure and give the exact step.
TEST_F(LorenzTest, AStepWhoseFastFormFailsInOneCoordinateIsExact)
{
    const struct {
        const char* coordinate;
        double x, y, z;
        const char* next;
    } cases[] = {
        {"x: y is x's next double", 0x1p+0, 0x1.0000000000001p+0, -0x1.7d784p+26,
         "0x1.8aeac492aaab9p+24 0x1.d05370294d1f2p+30 0x1.d011054f4d21ap+34"},
        {"y: rho * x - y - x * z is -2^-30", 0x1p+0, -0x1.e8447fffffff8p+19, 0x1.e848p+19,
         "0x1.f330f18a9048dp+25 0x1.1267a643b6317p+44 0x1.1dd5bf5d6ee1cp+44"},
        {"z: -beta * z + x * y nearly cancels", 0x1p+0, 0x1.e848p+19, 0x1.6e36p+18,
         "-0x1.e65cdff925bcp+25 -0x1.294b3dcc10935p+41 0x1.9e7e65741b1e3p+42"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one_step(c.x, c.y, c.z), c.next) << c.coordinate;
    }
}

// Points where another grouping of ((2*k2 + k1) + 2*k3) + k4 gives other
// bits: (k1 + 2*k2) + (2*k3 + k4), k1 + (2*k2 + (2*k3 + k4)),
// ((k1 + k4) + 2*k2) + 2*k3, 2*(k2 + k3) + (k1 + k4) or ((2*k2 + 2*k3) + k1) + k4
// each changes one of them. Near a zero of a derivative the stages differ
// in size and their sums round; elsewhere the sums are mostly exact, and a
// regrouping changes only about one step in 20 million.
TEST_F(LorenzTest, TheFourStageSumKeepsItsGrouping)
{
    const struct {
        double x, y, z;
        const char* next;
    } cases[] = {
        {0x1.72beeb838b0cbp+9, 0x1.3f7c90294fcp-5, 0x1.5b043986476fcp+3,
         "0x1.6090eb56058bcp+9 -0x1.22fcbadea902fp+6 -0x1.ab67c812d3901p-4"},
        {-0x1.9e1a8b0915a73p+9, -0x1.29ba9541ecep-4, 0x1.6933f50b7038p+4,
         "-0x1.89cc7e6b2339dp+9 0x1.2aa2f45e78578p+5 0x1.9808c80e02c03p+2"},
        {-0x1.16df47b340ad6p+8, -0x1.7e1c8957fd78p-2, 0x1.3830324844778p+5,
         "-0x1.08fa549e8f15ep+8 0x1.3f6a6b83f9a66p+3 0x1.e747a22061b18p+4"},
        {-0x1.a7214e3fb89d7p+3, 0x1.9898852e98805p+7, 0x1.5b9a47f414441p+5,
         "-0x1.4ff4246e076fdp+1 0x1.9770ac8dcd971p+7 0x1.17323ec3ffdb6p+5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(one_step(c.x, c.y, c.z), c.next)
            << "from " << hex(c.x) << " " << hex(c.y) << " " << hex(c.z);
    }
}

// rk4_step_sized, the explorer's step of another size: with h it is
// rk4_step, where the software path's fast form fails (x zero) and where it
// holds; half steps reach the same states on both paths.
TEST_F(LorenzTest, ASizedStepIsTheProgramsStepOfThatSize)
{
    const double starts[][3] = {{0.0, 1.0, 1.0}, {1.5, 1.5, 20.0}, {-3.0, 0x1p-70, 25.0}, {2.0, -2.0, 0.0}};
    for (const auto& s : starts) {
        double x = s[0], y = s[1], z = s[2];
        rk4_step_sized(x, y, z, SIGMA, RHO, BETA, h);
        EXPECT_EQ(hex(x) + " " + hex(y) + " " + hex(z), one_step(s[0], s[1], s[2]))
            << "from " << hex(s[0]) << " " << hex(s[1]) << " " << hex(s[2]);
    }
    const State halves[] = {
        {2, 0, "0x1.8ef8be6ca23bep-5", "0x1.ff244b0a6aeb3p-1", "0x1.f947f87e9b0ep-1"},
        {200, 0, "0x1.53e9dcd25b0d7p+3", "-0x1.6332ad76ea9f7p+2", "0x1.51facfb47fec8p+5"},
        {28000, 0, "-0x1.6cbc7d77d3e6ap+1", "-0x1.2011e2a2fac19p+2", "0x1.d7c84b351cde8p+3"},
    };
    double x = 0.0, y = 1.0, z = 1.0;
    int done = 0;
    for (const State& s : halves) {
        for (; done < s.step; ++done) {
            rk4_step_sized(x, y, z, SIGMA, RHO, BETA, h / 2);
        }
        EXPECT_EQ(hex(x) + " " + hex(y) + " " + hex(z), std::string(s.x) + " " + s.y + " " + s.z)
            << "after " << s.step << " half steps";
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
