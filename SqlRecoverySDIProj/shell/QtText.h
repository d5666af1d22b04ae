#pragma once
// The core's UTF-16 texts and Qt's, converted without a code page in between.

#include <QString>
#include <string>

inline QString qt(const std::u16string& text) { return QString::fromStdU16String(text); }
inline std::u16string core(const QString& text) { return text.toStdU16String(); }
