/*
 * Writes lists of name and value pairs as request bodies and reads them back. Both encoders keep
 * the order and repeated names; they differ in the characters left as they are, in the space and
 * in empty values, which encode() keeps as "name=".
 */
#include "core/FormEncoding.h"

#include <QStringList>
#include <QUrl>

namespace varnelo::FormEncoding {

namespace {
QByteArray percentEncode(const QString &text, const QByteArray &unreserved)
{
    return QUrl::toPercentEncoding(text, unreserved);
}

QByteArray formComponent(const QString &text)
{
    // Form encoding keeps only alphanumerics and "*-._"; spaces become "+".
    QByteArray encoded = percentEncode(text, QByteArrayLiteral("*"));
    // QUrl leaves "~" as it is, so it is replaced by hand. A "+" in the text is already "%2B" by
    // now: "a b+c" becomes "a+b%2Bc".
    encoded.replace("~", "%7E");
    encoded.replace("%20", "+");
    return encoded;
}

QByteArray uriComponent(const QString &text)
{
    // encodeURIComponent keeps alphanumerics and "-_.!~*'()".
    return percentEncode(text, QByteArrayLiteral("!*'()"));
}
} // namespace

QByteArray encode(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        out += formComponent(name) + '=' + formComponent(value);
    }
    return out;
}

QByteArray encodeUriComponents(const FormFields &fields)
{
    QByteArray out;
    for (const auto &[name, value] : fields) {
        if (value.isEmpty())
            continue;
        if (!out.isEmpty())
            out += '&';
        out += uriComponent(name) + '=' + uriComponent(value);
    }
    return out;
}

FormFields decode(const QByteArray &body)
{
    FormFields fields;
    for (const QByteArray &pair : body.split('&')) {
        if (pair.isEmpty())
            continue;
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c", and a bare "a" gets an empty
        // value.
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Must come before percent-decoding, or a "+" sent as "%2B" would turn into a space.
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields.append({QUrl::fromPercentEncoding(name), QUrl::fromPercentEncoding(value)});
    }
    return fields;
}

QStringList names(const FormFields &fields)
{
    QStringList out;
    for (const auto &field : fields)
        out << field.first;
    return out;
}

QString value(const FormFields &fields, const QString &name)
{
    for (const auto &field : fields)
        if (field.first == name)
            return field.second;
    // A missing name and an empty value look the same to the caller.
    return {};
}

} // namespace varnelo::FormEncoding
