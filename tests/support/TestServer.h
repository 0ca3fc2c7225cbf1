#pragma once
// An HTTPS/1.1 peer on 127.0.0.1 with a random port, a test CA and scripted replies:
// statuses, bodies, replies held back forever (for deadline tests) and connection resets.

#include "core/FormEncoding.h"
#include "core/Json.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslServer>
#include <functional>
#include <memory>

namespace varnelo::test {

struct TestRequest
{
    QByteArray method;
    QByteArray path; // with the query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;
    FormFields form() const { return FormEncoding::decode(body); }
    QString field(const QString &name) const { return FormEncoding::value(form(), name); }
};

struct TestReply
{
    enum class Action { Respond, Hold, Reset };
    Action action = Action::Respond;
    int status = 200;
    QByteArray reason = "OK";
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers; // more header lines, such as Location

    static TestReply json(const Json &body, int status = 200, QByteArray reason = "OK");
    static TestReply text(QByteArray body, int status = 200, QByteArray reason = "OK");
    static TestReply redirect(int status, QByteArray reason, QByteArray location);
    static TestReply hold();  // never answers
    static TestReply reset(); // closes the connection without answering
};

class TestServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<TestReply(const TestRequest &)>;

    explicit TestServer(QObject *parent = nullptr);
    ~TestServer() override;

    quint16 port() const;
    QString origin() const; // https://127.0.0.1:<port>

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // The same reply to every request.
    void replyWith(TestReply reply);

    const QList<TestRequest> &requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    // Requests received but not answered yet (held).
    int heldCount() const;
    // Answers every held request now, with replies made by handler.
    void releaseHeld(const Handler &handler);
    void clearRequests() { m_requests.clear(); }

    // The CA that signed this server's certificate: trust it in the client under test.
    static QList<QSslCertificate> caCertificates();
    static QString caFile();

Q_SIGNALS:
    void requestReceived();

private:
    struct Connection;
    void onReadyRead(QSslSocket *socket);

    QSslServer m_server;
    Handler m_handler;
    QList<TestRequest> m_requests;
    std::map<QSslSocket *, std::unique_ptr<Connection>> m_connections;
};

} // namespace varnelo::test
