#include "core/HttpClient.h"

#include "core/Clock.h"

#include <QCoro/QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QStringDecoder>
#include <algorithm>
#include <memory>

namespace varnelo {

namespace {
// What a declared length may reserve at once; a larger body (up to the cap) grows as it comes.
constexpr qint64 kMaxReservedBody = 16 * 1024 * 1024;

HttpFailure classify(QNetworkReply::NetworkError error, const QString &errorString, const QUrl &url, bool deadline,
                     bool tooLarge, bool cancelled)
{
    using K = HttpFailure::Kind;
    if (cancelled)
        return {K::Cancelled, QStringLiteral("Request cancelled"), QStringLiteral("RequestCancelled")};
    if (deadline)
        return {K::Deadline, QStringLiteral("Request deadline exceeded"), QStringLiteral("DeadlineExceeded")};
    if (tooLarge)
        return {K::TooLarge,
                QStringLiteral("Reply too large: the server sent more than %1 bytes").arg(HttpClient::kMaxBodyBytes),
                QStringLiteral("ReplyTooLarge")};
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return {K::HostLookup, QStringLiteral("Failed host lookup: '%1' (%2)").arg(url.host(), errorString),
                QStringLiteral("ConnectionFailure")};
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return {K::Connection, QStringLiteral("Connection failed: ") + errorString,
                QStringLiteral("ConnectionFailure")};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return {K::TransportTimeout, QStringLiteral("Connection timeout: ") + errorString,
                QStringLiteral("TransportTimeout")};
    case QNetworkReply::SslHandshakeFailedError:
        return {K::Tls, QStringLiteral("TLS handshake failed: ") + errorString, QStringLiteral("TlsFailure")};
    default:
        return {K::Other, errorString, QStringLiteral("TransportFailure")};
    }
}
} // namespace

QString HttpResponse::bodyText() const
{
    QByteArray charset = "UTF-8";
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        charset = contentType.mid(at + 8).split(';').first().trimmed();
        charset.replace('"', "");
    }
    QStringDecoder decoder(charset.constData());
    if (!decoder.isValid())
        return QString::fromUtf8(body);
    return decoder.decode(body);
}

HttpClient::HttpClient(Clock &clock, QList<QSslCertificate> extraCaCertificates, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_extraCas(std::move(extraCaCertificates))
{
    makeAccessManager();
}

HttpClient::HttpClient(Clock &clock, CaSource extraCaCertificates, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_caSource(std::move(extraCaCertificates))
{
    makeAccessManager();
}

void HttpClient::makeAccessManager()
{
    m_nam = new QNetworkAccessManager(this);
    m_nam->setAutoDeleteReplies(false);
}

void HttpClient::renewAccessManagerWhenIdle()
{
    if (m_handshakes < kHandshakesPerAccessManager || m_inFlight > 0)
        return;
    m_handshakes = 0;
    // Deleted later, not now: this runs while the last reply is still emitting its finished().
    m_nam->deleteLater();
    makeAccessManager();
}

void HttpClient::cancelAll()
{
    const QList<QPointer<QNetworkReply>> open = std::exchange(m_open, {});
    for (const QPointer<QNetworkReply> &reply : open)
        if (reply && reply->isRunning()) {
            reply->setProperty("varneloCancelled", true);
            reply->abort();
        }
}

const QList<QSslCertificate> &HttpClient::extraCaCertificates() const
{
    if (m_caSource)
        m_extraCas = std::exchange(m_caSource, nullptr)();
    return m_extraCas;
}

QCoro::Task<HttpResponse> HttpClient::post(QUrl url, HttpHeaders headers, QByteArray body, qint64 timeoutMs,
                                           const QObject *owner)
{
    return send(Method::Post, std::move(url), std::move(headers), std::move(body), timeoutMs, owner);
}

QCoro::Task<HttpResponse> HttpClient::get(QUrl url, HttpHeaders headers, qint64 timeoutMs)
{
    return send(Method::Get, std::move(url), std::move(headers), {}, timeoutMs);
}

QCoro::Task<HttpResponse> HttpClient::head(QUrl url, HttpHeaders headers, qint64 timeoutMs)
{
    return send(Method::Head, std::move(url), std::move(headers), {}, timeoutMs);
}

QCoro::Task<HttpResponse> HttpClient::send(Method method, QUrl url, HttpHeaders headers, QByteArray body,
                                           qint64 timeoutMs, const QObject *owner)
{
    QNetworkRequest request(url);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (const QList<QSslCertificate> &cas = extraCaCertificates(); !cas.isEmpty())
        tls.addCaCertificates(cas);
    request.setSslConfiguration(tls);
    // A redirect is never followed: a 307 would send the login form, password included, to
    // whatever place the reply names. The 3xx comes back as a status like any other.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QElapsedTimer stopwatch;
    stopwatch.start();
    ++m_inFlight;
    const auto done = qScopeGuard([this] {
        --m_inFlight;
        renewAccessManagerWhenIdle();
    });
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(nullptr,
                                                                    [](QNetworkReply *r) { r->deleteLater(); });
    switch (method) {
    case Method::Get:
        reply.reset(m_nam->get(request));
        break;
    case Method::Post:
        reply.reset(m_nam->post(request, body));
        break;
    case Method::Head:
        reply.reset(m_nam->head(request));
        break;
    }

    m_open.append(QPointer<QNetworkReply>(reply.get()));
    const auto forget = qScopeGuard([this, r = reply.get()] {
        m_open.removeIf([r](const QPointer<QNetworkReply> &open) { return !open || open == r; });
    });

    // The reply is the connection's context: the link goes with the reply, whichever goes first.
    if (owner)
        connect(owner, &QObject::destroyed, reply.get(), [r = reply.get()] {
            if (r->isRunning()) {
                r->setProperty("varneloCancelled", true);
                r->abort();
            }
        });

    // Counts every new TLS connection, Qt's own silent retries of a dropped one included.
    connect(reply.get(), &QNetworkReply::encrypted, this, [this] { ++m_handshakes; });

    // The deadline runs on the injectable clock, so tests can pass 60 s in an instant.
    auto deadlineHit = std::make_shared<bool>(false);
    std::unique_ptr<ClockTimer> deadline;
    if (timeoutMs > 0) {
        deadline.reset(m_clock.createTimer());
        deadline->setSingleShot(true);
        QPointer<QNetworkReply> guard(reply.get());
        connect(deadline.get(), &ClockTimer::timeout, deadline.get(), [guard, deadlineHit] {
            if (guard && guard->isRunning()) {
                *deadlineHit = true;
                guard->abort();
            }
        });
        deadline->start(timeoutMs);
    }

    // The body is taken as it arrives, into room reserved from its declared length: read whole
    // at the end, a reply of megabytes would be copied into fresh memory in one go, and the
    // UI thread would stall for tens of milliseconds on the copy and its page faults.
    QByteArray received;
    QObject bodyReader; // ends the two connections below before `received` goes
    auto tooLarge = std::make_shared<bool>(false);
    // A HEAD reply's length describes a body that never comes: nothing to reserve or refuse.
    if (method != Method::Head) {
        connect(reply.get(), &QNetworkReply::metaDataChanged, &bodyReader, [&received, r = reply.get()] {
            const qint64 declared = r->header(QNetworkRequest::ContentLengthHeader).toLongLong();
            if (declared > 0 && received.isEmpty())
                received.reserve(qsizetype(std::min(declared, kMaxReservedBody)));
        });
        connect(reply.get(), &QNetworkReply::downloadProgress, reply.get(),
                [r = reply.get(), tooLarge](qint64 arrived, qint64 total) {
                    if ((arrived > kMaxBodyBytes || total > kMaxBodyBytes) && r->isRunning()) {
                        *tooLarge = true;
                        r->abort();
                    }
                });
    }
    // Straight into that room: readAll() would first copy what has come into a buffer of its own.
    const auto take = [&received, r = reply.get()] {
        const qint64 available = r->bytesAvailable();
        if (available <= 0)
            return;
        const qsizetype before = received.size();
        received.resize(before + qsizetype(available));
        const qint64 read = r->read(received.data() + before, available);
        received.resize(before + qsizetype(std::max<qint64>(read, 0)));
    };
    connect(reply.get(), &QNetworkReply::readyRead, &bodyReader, take);

    co_await qCoro(reply.get()).waitForFinished();
    deadline.reset();

    HttpResponse response;
    response.elapsedMs = stopwatch.elapsed();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The headers may have come before the connection broke: a body cut off on its way is a
    // failure, not a reply. Errors from 100 up only restate the HTTP status.
    const bool cancelled = reply->property("varneloCancelled").toBool();
    const bool transportBroke =
        reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ProxyConnectionRefusedError;
    if (status.isValid() && !*deadlineHit && !*tooLarge && !cancelled && !transportBroke) {
        response.status = status.toInt();
        response.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        take();
        response.body = std::move(received);
        response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append(pair);
        co_return response;
    }
    response.failure = classify(reply->error(), reply->errorString(), url, *deadlineHit, *tooLarge, cancelled);
    co_return response;
}

} // namespace varnelo
