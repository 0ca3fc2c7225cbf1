#pragma once
// The scrambled form of the application-version text. The server decodes it with the same
// constants (the demo server links this very code).

#include <QString>

namespace varnelo {

class ApiEncoder
{
public:
    // First rule, code units 0..254: a fixed 8-bit flip, then a subtraction from 0xFF.
    static constexpr unsigned kFlip8 = 0x5A;
    static constexpr unsigned kBase8 = 0xFF;
    // Second rule, code units 255..65534: a fixed 16-bit flip, then a subtraction from 0xFFFF.
    // Every code unit except those of the 0x5A00..0x5AFF block maps above 255.
    static constexpr unsigned kFlip16 = 0xA5C3;
    static constexpr unsigned kBase16 = 0xFFFF;

    // Lowercase hex parts of even length joined by "-"; empty text on failure.
    static QString hexStringWithLittleEncode(const QString &text);
    // The plain text of a scrambled text; skips parts that are not hexadecimal; logs each skip.
    static QString stringFromLittleDecode(const QString &text);
};

} // namespace varnelo
