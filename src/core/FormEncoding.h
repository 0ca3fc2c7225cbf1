#pragma once
// The two body encodings the server speaks.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace varnelo {

using FormFields = QList<QPair<QString, QString>>;

namespace FormEncoding {
// application/x-www-form-urlencoded in UTF-8: reserved characters percent-encoded, a space as "+".
QByteArray encode(const FormFields &fields);
// Fields with empty values left out, names and values encoded as URI components (a space
// as "%20"), joined by "&".
QByteArray encodeUriComponents(const FormFields &fields);
// Reads a form-urlencoded body back (the demo server and tests); "+" is a space.
FormFields decode(const QByteArray &body);
// Names of the fields, in order (for log lines that must not show the values).
QStringList names(const FormFields &fields);
QString value(const FormFields &fields, const QString &name);
} // namespace FormEncoding

} // namespace varnelo
