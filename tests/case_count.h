#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// How many random cases a differential test checks: TWINFLUX_DIFF_CASES when
// set (CI sets ten million), else the given default. Anything but a whole
// positive number there fails the test that asked, rather than mean zero.
inline std::size_t case_count(std::size_t default_count)
{
    const char* text = std::getenv("TWINFLUX_DIFF_CASES");
    if (text == nullptr) {
        return default_count;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long count = std::strtoull(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || count == 0 || errno == ERANGE) {
        ADD_FAILURE() << "TWINFLUX_DIFF_CASES must be a whole positive number of cases, not \"" << text << "\"";
        return default_count;
    }
    return static_cast<std::size_t>(count);
}
