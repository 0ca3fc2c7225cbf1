#pragma once
// The one HTTPS client: form POST, GET and HEAD with a per-request deadline that runs on the
// injectable clock. Certificates are always verified (system store plus the build's extra CA);
// redirects are never followed, a 3xx reply is returned as it is.
// It never throws: transport failures come back classified in HttpResponse::failure.
// A body is read up to kMaxBodyBytes: a larger one is refused, not held in memory.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QUrl>
#include <functional>
#include <optional>

namespace varnelo {

class Clock;

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpFailure
{
    enum class Kind {
        HostLookup,       // the server's name could not be resolved
        Connection,       // the socket could not be opened, or broke
        TransportTimeout, // the network stack gave up waiting
        Deadline,         // the caller's own time-out ran out
        Tls,              // the certificate or the handshake was refused
        TooLarge,         // the reply's body is larger than any reply of the service can be
        Cancelled,        // ended by cancelAll(): the session it belonged to is over
        Other,
    };
    Kind kind = Kind::Other;
    QString text;
    QString typeName;

    // Connection failures in the wide sense: a failed name lookup or a broken socket.
    bool isConnectionFailure() const { return kind == Kind::HostLookup || kind == Kind::Connection; }
};

struct HttpResponse
{
    int status = 0;
    QByteArray reasonPhrase;
    QByteArray body;
    HttpHeaders headers;
    QByteArray contentType;
    qint64 elapsedMs = 0;
    std::optional<HttpFailure> failure;

    bool ok() const { return !failure.has_value(); }
    // The body decoded with the charset the content type declares; UTF-8 when none.
    QString bodyText() const;
};

class HttpClient : public QObject
{
    Q_OBJECT
public:
    // Well above the largest reply of the service (a login of hundreds of courses is some 13 MB).
    static constexpr qint64 kMaxBodyBytes = 32 * 1024 * 1024;

    HttpClient(Clock &clock, QList<QSslCertificate> extraCaCertificates, QObject *parent = nullptr);
    // The certificates are read when the first request needs them: reading them loads the TLS
    // library, which the application's first frame need not wait for.
    using CaSource = std::function<QList<QSslCertificate>()>;
    HttpClient(Clock &clock, CaSource extraCaCertificates, QObject *parent = nullptr);

    // timeoutMs <= 0: no deadline of our own. owner: the request ends (a Cancelled failure) when
    // that object goes, e.g. a playback report with the player that sent it.
    QCoro::Task<HttpResponse> post(QUrl url, HttpHeaders headers, QByteArray body, qint64 timeoutMs = 0,
                                   const QObject *owner = nullptr);
    QCoro::Task<HttpResponse> get(QUrl url, HttpHeaders headers, qint64 timeoutMs = 0);
    QCoro::Task<HttpResponse> head(QUrl url, HttpHeaders headers = {}, qint64 timeoutMs = 0);

    Clock &clock() const { return m_clock; }
    const QList<QSslCertificate> &extraCaCertificates() const;
    // Requests sent and not yet answered or failed.
    int requestsInFlight() const { return m_inFlight; }
    // Ends every open request now: each completes with a Cancelled failure. A logout calls it
    // so that no reply of the session that ended can act after it.
    void cancelAll();

protected:
    enum class Method { Get, Post, Head };
    // Where every request goes. A subclass may answer without a network: the fuzzing of whole
    // reply paths, where a socket per input would cost far more than the code under test.
    virtual QCoro::Task<HttpResponse> send(Method method, QUrl url, HttpHeaders headers, QByteArray body,
                                           qint64 timeoutMs, const QObject *owner = nullptr);

private:
    Clock &m_clock;
    mutable CaSource m_caSource;
    mutable QList<QSslCertificate> m_extraCas;
    // The TLS layer under Qt's access manager keeps every session it has negotiated (the
    // server's certificate and its key, some 3 KB each) for as long as the manager lives: a
    // study session on a network that drops connections would keep growing. So a manager
    // is replaced, when no request is open, once it has made this many TLS connections; the
    // cost is one more handshake.
    static constexpr int kHandshakesPerAccessManager = 32;
    QNetworkAccessManager *m_nam = nullptr; // a child; the one that takes new requests
    int m_handshakes = 0;                   // TLS connections m_nam has made
    int m_inFlight = 0;
    QList<QPointer<QNetworkReply>> m_open;

    void makeAccessManager();
    void renewAccessManagerWhenIdle();
};

} // namespace varnelo
