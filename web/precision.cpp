// The explorer's other arithmetics, each the program's step in its order of
// operations (src/rk4_step.h): in IEEE double, in IEEE single, and the
// program's own Extended step at half the step size.

#include "precision.h"

#include <cfloat>

#include "explorer_module.h"
#include "extended.h"
#include "looks.h"
#include "lorenz.h"
#include "rk4_step.h"

// Each variant's number as its record in web/shared/roles.js gives it.
#define TWINFLUX_CHECK_VARIANT(member, number)                                                                       \
    static_assert(static_cast<int>(Variant::member) == (number), "web/shared/roles.js numbers Variant::" #member " otherwise");
TWINFLUX_VARIANT_MEMBERS(TWINFLUX_CHECK_VARIANT)
#undef TWINFLUX_CHECK_VARIANT

// The page compares these bit for bit with a native build: double and float
// must be IEEE's, each operation rounded once, as SSE2 and WebAssembly do.
// The x87 unit would carry them wider, a fused multiply-add would skip a
// rounding, and elsewhere nobody has checked.
#if !defined(__wasm__) && !defined(__x86_64__)
#error "the explorer's IEEE variants are built for WebAssembly and x86-64 only"
#endif
#if FLT_EVAL_METHOD != 0 || defined(__FAST_MATH__)
#error "the explorer's IEEE variants need double and float computed in their own precision"
#endif
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {

// An IEEE value (T double or float) as an operand of the step: every
// operation on it is T's own, rounded to T; widening and rounding to
// double leave it as it is.
template <typename T>
struct Ieee {
    T value;

    Ieee() = default;
    static Ieee of(T v)
    {
        Ieee r;
        r.value = v;
        return r;
    }
    // The step's one sixth: the T nearest the double nearest the Extended
    // constant, which is the T nearest 1/6 (a test checks it).
    explicit Ieee(Extended v) : value(static_cast<T>(narrow(v))) {}
};

template <typename T>
Ieee<T> operator-(Ieee<T> a)
{
    return Ieee<T>::of(-a.value);
}

template <typename T>
Ieee<T> operator+(Ieee<T> a, Ieee<T> b)
{
    return Ieee<T>::of(a.value + b.value);
}

template <typename T>
Ieee<T> operator-(Ieee<T> a, Ieee<T> b)
{
    return Ieee<T>::of(a.value - b.value);
}

template <typename T>
Ieee<T> operator*(Ieee<T> a, Ieee<T> b)
{
    return Ieee<T>::of(a.value * b.value);
}

template <typename T>
Ieee<T> widen(Ieee<T> v)
{
    return v;
}

template <typename T>
Ieee<T> round_to_double(Ieee<T> v)
{
    return v;
}

template <typename T>
Ieee<T> half(Ieee<T> v)
{
    return Ieee<T>::of(v.value * static_cast<T>(0.5));
}

template <typename T>
Ieee<T> twice(Ieee<T> v)
{
    return Ieee<T>::of(static_cast<T>(2) * v.value);
}

// The T nearest the double v.
template <typename T>
Ieee<T> nearest(double v)
{
    return Ieee<T>::of(static_cast<T>(v));
}

template <typename T>
void ieee_rows(const double* xyz, int rows, double* out, double sigma, double rho, double beta)
{
    using O = Ieee<T>;
    const Parameters<O> p{nearest<T>(sigma), nearest<T>(rho), nearest<T>(beta), nearest<T>(h)};
    Triple<O> at{nearest<T>(xyz[0]), nearest<T>(xyz[1]), nearest<T>(xyz[2])};
    for (int r = 0; r < rows; ++r) {
        at = step(at, p);
        out[3 * r] = static_cast<double>(at.x.value);
        out[3 * r + 1] = static_cast<double>(at.y.value);
        out[3 * r + 2] = static_cast<double>(at.z.value);
    }
}

// The program's step with h / 2, the double nearest 0.0025 (two a row of the table).
void half_step_rows(const double* xyz, int rows, double* out, double sigma, double rho, double beta)
{
    double x = xyz[0];
    double y = xyz[1];
    double z = xyz[2];
    for (int r = 0; r < rows; ++r) {
        rk4_step_sized(x, y, z, sigma, rho, beta, h / 2);
        out[3 * r] = x;
        out[3 * r + 1] = y;
        out[3 * r + 2] = z;
    }
}

// The program's own step, as the explorer runs its pairs.
void program_rows(const double* xyz, int rows, double* out, double sigma, double rho, double beta)
{
    double at[3] = {xyz[0], xyz[1], xyz[2]};
    for (int r = 0; r < rows; ++r) {
        explore_advance(at, 1, 1, sigma, rho, beta);
        out[3 * r] = at[0];
        out[3 * r + 1] = at[1];
        out[3 * r + 2] = at[2];
    }
}

} // namespace

bool explore_variant_rows(int variant, const double* xyz, int rows, double* out, double sigma, double rho,
                          double beta)
{
    switch (static_cast<Variant>(variant)) {
    case Variant::program:
        program_rows(xyz, rows, out, sigma, rho, beta);
        return true;
    case Variant::binary64:
        ieee_rows<double>(xyz, rows, out, sigma, rho, beta);
        return true;
    case Variant::binary32:
        ieee_rows<float>(xyz, rows, out, sigma, rho, beta);
        return true;
    case Variant::half_step:
        half_step_rows(xyz, rows, out, sigma, rho, beta);
        return true;
    }
    return false;
}

float explore_one_sixth_binary32()
{
    return Ieee<float>(ONE_SIXTH).value;
}

double explore_one_sixth_binary64()
{
    return Ieee<double>(ONE_SIXTH).value;
}

#if defined(__wasm__)
extern "C" {
[[clang::export_name("explore_variant_rows")]] int explore_variant_rows_export(int variant, const double* xyz, int rows,
                                                                              double* out, double sigma, double rho,
                                                                              double beta)
{
    return explore_variant_rows(variant, xyz, rows, out, sigma, rho, beta) ? 1 : 0;
}
}
#endif
