// The console behind Log: no write on the calling thread, lines in order once the event loop
// is idle, and nothing lost at exit or when a crash signal ends the process.

#include "core/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

using namespace varnelo;

namespace {

// A line as long as a masked login reply's, with Thai text and a character outside the basic
// plane, so both encoders (the writer's and the crash path's) are at work.
QString bigLine()
{
    QString line = QStringLiteral("[DEBUG] Login response body: ");
    while (line.size() < 300 * 1024)
        line += QStringLiteral("{\"chapter_name\":\"ตอน 1 😀\"},");
    return line;
}

QByteArray expectedConsole() { return "first\n" + bigLine().toUtf8() + "\nlast\n"; }

void logLines()
{
    Log::line(QStringLiteral("first"));
    Log::line(bigLine());
    Log::line(QStringLiteral("last"));
}

// The child process of consoleSurvivesTheEnd: logs, then ends as its argument says, without
// ever running its event loop.
int consoleChild(const QByteArray &end)
{
    logLines();
    if (end == "exit")
        return 0;
    if (end == "abort")
        std::abort();
    if (end == "segv")
        std::raise(SIGSEGV);
    if (end == "term")
        std::raise(SIGTERM);
    return 3;
}

// Standard error redirected to a file while it lives.
class ConsoleFile
{
public:
    ConsoleFile()
    {
        m_file.open();
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    ~ConsoleFile()
    {
        Log::flushConsole();
        ::dup2(m_saved, 2);
        ::close(m_saved);
    }
    QByteArray bytes()
    {
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace

class TestLogConsole : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Logging costs the UI thread no write: a short line waits for the idle event loop, a big
    // one goes to the writer at once with what came before it, and the console gets them
    // whole and in order.
    void writesWhenTheLoopIsIdle()
    {
        ConsoleFile console;
        Log::line(QStringLiteral("first"));
        QCOMPARE(console.bytes(), QByteArray());
        Log::line(bigLine());
        Log::line(QStringLiteral("last"));
        QTRY_COMPARE(console.bytes(), expectedConsole());
    }

    void consoleSurvivesTheEnd_data()
    {
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<bool>("crash");
        QTest::newRow("return from main") << QByteArray("exit") << false;
        QTest::newRow("abort") << QByteArray("abort") << true;
        QTest::newRow("segmentation fault") << QByteArray("segv") << true;
        QTest::newRow("terminated") << QByteArray("term") << true;
    }
    void consoleSurvivesTheEnd()
    {
        QFETCH(QByteArray, end);
        QFETCH(bool, crash);
        QProcess child;
        // In a sanitized build the sanitizer would catch the fault itself and exit normally.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("handle_segv=0"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--console-child"), QString::fromLatin1(end)});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus() == QProcess::CrashExit, crash);
        QCOMPARE(child.readAllStandardError(), expectedConsole());
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--console-child") == 0)
        return consoleChild(argv[2]);
    TestLogConsole test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_log_console.moc"
