/*
 * Answers HTTP/1.1 requests over TLS on a loopback port with replies chosen by a handler. Each
 * accepted socket has a Connection that gathers bytes until onReadyRead can cut out a whole
 * request, which is recorded, passed to the handler and then answered, held or cut off. A held
 * request waits in its Connection until releaseHeld supplies the reply. Sockets are served by
 * signals, so the event loop must run for anything to happen.
 */
#include "support/TestServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace varnelo::test {

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Ends the test program at once, so a missing certificate does not show up later as a puzzling
    // TLS failure.
    if (!f.open(QIODevice::ReadOnly))
        qFatal("test certificate missing: %s", qPrintable(path));
    return f.readAll();
}
} // namespace

// The buffer holds bytes not yet taken as a request; heldRequest has meaning only while held is
// true.
struct TestServer::Connection
{
    QByteArray buffer;
    bool held = false;
    TestRequest heldRequest;
};

namespace {
QByteArray httpResponse(const TestRequest &request, const TestReply &reply)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    // The connection stays open, so the client finds the end of the body by this length: 5 for the
    // body "moved". A HEAD reply states the length too but carries no body.
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    for (const auto &[name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (request.method != "HEAD")
        out += reply.body;
    return out;
}
} // namespace

QByteArray TestRequest::header(const QByteArray &name) const
{
    // The first match wins, whatever its case. A missing header gives an empty value, just as an
    // empty one does.
    for (const auto &[n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

TestReply TestReply::json(const Json &body, int status, QByteArray reason)
{
    TestReply r;
    r.status = status;
    r.reason = std::move(reason);
    r.body = json::dumpUtf8(body);
    return r;
}

TestReply TestReply::text(QByteArray body, int status, QByteArray reason)
{
    TestReply r;
    r.status = status;
    r.reason = std::move(reason);
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(body);
    return r;
}

TestReply TestReply::redirect(int status, QByteArray reason, QByteArray location)
{
    TestReply r = text("moved", status, std::move(reason));
    r.headers.append({"Location", std::move(location)});
    return r;
}

TestReply TestReply::hold()
{
    // Status and body stay unused here, since onReadyRead returns before it builds a response.
    TestReply r;
    r.action = Action::Hold;
    return r;
}

TestReply TestReply::reset()
{
    TestReply r;
    r.action = Action::Reset;
    return r;
}

QString TestServer::caFile() { return QStringLiteral(VARNELO_TEST_CERT_DIR "/ca.pem"); }

QList<QSslCertificate> TestServer::caCertificates() { return QSslCertificate::fromData(readFile(caFile()), QSsl::Pem); }

TestServer::TestServer(QObject *parent)
    : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(
        QSslCertificate(readFile(QStringLiteral(VARNELO_TEST_CERT_DIR "/server.pem")), QSsl::Pem));
    config.setPrivateKey(QSslKey(readFile(QStringLiteral(VARNELO_TEST_CERT_DIR "/server.key")), QSsl::Rsa, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    m_server.setSslConfiguration(config);
    // Until a test sets its own handler, requests get an empty JSON object.
    m_handler = [](const TestRequest &) { return TestReply::json(Json::object()); };

    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        // Several connections may be queued by the time the slot runs, so it drains them.
        while (m_server.hasPendingConnections()) {
            auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection());
            if (!socket)
                continue;
            // Must come before readyRead is connected: onReadyRead ignores a socket that is not in
            // the map.
            m_connections.emplace(socket, std::make_unique<Connection>());
            connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QSslSocket::disconnected, this, [this, socket] {
                m_connections.erase(socket);
                // The socket is still emitting its own signal here, so it is deleted later, from
                // the event loop.
                socket->deleteLater();
            });
        }
    });
    // Port 0 lets the system pick a free one, so servers can run side by side; port() tells which.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("test server cannot listen");
}

TestServer::~TestServer()
{
    for (auto &[socket, conn] : m_connections) {
        // Without this, abort() would emit disconnected, and that slot would erase the map entry
        // the loop stands on.
        socket->disconnect(this);
        socket->abort();
    }
}

quint16 TestServer::port() const { return m_server.serverPort(); }

QString TestServer::origin() const { return QStringLiteral("https://127.0.0.1:%1").arg(port()); }

void TestServer::replyWith(TestReply reply)
{
    // The reply is captured by copy, so changes the caller makes afterwards have no effect.
    m_handler = [reply](const TestRequest &) { return reply; };
}

int TestServer::heldCount() const
{
    int n = 0;
    for (const auto &[socket, conn] : m_connections)
        n += conn->held ? 1 : 0;
    return n;
}

void TestServer::releaseHeld(const Handler &handler)
{
    for (auto &[socket, conn] : m_connections) {
        if (!conn->held)
            continue;
        conn->held = false;
        // Whatever the handler returns is written as a response; its action is not consulted here.
        socket->write(httpResponse(conn->heldRequest, handler(conn->heldRequest)));
    }
}

void TestServer::onReadyRead(QSslSocket *socket)
{
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    Connection &conn = *it->second;
    conn.buffer += socket->readAll();

    // One read may bring part of a request or several, so the loop runs until no complete request
    // is left.
    for (;;) {
        const qsizetype headerEnd = conn.buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = conn.buffer.left(headerEnd).split('\n');
        TestRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splitting at the line feed leaves a carriage return at the end, which trimmed()
            // removes.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("content-length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // With the blank line at offset 100 and a length of 20, 124 bytes are needed. Until then
        // the buffer stays whole and the headers are parsed again on the next read.
        if (conn.buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = conn.buffer.mid(headerEnd + 4, contentLength);
        conn.buffer.remove(0, headerEnd + 4 + contentLength);

        // Recorded before the handler runs, so held and reset requests are in the list as well.
        m_requests.append(request);
        const TestReply reply = m_handler(request);
        // Emitted before the reply is acted on, so a directly connected slot does not yet see this
        // request in heldCount().
        Q_EMIT requestReceived();
        switch (reply.action) {
        case TestReply::Action::Hold:
            conn.held = true;
            conn.heldRequest = request;
            return;
        case TestReply::Action::Reset:
            // abort() can emit disconnected at once, which destroys conn, so nothing may use it
            // after this.
            socket->abort();
            return;
        case TestReply::Action::Respond:
            break;
        }
        socket->write(httpResponse(request, reply));
    }
}

} // namespace varnelo::test
