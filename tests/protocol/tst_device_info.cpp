/*
 * Checks what the client tells the server about itself and where it sends it. A fake platform
 * feeds DeviceInfoProvider, whose JSON, screen sizes and encoded version are compared with fixed
 * values, including the fallbacks used when the platform fails or reports unusable numbers. The
 * later cases build settings from JSON, derive URLs and headers from them through ApiConfig, and
 * refuse base addresses of the wrong form. LogCapture is created before the call under test so
 * that its log lines are caught.
 */
#include "protocol/ApiConfig.h"
#include "protocol/ApiEncoder.h"
#include "protocol/DeviceInfoProvider.h"
#include "support/FakePlatformInfo.h"
#include "support/LogCapture.h"

#include <QTest>
#include <cmath>
#include <limits>

using namespace varnelo;
using namespace varnelo::test;

class TestDeviceInfo : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void deviceInfoKeysOrderAndRealNumbers()
    {
        FakePlatformInfo platform;
        DeviceInfoProvider provider(platform);
        LogCapture log;
        const QString text = provider.getDeviceInfoJson();
        // The whole text is compared, not the parsed object, because key order and number form
        // count too: sizes are written as integers, while the two video times keep their fraction
        // even at zero.
        QCOMPARE(
            text,
            QStringLiteral(
                "{\"os_name\":\"Windows\",\"os_version\":\"Windows 10 Pro 22H2\",\"os_build\":\"Windows 10 Pro 22H2\","
                "\"device_brand\":\"Windows\",\"viewport_width\":1280,\"viewport_height\":800,"
                "\"device_screen_width\":1280,\"device_screen_height\":800,\"vdo_current_time\":0.0,\"vdo_duration\":0."
                "0}"));
        QVERIFY(log.has("[DEBUG] Getting device info..."));
        // The logged length is that of the returned string, so the two have to come from the same
        // text.
        QVERIFY(log.has(QStringLiteral("[DEBUG] Device info JSON generated (length: %1)").arg(text.size())));

        // The argument fills only the current time; the duration stays at 0.0. A whole number of
        // seconds must still come out as 125.0, not 125.
        QVERIFY(provider.getDeviceInfoJson(125.0).endsWith("\"vdo_current_time\":125.0,\"vdo_duration\":0.0}"));
    }

    void fallbackObjectWhenThePlatformFails()
    {
        FakePlatformInfo platform;
        // Only the operating system lookup fails here. The four descriptive fields then turn to
        // "Unknown" together, while the viewport width and the playback position passed in
        // survive.
        platform.failOs = true;
        DeviceInfoProvider provider(platform);
        LogCapture log;
        const Json info = provider.getDeviceInfo(30.5);
        QCOMPARE(json::text(info["os_name"]), QStringLiteral("Unknown"));
        QCOMPARE(json::text(info["os_version"]), QStringLiteral("Unknown"));
        QCOMPARE(json::text(info["os_build"]), QStringLiteral("Unknown"));
        QCOMPARE(json::text(info["device_brand"]), QStringLiteral("Unknown"));
        QCOMPARE(info["viewport_width"].get<int>(), 1280);
        QCOMPARE(info["vdo_current_time"].get<double>(), 30.5);
        QVERIFY(log.has("[DEBUG] Error getting device info: os version unavailable"));
    }

    void screenInfo_data()
    {
        QTest::addColumn<bool>("hasView");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<int>("expectedWidth");
        QTest::addColumn<int>("expectedHeight");
        // Without a view the size falls back to 360x640, whatever the other columns hold.
        QTest::newRow("no view") << false << 0.0 << 0.0 << 1.0 << 360 << 640;
        QTest::newRow("ratio 1") << true << 1280.0 << 800.0 << 1.0 << 1280 << 800;
        // Sizes are divided by the ratio and then rounded: 1001 / 2 = 500.5 gives 501, and 801 / 2
        // = 400.5 gives 401. Truncation or rounding to even would give 500 and 400.
        QTest::newRow("halves away from zero") << true << 1001.0 << 801.0 << 2.0 << 501 << 401;
        QTest::newRow("fractional ratio") << true << 1920.0 << 1080.0 << 1.5 << 1280 << 720;
        // Dividing by a zero ratio has no usable result, so the view is treated as if it were
        // absent.
        QTest::newRow("zero ratio") << true << 1280.0 << 800.0 << 0.0 << 360 << 640;
        // One bad dimension discards both: the height of 800 is valid, yet the expected height is
        // 640.
        QTest::newRow("nan") << true << std::numeric_limits<double>::quiet_NaN() << 800.0 << 1.0 << 360 << 640;
    }
    void screenInfo()
    {
        QFETCH(bool, hasView);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(double, ratio);
        QFETCH(int, expectedWidth);
        QFETCH(int, expectedHeight);
        FakePlatformInfo platform;
        // An empty optional stands for "no view", which differs from a view that reports a zero
        // ratio or size.
        platform.view = hasView ? std::optional<DisplayView>(DisplayView{width, height, ratio}) : std::nullopt;
        const Json screen = DeviceInfoProvider(platform).getScreenInfo();
        QCOMPARE(screen["viewport_width"].get<int>(), expectedWidth);
        QCOMPARE(screen["viewport_height"].get<int>(), expectedHeight);
        // The screen fields carry the same scaled numbers as the viewport fields; no separate
        // physical size is reported.
        QCOMPARE(screen["device_screen_width"].get<int>(), expectedWidth);
        QCOMPARE(screen["device_screen_height"].get<int>(), expectedHeight);
    }

    void appVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("plain");
        // Only the first two parts of the version are sent, so the patch number is cut off.
        QTest::newRow("three parts") << "1.7.0"
                                     << "windows|1.7";
        // A missing second part is filled with 0, so the server gets two parts here as well.
        QTest::newRow("one part") << "2"
                                  << "windows|2.0";
    }
    void appVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, plain);
        FakePlatformInfo platform;
        platform.version = version;
        LogCapture log;
        const QString encoded = DeviceInfoProvider(platform).getAppVersion();
        // Decoding the result keeps the expectation readable; the exact scrambled form is pinned
        // by the encoder's own tests.
        QCOMPARE(ApiEncoder::stringFromLittleDecode(encoded), plain);
        QVERIFY(log.has("[DEBUG] Encoded app version: " + encoded));
    }

    void unreadableAppVersionFallsBack()
    {
        FakePlatformInfo platform;
        platform.version = QString();
        platform.failVersion = true;
        LogCapture log;
        const QString encoded = DeviceInfoProvider(platform).getAppVersion();
        // The fallback replaces the whole text, platform prefix included: it reads "android", not
        // "windows", and is encoded like a real version.
        QCOMPARE(ApiEncoder::stringFromLittleDecode(encoded), QStringLiteral("android|1.5"));
        QVERIFY(log.has("[DEBUG] Error getting app version: package information unavailable"));
    }

    void urlsAndHeaderSets()
    {
        QString error;
        const auto settings = BuildSettings::fromJson(
            "{\"baseUrl\":\"https://api.example.test\",\"documentFileOrigin\":\"https://files.example.test\","
            "\"loginPathToken\":\"L\",\"syncPathToken\":\"S\",\"lastPlayPathToken\":\"P\",\"printDocumentPathToken\":"
            "\"D1\",\"tabletDocumentPathToken\":\"D2\"}",
            "/tmp", &error);
        // QVERIFY2 leaves the function on failure, so the optional is dereferenced below only when
        // it holds a value.
        QVERIFY2(settings, qPrintable(error));
        ApiConfig config(*settings);
        // Base address, token and version are joined with one slash each, which is why the
        // settings refuse a base address that already ends in one.
        QCOMPARE(config.buildUrl("TOKEN", "aa-bb"), QStringLiteral("https://api.example.test/TOKEN/aa-bb"));
        // A path token or version can never add path segments.
        QCOMPARE(config.buildUrl("a/../b", "x/y"), QStringLiteral("https://api.example.test/a%2F..%2Fb/x%2Fy"));
        QCOMPARE(config.documentLinkUrl(), QStringLiteral("https://api.example.test/download-document/1.5.0"));
        const HttpHeaders headers = ApiConfig::defaultHeaders();
        QCOMPARE(headers.size(), 3);
        // The headers are an ordered list, so they are checked by position as well as by content.
        QCOMPARE(headers[0], (QPair<QByteArray, QByteArray>("Content-Type", "application/x-www-form-urlencoded")));
        QCOMPARE(headers[1], (QPair<QByteArray, QByteArray>("Accept", "application/json")));
        QCOMPARE(headers[2], (QPair<QByteArray, QByteArray>("User-Agent", "varnelo-Online/1.7")));
        // The agent sits at the same index as in the default set, but here it ends in the encoded
        // version passed in.
        QCOMPARE(ApiConfig::lastPlayHeaders("ab-cd")[2].second, QByteArray("Tessaly-App/ab-cd"));
    }

    void settingsRejectUnsafeOrigins_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::newRow("plain http") << "http://api.example.test";
        QTest::newRow("trailing slash") << "https://api.example.test/";
        QTest::newRow("with path") << "https://api.example.test/v1";
        QTest::newRow("empty") << "";
    }
    void settingsRejectUnsafeOrigins()
    {
        QFETCH(QString, baseUrl);
        // Apart from the base address the document matches the one accepted in urlsAndHeaderSets,
        // so a refusal can only come from the value under test.
        const QString text =
            QStringLiteral("{\"baseUrl\":\"%1\",\"documentFileOrigin\":\"https://files.example.test\","
                           "\"loginPathToken\":\"L\",\"syncPathToken\":\"S\",\"lastPlayPathToken\":\"P\","
                           "\"printDocumentPathToken\":\"D1\",\"tabletDocumentPathToken\":\"D2\"}")
                .arg(baseUrl);
        QString error;
        QVERIFY(!BuildSettings::fromJson(text.toUtf8(), "/tmp", &error));
        QVERIFY(!error.isEmpty());
    }

    void compiledSettingsAreUsable()
    {
        const BuildSettings &s = BuildSettings::compiledIn();
        QVERIFY(s.baseUrl.startsWith("https://"));
        QVERIFY(!s.loginPathToken.isEmpty());
        // Every contact detail the privacy and terms screens show is filled in.
        for (const QString &detail :
             {s.contact.ownerName, s.contact.developerName, s.contact.telephone, s.contact.email, s.contact.website})
            QVERIFY(!detail.isEmpty());
    }
};

// The screen data comes from the fake platform, so a plain QCoreApplication without a display is
// enough.
QTEST_GUILESS_MAIN(TestDeviceInfo)
#include "tst_device_info.moc"
