#pragma once
// ODBC connection-string pieces. Every value is put in braces with "}"
// doubled, so a server, database or user name holding ";", "=", "{" or "}"
// stays one value and cannot add or override an attribute.

#include <string>

// "{" + value + "}" with every "}" inside doubled (NUL characters, which
// would end the string early, are dropped).
std::u16string odbcQuoted(const std::u16string& value);

// key + "=" + odbcQuoted(value) + ";".
std::u16string odbcAttribute(const std::u16string& key, const std::u16string& value);
