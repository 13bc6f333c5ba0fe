#pragma once

#include <cstddef>
#include <string>

// The size and digest of the table that every build must write, as the build
// gives them.
constexpr std::size_t TABLE_SIZE = TWINFLUX_TABLE_SIZE;
inline const std::string TABLE_SHA256 = TWINFLUX_TABLE_SHA256;

// Lower-case hex SHA-256 of data.
std::string sha256_hex(const std::string& data);
