#include "core/Worker.h"
#include "support/Async.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <stdexcept>

using namespace varnelo;
using namespace varnelo::test;

class TestWorker : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The step runs on another thread while the caller's event loop goes on turning; its
    // value comes back to the caller's thread.
    void runsOffTheCallersThread()
    {
        QThread *const caller = QThread::currentThread();
        std::atomic<bool> loopTurned{false};
        QTimer::singleShot(0, this, [&] { loopTurned = true; });
        std::atomic<QThread *> ranOn{nullptr};
        QThread *resumedOn = nullptr;
        auto run = [&]() -> QCoro::Task<std::shared_ptr<bool>> {
            auto value = co_await onWorker([&] {
                ranOn = QThread::currentThread();
                // Holds on until the caller's loop has turned: on the caller's thread it never would.
                const QDeadlineTimer limit(5000);
                while (!loopTurned && !limit.hasExpired())
                    QThread::msleep(1);
                return std::make_shared<bool>(loopTurned.load());
            });
            resumedOn = QThread::currentThread();
            co_return value;
        };
        auto started = start(run());
        QVERIFY(waitUntil([&] { return started.done(); }));
        QVERIFY(ranOn.load() && ranOn.load() != caller);
        QCOMPARE(resumedOn, caller);
        QVERIFY(*started.value());
    }

    void failureReachesTheCaller()
    {
        auto run = []() -> QCoro::Task<bool> {
            try {
                co_await onWorker([]() -> int { throw std::runtime_error("step failed"); });
            } catch (const std::exception &) {
                co_return true;
            }
            co_return false;
        };
        QVERIFY(await(run()));
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
