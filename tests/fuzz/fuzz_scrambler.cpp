// The scrambled application-version text: scrambling then unscrambling gives the text back,
// and unscrambling any text (a server's or an attacker's) never fails.
#include "FuzzSupport.h"

#include "protocol/ApiEncoder.h"

#include <cstring>

using namespace varnelo;

namespace {

// The code units the scrambling is defined for: 0xFFFF is dropped, and the 0x5A00..0x5AFF
// block lands on the 8-bit rule's range.
bool hasUnscramblableUnit(const QString &text)
{
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == 0xFFFF || (u >= 0x5A00 && u <= 0x5AFF))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    // The bytes as UTF-16 code units, lone surrogates included.
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, (size / 2) * 2);

    const QString scrambled = ApiEncoder::hexStringWithLittleEncode(text);
    fuzz::check(hasUnscramblableUnit(text) || ApiEncoder::stringFromLittleDecode(scrambled) == text,
                "unscrambling gives the scrambled text back");

    (void)ApiEncoder::stringFromLittleDecode(QString::fromLatin1(fuzz::bytes(data, size)));
    return 0;
}
