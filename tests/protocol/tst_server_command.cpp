/*
 * Checks how the AppProcess field of a server reply is read as a command. Each reply is parsed
 * once and matched in both modes, exact and lenient, so every row shows where the two differ. A
 * value that is not text raises a ClientError instead of counting as no command.
 */
#include "core/ClientError.h"
#include "protocol/ServerCommand.h"

#include <QTest>

using namespace varnelo;

Q_DECLARE_METATYPE(varnelo::ServerCommand::Kind)

class TestServerCommand : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readAndMatched_data()
    {
        using K = ServerCommand::Kind;
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("given");
        QTest::addColumn<K>("exact");
        QTest::addColumn<K>("lenient");
        QTest::newRow("absent") << QByteArray(R"({"AppMessage":"Done!"})") << false << K::None << K::None;
        QTest::newRow("null") << QByteArray(R"({"AppProcess":null})") << false << K::None << K::None;
        // Empty text counts as given yet carries no command, unlike an absent or null field, which
        // is not given at all.
        QTest::newRow("empty text") << QByteArray(R"({"AppProcess":""})") << true << K::None << K::None;
        // Blanks are not the same as empty text: even lenient matching reports them as Unknown,
        // not None.
        QTest::newRow("blanks") << QByteArray(R"({"AppProcess":"  "})") << true << K::Unknown << K::Unknown;
        QTest::newRow("logout") << QByteArray(R"({"AppProcess":"LOGOUT"})") << true << K::Logout << K::Logout;
        QTest::newRow("times up") << QByteArray(R"({"AppProcess":"TIMES_UP"})") << true << K::TimesUp << K::TimesUp;
        QTest::newRow("expired") << QByteArray(R"({"AppProcess":"EXPIRED"})") << true << K::Expired << K::Expired;
        // Lenient matching ignores case and surrounding blanks; exact matching finds no known
        // command in the same text.
        QTest::newRow("lower case, padded")
            << QByteArray(R"({"AppProcess":" logout "})") << true << K::Unknown << K::Logout;
        QTest::newRow("lower case times up")
            << QByteArray(R"({"AppProcess":"times_up"})") << true << K::Unknown << K::TimesUp;
        QTest::newRow("other") << QByteArray(R"({"AppProcess":"BANNED"})") << true << K::Unknown << K::Unknown;
    }
    void readAndMatched()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, given);
        QFETCH(ServerCommand::Kind, exact);
        QFETCH(ServerCommand::Kind, lenient);
        const Json object = *json::parseObject(reply);
        const ServerCommand asSent = ServerCommand::of(object, ServerCommand::Matching::Exact);
        QCOMPARE(asSent.given(), given);
        QCOMPARE(asSent.kind(), exact);
        QCOMPARE(ServerCommand::of(object, ServerCommand::Matching::Lenient).kind(), lenient);
        // The text is kept exactly as sent, padding and case included, even when no kind matches.
        if (given)
            QCOMPARE(asSent.text(), QString::fromStdString(object["AppProcess"].get<std::string>()));
    }

    void otherKindsAreMalformed()
    {
        for (const char *reply : {R"({"AppProcess":1})", R"({"AppProcess":["LOGOUT"]})", R"({"AppProcess":true})"}) {
            try {
                ServerCommand::of(*json::parseObject(reply), ServerCommand::Matching::Lenient);
                // Reached only if nothing was thrown; the failure then names the reply that was
                // wrongly accepted.
                QFAIL(reply);
            } catch (const ClientError &e) {
                QCOMPARE(e.message(), QStringLiteral("AppProcess is not text"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestServerCommand)
#include "tst_server_command.moc"
