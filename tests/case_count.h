#pragma once

#include <cstddef>
#include <cstdlib>

// How many random cases a differential test checks: TWINFLUX_DIFF_CASES when
// set (CI sets ten million), else the given default.
inline std::size_t case_count(std::size_t default_count)
{
    const char* text = std::getenv("TWINFLUX_DIFF_CASES");
    return text != nullptr ? static_cast<std::size_t>(std::strtoull(text, nullptr, 10)) : default_count;
}
