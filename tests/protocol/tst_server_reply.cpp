/*
 * Checks how a raw HTTP response is presented to the rest of the client: as a status line for
 * messages and as a parsed body. HttpResponse is filled by hand, so no network is involved. The
 * body cases separate valid JSON in general from a JSON object.
 */
#include "protocol/ServerReply.h"

#include <QTest>

using namespace varnelo;

class TestServerReply : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void statusLine_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QString>("line");
        // A phrase sent by the server wins over the standard one for 503, which the next row
        // expects when none was sent.
        QTest::newRow("own phrase kept") << 503 << QByteArray("Down for maintenance")
                                         << "HTTP 503: Down for maintenance";
        QTest::newRow("no phrase, as over HTTP/2") << 503 << QByteArray() << "HTTP 503: Service Unavailable";
        QTest::newRow("redirect without phrase") << 307 << QByteArray() << "HTTP 307: Temporary Redirect";
        // With no phrase from either source the colon and the blank after it remain.
        QTest::newRow("unknown status without phrase") << 599 << QByteArray() << "HTTP 599: ";
    }
    void statusLine()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QString, line);
        HttpResponse response;
        response.status = status;
        response.reasonPhrase = reason;
        QCOMPARE(ServerReply(response).statusLine(), line);
    }

    void bodyReadInItsDeclaredCharset_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isJson");
        QTest::addColumn<bool>("isObject");
        // The lone byte 0xE9 is é in Latin-1 but invalid as UTF-8, so this row passes only if the
        // charset is applied before parsing.
        QTest::newRow("latin-1 object") << QByteArray("application/json; charset=ISO-8859-1")
                                        << QByteArray("{\"m\":\"caf\xe9\"}") << true << true;
        QTest::newRow("no charset is UTF-8")
            << QByteArray("application/json") << QByteArray("{\"m\":\"café\"}") << true << true;
        QTest::newRow("list") << QByteArray("application/json") << QByteArray("[1]") << true << false;
        // A JSON null is still a parsed value, so json() holds something while object() is empty.
        QTest::newRow("null") << QByteArray("application/json") << QByteArray("null") << true << false;
        QTest::newRow("html") << QByteArray("text/html") << QByteArray("<html>") << false << false;
    }
    void bodyReadInItsDeclaredCharset()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, isJson);
        QFETCH(bool, isObject);
        HttpResponse response;
        response.status = 200;
        response.contentType = contentType;
        response.body = body;
        const ServerReply reply(response);
        // Text that is not JSON shows up as an empty optional here, not as an exception.
        QCOMPARE(reply.json().has_value(), isJson);
        QCOMPARE(reply.object().has_value(), isObject);
        if (isObject)
            QCOMPARE(json::text(reply.object()->at("m")), QString::fromUtf8("café"));
    }
};

QTEST_GUILESS_MAIN(TestServerReply)
#include "tst_server_reply.moc"
