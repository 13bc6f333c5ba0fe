#pragma once

#include <string>

// The digest of the table that every build must write.
inline const std::string TABLE_SHA256 = "c76fd1c79b654922736b23632a61aeffa65a90ae184b0208ca2c0dedf70904fa";

// Lower-case hex SHA-256 of data.
std::string sha256_hex(const std::string& data);
