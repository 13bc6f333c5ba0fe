#pragma once

// For the small arithmetic helpers of the integrator's hot path, which the
// compiler would otherwise leave as calls once they grow past its limits.
#if defined(__GNUC__)
#define TWINFLUX_ALWAYS_INLINE __attribute__((always_inline)) inline
#else
#define TWINFLUX_ALWAYS_INLINE inline
#endif
