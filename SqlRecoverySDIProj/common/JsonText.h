#pragma once
// JSON string literals: the command line's --json output, recovery.json.

#include <string>
#include <string_view>

// The UTF-8 text as a quoted JSON string: quote, backslash and control
// characters escaped.
std::string jsonString(std::string_view utf8);
