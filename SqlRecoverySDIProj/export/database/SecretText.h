#pragma once
// Keeping a password out of every text a user, a log or a file could see.

#include <string>

// text with every occurrence of secret (as typed, and in its ODBC-quoted
// form "{...}" with "}" doubled) replaced by asterisks. An empty secret
// changes nothing.
std::u16string scrubSecret(const std::u16string& text, const std::u16string& secret);

// Overwrites the characters of text with zeros before it is released, so a
// connection string holding a password does not linger in freed memory.
void wipeSecret(std::u16string& text);
