// The automatic choice of a stream's variant in virtual time: what the first segments' rate
// picks, and when the picture running dry steps down. The variants are the demo streams':
// 1080p, 720p and 480p at their declared bandwidths.

#include "core/Clock.h"
#include "player/AutoQuality.h"

#include <QTest>

using namespace varnelo;

namespace {

const QList<qint64> kBandwidths{2400000, 1250000, 560000};

} // namespace

class TestAutoQuality : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The highest variant that fits in the headroom of the rate; the lowest when none does.
    void fitting_data()
    {
        QTest::addColumn<QList<qint64>>("bandwidths");
        QTest::addColumn<double>("bitsPerSecond");
        QTest::addColumn<int>("expected");
        QTest::newRow("a fast line") << kBandwidths << 50e6 << 0;
        QTest::newRow("just enough for the highest") << kBandwidths << 2400000 / AutoQuality::kHeadroom << 0;
        QTest::newRow("just short of the highest") << kBandwidths << 2399999 / AutoQuality::kHeadroom << 1;
        QTest::newRow("the rate of the middle one is not enough") << kBandwidths << 1250000.0 << 2;
        QTest::newRow("nothing fits: the lowest") << kBandwidths << 100000.0 << 2;
        QTest::newRow("nothing measured") << kBandwidths << 0.0 << 2;
        QTest::newRow("not a number") << kBandwidths << qQNaN() << 2;
        QTest::newRow("infinite") << kBandwidths << qInf() << 2;
        QTest::newRow("one variant") << QList<qint64>{800000} << 50e6 << 0;
        QTest::newRow("no variants") << QList<qint64>{} << 50e6 << 0;
    }
    void fitting()
    {
        QFETCH(QList<qint64>, bandwidths);
        QFETCH(double, bitsPerSecond);
        QFETCH(int, expected);
        QCOMPARE(AutoQuality::fitting(bandwidths, bitsPerSecond), expected);
    }

    // A stream starts at the lowest variant; the rates read each second of its first segments
    // decide, after the measuring time or once the reader stopped.
    void firstSegmentsDecide_data()
    {
        QTest::addColumn<QList<qint64>>("ratesPerSecond"); // bytes per second, one a second
        QTest::addColumn<int>("decidedAfter");             // samples until the choice; -1: still measuring
        QTest::addColumn<int>("expected");                 // the variant then

        QTest::newRow("a fast line") << QList<qint64>{4000000, 4000000, 4000000} << 3 << 0;
        QTest::newRow("a middling line") << QList<qint64>{300000, 300000, 300000} << 3 << 1;
        QTest::newRow("a slow line stays at the lowest") << QList<qint64>{131072, 131072, 131072} << 3 << 2;
        QTest::newRow("nothing read yet") << QList<qint64>{0, 0, 0, 0, 0} << -1 << 2;
        QTest::newRow("the clock counts from the first bytes") << QList<qint64>{0, 0, 4000000, 4000000} << -1 << 2;
        // The mean of the seconds decides: one burst does not lift a slow line, nor one slow
        // second sink a fast one.
        QTest::newRow("a burst on a slow line") << QList<qint64>{131072, 400000, 131072} << 3 << 2;
        QTest::newRow("a slow second on a fast line") << QList<qint64>{4000000, 200000, 4000000} << 3 << 0;
        QTest::newRow("the reader stopped: what it read decides") << QList<qint64>{4000000, 0} << 2 << 0;
        QTest::newRow("the reader stopped on a slow line") << QList<qint64>{100000, 0} << 2 << 2;
        QTest::newRow("negative rates are nothing") << QList<qint64>{-5, -5, -5, -5} << -1 << 2;
        // A few bytes (a playlist) before the segments do not start the clock.
        QTest::newRow("a trickle is nothing") << QList<qint64>{25, 25, 4000000, 4000000, 4000000} << 5 << 0;
    }
    void firstSegmentsDecide()
    {
        QFETCH(QList<qint64>, ratesPerSecond);
        QFETCH(int, decidedAfter);
        QFETCH(int, expected);

        VirtualClock clock;
        AutoQuality quality(clock);
        QCOMPARE(quality.start(kBandwidths), 2);
        QVERIFY(quality.measuring());
        int samples = 0;
        std::optional<int> switched;
        for (qint64 rate : ratesPerSecond) {
            clock.advance(1000);
            ++samples;
            const std::optional<int> next = quality.measured(rate);
            if (samples == decidedAfter) {
                QVERIFY(!quality.measuring());
                switched = next;
            } else {
                QVERIFY2(!next, qPrintable(QString::number(samples)));
            }
            QCOMPARE(quality.measuring(), decidedAfter < 0 || samples < decidedAfter);
        }
        QCOMPARE(quality.current(), expected);
        // A switch is named only when the variant changes.
        QCOMPARE(switched.has_value(), decidedAfter > 0 && expected != 2);
        // Once decided, later rates change nothing.
        if (decidedAfter > 0) {
            clock.advance(1000);
            QVERIFY(!quality.measured(100));
            QCOMPARE(quality.current(), expected);
        }
    }

    // Taken up on a stream that plays (the student went back to automatic): measured from the
    // variant playing, in either direction; or not measured at all.
    void takenUpWhilePlaying()
    {
        VirtualClock clock;
        AutoQuality quality(clock);
        QCOMPARE(quality.start(kBandwidths, 0), 0);
        clock.advance(1000);
        QVERIFY(!quality.measured(131072));
        clock.advance(3000);
        QCOMPARE(quality.measured(131072), std::optional<int>(2));
        QCOMPARE(quality.start(kBandwidths, 7), 2);

        // Without measuring (the variant it would climb to could not be opened): only down.
        QCOMPARE(quality.start(kBandwidths, 1, false), 1);
        QVERIFY(!quality.measuring());
        clock.advance(1000);
        QVERIFY(!quality.measured(10000000));
        clock.advance(3000);
        QVERIFY(!quality.measured(10000000));
        QVERIFY(!quality.stalled());
        QCOMPARE(quality.stalled(), std::optional<int>(2));
    }

    // The picture running dry twice within a minute steps down one variant, then the count
    // starts again; once at the lowest, nothing lower is named.
    void stallsStepDown_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QList<qint64>>("stallsAtMs");
        QTest::addColumn<QList<int>>("steps"); // the variants stepped down to, in order

        QTest::newRow("one stall") << 0 << QList<qint64>{5000} << QList<int>{};
        QTest::newRow("two within a minute") << 0 << QList<qint64>{5000, 30000} << QList<int>{1};
        QTest::newRow("two just within a minute") << 0 << QList<qint64>{5000, 64999} << QList<int>{1};
        QTest::newRow("two a minute apart") << 0 << QList<qint64>{5000, 65000} << QList<int>{};
        QTest::newRow("three within a minute: the count starts again")
            << 0 << QList<qint64>{1000, 2000, 3000} << QList<int>{1};
        QTest::newRow("four within a minute: two steps")
            << 0 << QList<qint64>{1000, 2000, 3000, 4000} << QList<int>{1, 2};
        QTest::newRow("spread out, but two in each minute")
            << 0 << QList<qint64>{1000, 50000, 100000, 140000} << QList<int>{1, 2};
        QTest::newRow("already at the lowest") << 2 << QList<qint64>{1000, 2000, 3000} << QList<int>{};
    }
    void stallsStepDown()
    {
        QFETCH(int, from);
        QFETCH(QList<qint64>, stallsAtMs);
        QFETCH(QList<int>, steps);

        VirtualClock clock;
        AutoQuality quality(clock);
        quality.start(kBandwidths, from);
        QList<int> stepped;
        qint64 now = 0;
        for (qint64 at : stallsAtMs) {
            clock.advance(at - now);
            now = at;
            if (const std::optional<int> lower = quality.stalled())
                stepped << *lower;
        }
        QCOMPARE(stepped, steps);
        QCOMPARE(quality.current(), steps.isEmpty() ? from : steps.last());
    }

    // A step down ends the measuring of the first segments: a fast second after it does not
    // climb back to a variant that has just run dry.
    void aStepDownEndsTheMeasuring()
    {
        VirtualClock clock;
        AutoQuality quality(clock);
        quality.start(kBandwidths, 1);
        QVERIFY(quality.measuring());
        clock.advance(1000);
        QVERIFY(!quality.stalled());
        clock.advance(1000);
        QCOMPARE(quality.stalled(), std::optional<int>(2));
        QVERIFY(!quality.measuring());
        clock.advance(5000);
        QVERIFY(!quality.measured(10000000));
        QCOMPARE(quality.current(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAutoQuality)
#include "tst_auto_quality.moc"
