#pragma once
// Looks for secrets in captured text and in every file under a folder: each in clear and in
// the encodings a careless writer would use (base64, percent and form encoding, hex, UTF-16).

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace varnelo::test {

struct SecretForm
{
    QString name;
    QByteArray bytes;
};

inline QList<SecretForm> secretForms(const QString &secret)
{
    const QByteArray raw = secret.toUtf8();
    // Only the base64 characters that do not depend on what follows the secret, so it is
    // found inside a longer encoded text too.
    const auto stableBase64 = [&raw](QByteArray::Base64Options options) {
        return raw.toBase64(options).left(raw.size() / 3 * 4);
    };
    QByteArray formEncoded = QUrl::toPercentEncoding(secret, " ");
    formEncoded.replace(' ', '+');
    const QList<SecretForm> all{
        {QStringLiteral("clear"), raw},
        {QStringLiteral("base64"), stableBase64(QByteArray::Base64Encoding)},
        {QStringLiteral("base64url"), stableBase64(QByteArray::Base64UrlEncoding)},
        {QStringLiteral("percent-encoded"), QUrl::toPercentEncoding(secret)},
        {QStringLiteral("form-encoded"), formEncoded},
        {QStringLiteral("hex"), raw.toHex()},
        {QStringLiteral("UTF-16"), QByteArray(reinterpret_cast<const char *>(secret.utf16()), secret.size() * 2)},
    };
    QList<SecretForm> forms;
    for (const SecretForm &form : all) {
        // Too short to tell from chance; and one form per distinct byte string.
        const bool seen =
            std::any_of(forms.begin(), forms.end(), [&](const SecretForm &f) { return f.bytes == form.bytes; });
        if (form.bytes.size() >= 4 && !seen)
            forms.append(form);
    }
    return forms;
}

// "secret #i (form)" for each secret found in data, where i is its index in secrets.
inline QStringList secretsIn(const QByteArray &data, const QStringList &secrets)
{
    QStringList found;
    for (qsizetype i = 0; i < secrets.size(); ++i)
        for (const SecretForm &form : secretForms(secrets[i]))
            if (data.contains(form.bytes))
                found.append(QStringLiteral("secret #%1 (%2)").arg(i).arg(form.name));
    return found;
}

// "path: secret #i (form)" for every file under dir that holds a secret; empty when none does.
// Also the number of files read, so a caller can tell an empty folder from a clean one.
inline QStringList filesHoldingSecrets(const QString &dir, const QStringList &secrets, int *filesRead = nullptr)
{
    QStringList found;
    int count = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            found.append(path + QStringLiteral(": unreadable"));
            continue;
        }
        ++count;
        for (const QString &hit : secretsIn(file.readAll(), secrets))
            found.append(path + QStringLiteral(": ") + hit);
    }
    if (filesRead)
        *filesRead = count;
    return found;
}

} // namespace varnelo::test
