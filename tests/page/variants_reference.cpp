// The explorer's precision variants written again from their definitions,
// sharing no code with the page: the classical Runge-Kutta step of the
// Lorenz system in the order of operations of the program's run, with each
// variant's working and stored formats.
//   program    x87 extended (64-bit significand) working, doubles stored, h = 0.005
//   binary64   IEEE double throughout
//   binary32   IEEE single throughout (parameters and h the singles nearest the doubles)
//   half_step  as program, h = 0.0025, two steps a row
//   twinflux_variants_reference <sigma> <rho> <beta> <rows>
// writes to stdout, for each variant in that order, rows times the x, y, z
// reached, as little-endian doubles.
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <vector>

#if !defined(__x86_64__) || LDBL_MANT_DIG != 64 || FLT_EVAL_METHOD != 0
#error "the reference needs x86-64: long double the x87 format, double and float computed in their own precision"
#endif

namespace {

// Working type W, stored type S: every operation in W, a value rounded to S
// where the step stores or passes it.
template <typename W, typename S>
struct Step {
    W sigma, rho, beta, h, sixth;

    W dx(S x, S y) const { return (-W(x) + W(y)) * sigma; }
    W dy(S x, S y, S z) const
    {
        const W p = rho * W(x);
        const W q = p - W(y);
        const W r = W(x) * W(z);
        return q - r;
    }
    W dz(S x, S y, S z) const
    {
        const W p = -beta * W(z);
        const W q = W(x) * W(y);
        return p + q;
    }

    void operator()(S& x, S& y, S& z) const
    {
        const S k1x = S(dx(x, y) * h), k1y = S(dy(x, y, z) * h), k1z = S(dz(x, y, z) * h);
        S ax = S(W(k1x) * W(0.5) + W(x)), ay = S(W(k1y) * W(0.5) + W(y)), az = S(W(k1z) * W(0.5) + W(z));
        const S k2x = S(dx(ax, ay) * h), k2y = S(dy(ax, ay, az) * h), k2z = S(dz(ax, ay, az) * h);
        ax = S(W(k2x) * W(0.5) + W(x)), ay = S(W(k2y) * W(0.5) + W(y)), az = S(W(k2z) * W(0.5) + W(z));
        const S k3x = S(dx(ax, ay) * h), k3y = S(dy(ax, ay, az) * h), k3z = S(dz(ax, ay, az) * h);
        ax = S(W(x) + W(k3x)), ay = S(W(y) + W(k3y)), az = S(W(z) + W(k3z));
        const S k4x = S(dx(ax, ay) * h), k4y = S(dy(ax, ay, az) * h), k4z = S(dz(ax, ay, az) * h);
        x = S(combine(x, k1x, k2x, k3x, k4x));
        y = S(combine(y, k1y, k2y, k3y, k4y));
        z = S(combine(z, k1z, k2z, k3z, k4z));
    }

    W combine(S start, S k1, S k2, S k3, S k4) const
    {
        const W a = W(2) * W(k2);
        const W b = a + W(k1);
        const W c = W(2) * W(k3);
        const W d = b + c;
        const W e = d + W(k4);
        return e * sixth + W(start);
    }
};

template <typename W, typename S>
void rows_of(const Step<W, S>& step, int steps_a_row, int rows)
{
    S x = 0, y = 1, z = 1;
    std::vector<double> out;
    out.reserve(3 * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        for (int s = 0; s < steps_a_row; ++s) {
            step(x, y, z);
        }
        out.push_back(static_cast<double>(x));
        out.push_back(static_cast<double>(y));
        out.push_back(static_cast<double>(z));
    }
    std::fwrite(out.data(), sizeof(double), out.size(), stdout);
}

// 64-bit significand, round to nearest, exceptions masked: the x87 unit as
// the program's run has it, whatever this process started with.
void x87_extended_precision()
{
    unsigned short cw = 0;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    cw = static_cast<unsigned short>((cw & ~0x0F00u) | 0x0300u | 0x003Fu);
    __asm__ volatile("fldcw %0" : : "m"(cw));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: twinflux_variants_reference <sigma> <rho> <beta> <rows>\n");
        return 2;
    }
    x87_extended_precision();
    const double sigma = std::strtod(argv[1], nullptr);
    const double rho = std::strtod(argv[2], nullptr);
    const double beta = std::strtod(argv[3], nullptr);
    const int rows = std::atoi(argv[4]);
    const double h = 0.005;
    // Each format's nearest to 1/6, by its own correctly rounded division.
    using L = long double;
    const Step<L, double> program{L(sigma), L(rho), L(beta), L(h), L(1) / L(6)};
    const Step<double, double> binary64{sigma, rho, beta, h, 1.0 / 6.0};
    const Step<float, float> binary32{float(sigma), float(rho), float(beta), float(h), 1.0f / 6.0f};
    const Step<L, double> half_step{L(sigma), L(rho), L(beta), L(0.0025), L(1) / L(6)};
    rows_of(program, 1, rows);
    rows_of(binary64, 1, rows);
    rows_of(binary32, 1, rows);
    rows_of(half_step, 2, rows);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
