#pragma once
// What the player logic needs from a video engine: open one address, play, pause, seek, rate and
// volume, and reports of what the engine does. The controls, the reports to the server and the
// full-screen hand-back talk only to this, so they are tested against a fake engine in virtual
// time; MpvEngine is the real one.
//
// Quality variants: a stream whose master playlist offers several pictures (1080p, 720p, ...)
// can be played at a chosen one, named by its height, or chosen automatically from the line's
// rate (0, the default). An engine that knows nothing of variants keeps the defaults below: no
// variants, automatic, height unknown.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace varnelo {

class PlayerEngine : public QObject
{
    Q_OBJECT
    // Known to QML as the type of the players' and the video item's engine property.
    QML_ANONYMOUS
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool ended READ hasEnded NOTIFY endedChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(bool paused READ isPaused NOTIFY pausedChanged)
    Q_PROPERTY(bool interrupted READ isInterrupted NOTIFY interruptedChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(QList<int> variantHeights READ variantHeights NOTIFY variantsChanged)
    Q_PROPERTY(int chosenVariant READ chosenVariant NOTIFY chosenVariantChanged)
    Q_PROPERTY(int playingHeight READ playingHeight NOTIFY playingHeightChanged)

public:
    using QObject::QObject;
    ~PlayerEngine() override = default;

    // Opens one address and starts playing it by itself (or stays paused on its first frame
    // when paused), from startSeconds when given. Only addresses that isPlayableAddress accepts
    // are opened; anything else becomes an error report.
    virtual void open(const QUrl &url, std::optional<double> startSeconds, bool paused = false) = 0;
    // After an interruption: opens the same address again at startSeconds, keeping the pause,
    // the rate and the volume. interrupted stays set until the stream plays again; an attempt
    // that fails reports reopenFailed.
    virtual void reopen(double startSeconds) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    // Pitch is kept at every rate.
    virtual void setSpeed(double rate) = 0;
    // 0 to 100.
    virtual void setVolume(double volume) = 0;

    // Seconds.
    virtual double position() const = 0;
    // Seconds; 0 until the stream's length is known.
    virtual double duration() const = 0;
    virtual bool isPlaying() const = 0;
    // 0 to 100.
    virtual double volume() const = 0;
    virtual double speed() const = 0;
    // The stream is open and its first frame can be shown.
    virtual bool isLoaded() const = 0;
    virtual bool hasEnded() const = 0;
    // Empty while there is no error; once set, the address could not be played.
    virtual QString error() const = 0;
    // The student's pause: not the one an engine may take by itself at the end, nor a wait
    // for data.
    virtual bool isPaused() const = 0;
    // The stream stopped short of its end (the network failed it): nothing plays until a
    // reopen succeeds; position() stays at the place reached, short of anything not loaded.
    virtual bool isInterrupted() const = 0;
    // Waiting for data that is on its way; the engine goes on by itself.
    virtual bool isBuffering() const = 0;

    // The heights of the variants the open stream's master playlist offers, highest first;
    // empty when it offers one or none (or is not known yet).
    virtual QList<int> variantHeights() const { return {}; }
    // The variant chosen: 0 for automatic, else a height; once the stream's variants are known,
    // one of variantHeights().
    virtual int chosenVariant() const { return 0; }
    // Plays the variant of that height from now on (0: automatic), at the same place, keeping
    // the pause, the rate and the volume; nothing of the stream is opened anew for the player
    // logic (no loaded or position reports of a new stream). The choice holds for later
    // addresses too: a stream that lacks the height plays the highest variant below it (the
    // lowest when none is). Called before open(), it applies from the stream's first segment,
    // so a player made in place of another (the full-screen hand-back, the next chapter) asks
    // for the same variant without fetching another first.
    virtual void chooseVariant(int height) { Q_UNUSED(height); }
    // The height of the picture being played; 0 while unknown.
    virtual int playingHeight() const { return 0; }

    // The variant of heights (highest first) that a choice of height stands for: that height,
    // else the highest below it, else the lowest; 0 (automatic) stays 0, as does any choice
    // while heights is empty.
    static int variantFor(const QList<int> &heights, int height)
    {
        if (height <= 0 || heights.isEmpty())
            return 0;
        for (int h : heights) {
            if (h <= height)
                return h;
        }
        return heights.last();
    }

    // The one rule for what a video is opened from: https with a host. Plain http would let
    // anyone on the way swap the stream or read its address. What the stream opens in turn is
    // held to https by the engine itself.
    static bool isPlayableAddress(const QUrl &url)
    {
        return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
               && !url.host().isEmpty();
    }

Q_SIGNALS:
    // Once for every quarter of a second the position crosses, not for every frame.
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void playingChanged(bool playing);
    void volumeChanged(double volume);
    void speedChanged(double rate);
    void loadedChanged(bool loaded);
    void endedChanged(bool ended);
    void errorChanged(const QString &error);
    void pausedChanged(bool paused);
    void interruptedChanged(bool interrupted);
    void bufferingChanged(bool buffering);
    void reopenFailed();
    void variantsChanged();
    void chosenVariantChanged();
    void playingHeightChanged();
};

} // namespace varnelo
