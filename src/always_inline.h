#pragma once

// For the small arithmetic helpers of the integrator's hot path, which the
// compiler would otherwise leave as calls once they grow past its limits.
#if defined(__GNUC__)
#define TWINFLUX_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define TWINFLUX_ALWAYS_INLINE inline
#endif

// For code kept out of the hot path.
#if defined(__GNUC__)
#define TWINFLUX_NOINLINE __attribute__((noinline))
#else
#define TWINFLUX_NOINLINE
#endif

// For code that a run reaches rarely or never: laid out apart from the hot
// path, which then needs no register saves for it.
#if defined(__GNUC__)
#define TWINFLUX_COLD __attribute__((cold))
#else
#define TWINFLUX_COLD
#endif

// For the branches of the hot path that a run takes once in a great while.
#if defined(__GNUC__)
#define TWINFLUX_UNLIKELY(condition) __builtin_expect(!!(condition), 0)
#else
#define TWINFLUX_UNLIKELY(condition) (condition)
#endif
