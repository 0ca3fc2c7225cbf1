// The texts and arithmetic of the player's controls.

#include "player/PlayerControls.h"
#include "player/PlayerFormat.h"

#include <QTest>
#include <limits>

using namespace varnelo;

// Checks the arithmetic and texts behind the player's time label, progress bar, seek slider, speed
// list and volume level, with no engine and no window. Slots ending in _data fill a table, and the
// slot of the same name runs once per row, so the QFETCH names must match the column names. A
// length of zero counts as one second in the label, the bar and the slider alike, which keeps the
// divisions defined.
class TestPlayerFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timeAndProgress_data()
    {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("duration");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("progress");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("length not known yet") << 0.0 << 0.0 << "00:00 / 00:01" << 0.0;
        // 0.0004 s is under one millisecond, so it counts as one second as well: 0.5 / 1 gives a
        // half-full bar.
        QTest::newRow("length below a millisecond") << 0.5 << 0.0004 << "00:00 / 00:01" << 0.5;
        QTest::newRow("62 s") << 62.0 << 600.0 << "01:02 / 10:00" << 62.0 / 600;
        // Only the text loses its fractions: 754.9 s reads as 12 min 34 s, while progress still
        // divides the exact values.
        QTest::newRow("fractions are dropped") << 59.999 << 754.9 << "00:59 / 12:34" << 59.999 / 754.9;
        QTest::newRow("one hour two minutes five seconds")
            << 3725.0 << 7200.0 << "01:02:05 / 02:00:00" << 3725.0 / 7200;
        // The bar stops at full, but the text keeps the real position: 700 s is 11:40.
        QTest::newRow("past the end is full") << 700.0 << 600.0 << "11:40 / 10:00" << 1.0;
        QTest::newRow("negative is empty") << -3.0 << 600.0 << "00:00 / 10:00" << 0.0;
        QTest::newRow("not a number") << nan << nan << "00:00 / 00:01" << 0.0;
    }
    void timeAndProgress()
    {
        QFETCH(double, position);
        QFETCH(double, duration);
        QFETCH(QString, text);
        QFETCH(double, progress);
        QCOMPARE(PlayerFormat::timeText(position, duration), text);
        QVERIFY2(qAbs(PlayerFormat::progress(position, duration) - progress) < 1e-9,
                 qPrintable(QString::number(PlayerFormat::progress(position, duration))));
    }

    void sliderSeeksWithinTheShownLength_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("duration");
        QTest::addColumn<double>("target");
        QTest::newRow("half") << 0.5 << 600.0 << 300.0;
        // A third of a second is 333.33 ms, cut to 333.
        QTest::newRow("fraction of a millisecond dropped") << 1.0 / 3 << 1.0 << 0.333;
        QTest::newRow("length unknown: within one second") << 0.5 << 0.0 << 0.5;
        QTest::newRow("beyond the end") << 1.5 << 600.0 << 600.0;
    }
    void sliderSeeksWithinTheShownLength()
    {
        QFETCH(double, fraction);
        QFETCH(double, duration);
        QFETCH(double, target);
        QCOMPARE(PlayerFormat::seekTarget(fraction, duration), target);
    }

    void speedsAndVolumeLevels()
    {
        QCOMPARE(PlayerFormat::speedTexts(), (QStringList{"0.75x", "1.0x", "1.25x", "1.5x"}));
        QCOMPARE(PlayerControls::volumeLevelOf(0), PlayerControls::VolumeLevel::Muted);
        QCOMPARE(PlayerControls::volumeLevelOf(0.01), PlayerControls::VolumeLevel::Low);
        QCOMPARE(PlayerControls::volumeLevelOf(0.49), PlayerControls::VolumeLevel::Low);
        // 0.5 itself already belongs to High.
        QCOMPARE(PlayerControls::volumeLevelOf(0.5), PlayerControls::VolumeLevel::High);
        QCOMPARE(PlayerControls::volumeLevelOf(1), PlayerControls::VolumeLevel::High);
    }
};

QTEST_GUILESS_MAIN(TestPlayerFormat)
#include "tst_player_format.moc"
