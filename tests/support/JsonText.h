#pragma once
// A JSON value written as text in a test table; a fixture that does not parse stops the test
// program at once instead of passing as an empty value.

#include "core/Json.h"

#include <QString>

namespace varnelo::test {

inline Json parsed(const QString &text)
{
    auto value = json::parse(text.toUtf8());
    if (!value)
        qFatal("bad fixture: %s", qPrintable(text));
    return *value;
}

} // namespace varnelo::test
