#pragma once
// Text rules shared by the host's operations: UTF-8 checks, display forms, trimming, system reasons.
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace velltax::base {

// The length of the well-formed UTF-8 sequence at `p` (a byte beyond ASCII), or, negated, the
// length of its maximal subpart when it is not well-formed (at least 1): the part that one
// U+FFFD replaces.
long utf8_sequence(const unsigned char* p, const unsigned char* end);

// True when the bytes are well-formed UTF-8 throughout.
bool is_valid_utf8(std::string_view bytes);

// The bytes read as UTF-8, each invalid sequence (maximal subpart) replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// A path as shown in messages and results.
std::string display_path(const std::filesystem::path& p);

// Removes leading and trailing characters with the Unicode White_Space property.
std::string trim_white_space(std::string_view text);

// The system's reason for an error number: "No such file or directory (os error 2)".
std::string os_reason(int error_number);

// The failure "{stem}{the system's reason}", of the kind the error number tells.
inline Failure os_failure(std::string stem, int error_number) {
  return {std::move(stem) + os_reason(error_number), error_kind_of(error_number)};
}

// Reason given for a file whose bytes are not UTF-8.
inline constexpr std::string_view kNotUtf8Reason = "stream did not contain valid UTF-8";

}  // namespace velltax::base
