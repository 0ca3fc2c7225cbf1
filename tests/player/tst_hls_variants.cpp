// Reading a master playlist's variants, which come from outside: what is offered, in which
// order and at which address, and that no playlist, however hostile, yields more than a few
// plausible variants.

#include "player/HlsVariants.h"

#include <QTest>

using namespace varnelo;

namespace {

const QUrl kBase(QStringLiteral("https://media.example.test/hls/chapter-a/index.m3u8?sig=abc"));

// One variant as a playlist lists it: the tag line, then the address line. The uri goes in as it
// stands, so a row can put further lines before the address by passing newlines in it.
QByteArray inf(const QByteArray &attributes, const QByteArray &uri)
{
    return "#EXT-X-STREAM-INF:" + attributes + "\n" + uri + "\n";
}

// "height@bandwidth@address" per variant, in the order read.
QStringList described(const QList<HlsVariant> &variants)
{
    QStringList out;
    // The whole resolved address goes into the text, so a stray carriage return or a wrongly
    // resolved path fails the comparison as surely as a wrong height.
    for (const HlsVariant &v : variants)
        out << QStringLiteral("%1@%2@%3").arg(v.height).arg(v.bandwidth).arg(v.url.toString());
    return out;
}

} // namespace

class TestHlsVariants : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs this with read() by name and runs that once for each row. The expected
    // variants stand highest first, whatever order the playlist lists them in.
    void read_data()
    {
        QTest::addColumn<QByteArray>("playlist");
        QTest::addColumn<bool>("isMaster");
        QTest::addColumn<QStringList>("variants");
        QTest::addColumn<bool>("separateRenditions");

        const QByteArray head = "#EXTM3U\n#EXT-X-VERSION:3\n";
        const QString dir = QStringLiteral("https://media.example.test/hls/chapter-a/");

        QTest::newRow("the demo streams' master")
            << head + inf("BANDWIDTH=2400000,RESOLUTION=1920x1080", "1080p/index.m3u8")
                   + inf("BANDWIDTH=1250000,RESOLUTION=1280x720", "720p/index.m3u8")
                   + inf("BANDWIDTH=560000,RESOLUTION=854x480", "480p/index.m3u8")
            << true
            << QStringList{"1080@2400000@" + dir + "1080p/index.m3u8", "720@1250000@" + dir + "720p/index.m3u8",
                           "480@560000@" + dir + "480p/index.m3u8"}
            << false;
        // Listed as 360, 720, 480 and expected as 720, 480, 360. The bandwidth comes in the
        // middle, last and first among the attributes, so its place in the line must not matter.
        QTest::newRow("listed lowest first, CRLF, quoted commas, absolute and rooted addresses")
            << QByteArray("#EXTM3U\r\n")
                   + "#EXT-X-STREAM-INF:CODECS=\"avc1.42c01e,mp4a.40.2\",BANDWIDTH=500000,RESOLUTION=640x360\r\n"
                     "low/index.m3u8\r\n"
                   + "#EXT-X-STREAM-INF:RESOLUTION=1280x720,FRAME-RATE=25.000,BANDWIDTH=1500000\r\n"
                     "https://cdn.example.test/720/index.m3u8\r\n"
                   + "#EXT-X-STREAM-INF:BANDWIDTH=900000,CODECS=\"avc1.4d401f,mp4a.40.2\",RESOLUTION=854x480\r\n"
                     "/other/480.m3u8\r\n"
            << true
            << QStringList{"720@1500000@https://cdn.example.test/720/index.m3u8",
                           "480@900000@https://media.example.test/other/480.m3u8",
                           "360@500000@" + dir + "low/index.m3u8"}
            << false;
        // It opens with #EXTM3U like a master, but lists segments and no variants, so that header
        // alone does not make a master.
        QTest::newRow("a media playlist") << head + "#EXT-X-TARGETDURATION:4\n#EXTINF:4.0,\nseg000.ts\n#EXT-X-ENDLIST\n"
                                          << false << QStringList() << false;
        // A variant tag inside other text counts for nothing: the page does not open with #EXTM3U.
        QTest::newRow("an error page") << QByteArray("<html><body>" + inf("BANDWIDTH=1,RESOLUTION=1x1", "a")
                                                     + "</html>")
                                       << false << QStringList() << false;
        QTest::newRow("empty") << QByteArray() << false << QStringList() << false;
        // The variant is still offered; the flag only tells that its sound comes from another
        // playlist.
        QTest::newRow("sound in a playlist of its own")
            << head + "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"th\",URI=\"audio/th.m3u8\"\n"
                   + inf("BANDWIDTH=2400000,RESOLUTION=1920x1080,AUDIO=\"aud\"", "1080p/index.m3u8")
            << true << QStringList{"1080@2400000@" + dir + "1080p/index.m3u8"} << true;
        QTest::newRow("subtitles in a playlist of their own do not count")
            << head + "#EXT-X-MEDIA:TYPE=SUBTITLES,GROUP-ID=\"s\",NAME=\"th\",URI=\"th.m3u8\"\n"
                   + inf("BANDWIDTH=560000,RESOLUTION=854x480", "480p/index.m3u8")
            << true << QStringList{"480@560000@" + dir + "480p/index.m3u8"} << false;

        // Hostile values: a line is left out, or its bandwidth held to its bounds.
        QTest::newRow("absurd numbers")
            << head + inf("BANDWIDTH=99999999999999999999999999,RESOLUTION=1920x1080", "a.m3u8")
                   + inf("BANDWIDTH=0,RESOLUTION=1280x720", "b.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=100000x100000", "c.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=640x0", "d.m3u8")
                   + inf("BANDWIDTH=-800000,RESOLUTION=640x360", "e.m3u8")
                   + inf("BANDWIDTH=8e5,RESOLUTION=640x360", "f.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=640x-360", "g.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=99999999999999999999999x480", "h.m3u8")
                   + inf("BANDWIDTH=800000", "i.m3u8") + inf("RESOLUTION=640x360", "j.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=\"640x240", "k.m3u8")
            << true << QStringList{"1080@1000000000@" + dir + "a.m3u8", "720@1000@" + dir + "b.m3u8"} << false;
        // The numbers in these lines are all plausible, so the address alone decides. The third
        // has the right scheme but no host, and only the relative one, which takes https from the
        // base, is left.
        QTest::newRow("addresses that are not https")
            << head + inf("BANDWIDTH=800000,RESOLUTION=1280x720", "http://media.example.test/720.m3u8")
                   + inf("BANDWIDTH=800000,RESOLUTION=854x480", "file:///etc/passwd")
                   + inf("BANDWIDTH=800000,RESOLUTION=640x360", "https:///no-host.m3u8")
                   + inf("BANDWIDTH=500000,RESOLUTION=426x240", "240p/index.m3u8")
            << true << QStringList{"240@500000@" + dir + "240p/index.m3u8"} << false;
        // The second has twice the bandwidth and still loses: position in the list decides, not
        // quality.
        QTest::newRow("one height twice: the first listed")
            << head + inf("BANDWIDTH=1200000,RESOLUTION=1280x720", "a.m3u8")
                   + inf("BANDWIDTH=2400000,RESOLUTION=1280x720", "b.m3u8")
            << true << QStringList{"720@1200000@" + dir + "a.m3u8"} << false;
        // The 1080p tag is followed directly by another variant's tag, so it is dropped and must
        // not take the 720p address. The 720p entry finds its own past a tag and an empty line,
        // and the last tag has nothing after it.
        QTest::newRow("a line without its address, and tags between")
            << head + "#EXT-X-STREAM-INF:BANDWIDTH=2400000,RESOLUTION=1920x1080\n"
                   + inf("BANDWIDTH=1250000,RESOLUTION=1280x720", "#EXT-X-INDEPENDENT-SEGMENTS\n\n720p/index.m3u8")
                   + "#EXT-X-STREAM-INF:BANDWIDTH=560000,RESOLUTION=854x480"
            << true << QStringList{"720@1250000@" + dir + "720p/index.m3u8"} << false;

        QByteArray many = head;
        // Entry i has height 1 + i and bandwidth 1000 + i. No height repeats, so none is dropped
        // as a duplicate, and 1000 is already the lowest bandwidth a variant is given.
        for (int i = 0; i < 10000; ++i)
            many += inf("BANDWIDTH=" + QByteArray::number(1000 + i) + ",RESOLUTION=10x" + QByteArray::number(1 + i),
                        "v" + QByteArray::number(i) + ".m3u8");
        QStringList first;
        // Counts down because the kept entries are the first listed, whose heights rise, while the
        // result is highest first. With a limit of 3 it would expect v2, v1, v0 and not the
        // tallest three of the ten thousand.
        for (int i = HlsVariants::kMaxVariants - 1; i >= 0; --i)
            first << QStringLiteral("%1@%2@%3v%4.m3u8").arg(1 + i).arg(1000 + i).arg(dir).arg(i);
        QTest::newRow("ten thousand variants: the first few") << many << true << first << false;

        // Past the bytes read, nothing counts.
        QTest::newRow("a variant after a long padding")
            << head + QByteArray(HlsVariants::kMaxPlaylistBytes, ' ') + "\n"
                   + inf("BANDWIDTH=560000,RESOLUTION=854x480", "480p/index.m3u8")
            << false << QStringList() << false;
    }
    void read()
    {
        QFETCH(QByteArray, playlist);
        QFETCH(bool, isMaster);
        QFETCH(QStringList, variants);
        QFETCH(bool, separateRenditions);

        const HlsVariants::Master master = HlsVariants::read(playlist, kBase);
        QCOMPARE(master.isMaster, isMaster);
        QCOMPARE(described(master.variants), variants);
        QCOMPARE(master.separateRenditions, separateRenditions);
        // Checked for every row, so a new row cannot expect more variants than the limit allows.
        QVERIFY(master.variants.size() <= HlsVariants::kMaxVariants);
    }
};

QTEST_GUILESS_MAIN(TestHlsVariants)
#include "tst_hls_variants.moc"
