#include "protocol/ApiEncoder.h"

#include "core/LogChannels.h"

#include <QStringList>

namespace varnelo {

namespace {
bool isHexDigits(const QString &s)
{
    for (QChar c : s) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return !s.isEmpty();
}
} // namespace

QString ApiEncoder::hexStringWithLittleEncode(const QString &text)
{
    QStringList parts;
    parts.reserve(text.size());
    for (QChar ch : text) {
        const unsigned unit = ch.unicode();
        if (unit == 0xFFFF)
            continue; // an empty part, dropped when joining
        const unsigned value = unit <= 254 ? kBase8 - (unit ^ kFlip8) : kBase16 - (unit ^ kFlip16);
        QString hex = QString::number(value, 16);
        if (hex.size() % 2)
            hex.prepend(QLatin1Char('0'));
        parts.append(hex);
    }
    return parts.join(QLatin1Char('-'));
}

QString ApiEncoder::stringFromLittleDecode(const QString &text)
{
    if (text.isEmpty()) {
        logs::debug(QStringLiteral("stringFromLittleDecode - empty input, returning empty string"));
        return {};
    }
    QString out;
    const QStringList parts = text.split(QLatin1Char('-'));
    for (const QString &raw : parts) {
        QString part = raw.trimmed();
        if (part.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            part = part.mid(2);
        if (!isHexDigits(part)) {
            logs::debug(QStringLiteral("stringFromLittleDecode - skipping invalid part: ") + raw);
            continue;
        }
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok, 16);
        if (!ok || value > 0xFFFF) {
            logs::debug(QStringLiteral("stringFromLittleDecode - skipping out of range char code: ")
                        + (ok ? QString::number(value) : part));
            continue;
        }
        const unsigned v = unsigned(value);
        const unsigned unit = v <= 255 ? ((kBase8 - v) ^ kFlip8) & 0xFF : ((kBase16 - v) ^ kFlip16) & 0xFFFF;
        out.append(QChar(char16_t(unit)));
    }
    return out;
}

} // namespace varnelo
