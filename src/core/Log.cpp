#include "core/Log.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <map>

namespace varnelo {

namespace {
struct LogState
{
    std::map<int, Log::Sink> sinks;
    int nextId = 1;
    bool console = true;
};

LogState &state()
{
    static LogState s;
    return s;
}

bool isSecretKey(const std::string &key)
{
    return key == "login_token" || key == "student_account_encrypted_2_password" || key == "token"
        || key == "access_token";
}

bool isPasswordKey(const std::string &key)
{
    return key == "user_password" || key == "password";
}

bool looksLikeFramedToken(const std::string &s)
{
    return s.size() >= 3 && s.front() == '|' && s.back() == '|';
}

const QRegularExpression &framedTokenPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(\|[^|\s"&]{2,}\|)"));
    return re;
}

const QRegularExpression &pathTokenPattern()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9]{32,}$"));
    return re;
}
} // namespace

void Log::tagged(const char *tag, const QString &text)
{
    line(QLatin1Char('[') + QLatin1String(tag) + QStringLiteral("] ") + text);
}

void Log::line(const QString &text)
{
    auto &s = state();
    if (s.console) {
        const QByteArray utf8 = text.toUtf8();
        std::fwrite(utf8.constData(), 1, size_t(utf8.size()), stderr);
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // Copy first: a sink may remove itself while being called.
    const auto sinks = s.sinks;
    for (const auto &[id, sink] : sinks)
        sink(text);
}

int Log::addSink(Sink sink)
{
    auto &s = state();
    const int id = s.nextId++;
    s.sinks.emplace(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) { state().sinks.erase(id); }

void Log::setConsoleEnabled(bool enabled) { state().console = enabled; }

QString Log::maskToken(const QString &token)
{
    return QStringLiteral("<%1 chars>").arg(token.size());
}

QString Log::maskUrl(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid())
        return QStringLiteral("<invalid url>");
    QStringList segments = parsed.path().split(QLatin1Char('/'));
    for (QString &segment : segments) {
        if (pathTokenPattern().match(segment).hasMatch())
            segment = maskToken(segment);
    }
    QString masked = parsed.scheme() + QStringLiteral("://") + parsed.authority() + segments.join(QLatin1Char('/'));
    if (parsed.hasQuery())
        masked += QStringLiteral("?<query>");
    return masked;
}

Json Log::maskJson(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isPasswordKey(it.key()))
                out[it.key()] = "***";
            else if (isSecretKey(it.key()) && it.value().is_string())
                out[it.key()] = json::str(maskToken(json::qstr(it.value().get<std::string>())));
            else
                out[it.key()] = maskJson(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &item : value)
            out.push_back(maskJson(item));
        return out;
    }
    if (value.is_string() && looksLikeFramedToken(value.get<std::string>()))
        return json::str(maskToken(json::qstr(value.get<std::string>())));
    return value;
}

QString Log::maskBody(const QByteArray &body)
{
    if (auto parsed = json::parse(body); parsed && (parsed->is_object() || parsed->is_array()))
        return json::dump(maskJson(*parsed));
    QString text = QString::fromUtf8(body);
    // Form bodies: hide the password value whatever it is.
    static const QRegularExpression password(QStringLiteral("((?:^|&)(?:user_)?password=)[^&]*"));
    text.replace(password, QStringLiteral("\\1***"));
    QString out;
    qsizetype last = 0;
    auto it = framedTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += maskToken(m.captured());
        last = m.capturedEnd();
    }
    out += text.mid(last);
    // Percent-encoded framed tokens in form bodies ("%7C...%7C").
    static const QRegularExpression encoded(QStringLiteral("%7C[^&%]{2,}%7C"), QRegularExpression::CaseInsensitiveOption);
    QString result;
    last = 0;
    auto jt = encoded.globalMatch(out);
    while (jt.hasNext()) {
        const auto m = jt.next();
        result += out.mid(last, m.capturedStart() - last);
        result += maskToken(QUrl::fromPercentEncoding(m.captured().toUtf8()));
        last = m.capturedEnd();
    }
    result += out.mid(last);
    return result;
}

} // namespace varnelo
