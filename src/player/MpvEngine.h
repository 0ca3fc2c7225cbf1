#pragma once
// The video engine over one mpv core. mpv runs its own threads; everything this object does and
// reports happens on the GUI thread: mpv's wake-ups are turned into a queued call that drains
// its events. The picture is drawn by MpvVideoItem through mpv's render API. mpv can set up its
// picture only while an item draws the engine, so an engine with a picture opens its address
// once an MpvVideoItem shows it (on the item's first frame).
//
// Quality variants: the engine reads an address's playlist itself before mpv opens anything.
// A master playlist of two or more variants (HlsVariants) is not handed to mpv, whose demuxer
// would open every variant; mpv opens the one variant's media playlist, so only that variant's
// segments are fetched. A switch opens the other variant's playlist at the place reached, as
// one stream to the player logic. Automatic choice (AutoQuality) starts at the lowest variant
// and measures the rate at which mpv reads its first segments (cache-speed). A playlist that
// cannot be read first, or that is no such master, is opened by mpv as it is.

#include "player/AutoQuality.h"
#include "player/HlsVariants.h"
#include "player/PlayerEngine.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <atomic>
#include <memory>
#include <mutex>

struct mpv_handle;
struct mpv_event;

namespace varnelo {

struct MpvLibrary;
struct BuildSettings;
class Clock;
class ClockTimer;
class HttpClient;
class MpvEngine;

// The mpv core shared by the engine and the renderer that draws it: it is destroyed when the
// last of them lets go, so the render context is always freed before the core goes.
class MpvCore
{
public:
    MpvCore();
    ~MpvCore();
    MpvCore(const MpvCore &) = delete;
    MpvCore &operator=(const MpvCore &) = delete;

    // Null when the video engine's library could not be loaded.
    mpv_handle *handle() const { return m_handle; }
    // The library's functions; not null while handle() is not.
    const MpvLibrary *library() const { return m_library; }

    // From the render thread: a render context of this core was made or freed. The engine
    // hears of it on its own thread.
    void setSurface(bool attached);
    bool hasSurface() const { return m_surface; }

private:
    friend class MpvEngine;
    const MpvLibrary *m_library = nullptr;
    mpv_handle *m_handle = nullptr;
    std::atomic_bool m_surface = false;
    std::mutex m_mutex;
    // Cleared under m_mutex by the engine's destructor.
    MpvEngine *m_engine = nullptr;
};

class MpvEngine final : public PlayerEngine
{
    Q_OBJECT

public:
    struct Options
    {
        // An extra CA trusted besides the system store; empty for none.
        QString caCertificateFile;
        int networkTimeoutSeconds = 20;
        QString hwdec = QStringLiteral("auto-safe");
        // Off in tests: without a picture nothing is drawn (vo=null) and without sound nothing
        // is played to a sound card (ao=null).
        bool picture = true;
        bool sound = true;
        // The clock of the engine's timers and of the deadline of its playlist reads; null: a
        // wall clock of the engine's own.
        Clock *clock = nullptr;
    };

    explicit MpvEngine(const Options &options, QObject *parent = nullptr);
    ~MpvEngine() override;

    void open(const QUrl &url, std::optional<double> startSeconds, bool paused = false) override;
    void reopen(double startSeconds) override;
    void play() override;
    void pause() override;
    void seek(double seconds) override;
    void setSpeed(double rate) override;
    void setVolume(double volume) override;

    double position() const override { return m_position; }
    double duration() const override { return m_duration; }
    bool isPlaying() const override { return m_playing; }
    double volume() const override { return m_volume; }
    double speed() const override { return m_speed; }
    bool isLoaded() const override { return m_loaded; }
    bool hasEnded() const override { return m_ended; }
    QString error() const override { return m_error; }
    bool isPaused() const override { return m_userPaused; }
    bool isInterrupted() const override { return m_interrupted; }
    bool isBuffering() const override { return m_buffering; }
    QList<int> variantHeights() const override;
    int chosenVariant() const override { return m_chosenVariant; }
    void chooseVariant(int height) override;
    int playingHeight() const override { return m_playingHeight; }

    // A stream that stops this far or more before its known length did not reach its end.
    static constexpr double kEndMarginSeconds = 1.5;

    // For the video item: the core to draw, or null when this engine has no picture.
    std::shared_ptr<MpvCore> videoCore() const;

private:
    friend class MpvCore;
    void drainEvents();
    void surfaceChanged();
    void load(double startSeconds);
    void handleEvent(const mpv_event &event);
    void setError(const QString &error);
    void updatePlaying();
    void setPause(bool pause);
    void setUserPaused(bool paused);
    // The stream cannot go on from where it is: stops the core at the place reached.
    void interrupt(const QString &reason);
    void segmentFailed();

    HttpClient &http();
    // Reads the variants of the address opened as generation m_opens, then loads it.
    QCoro::Task<> readVariants(quint64 generation, QUrl url);
    void takeVariants(const HlsVariants::Master &master, const QString &unreadWhy);
    void clearVariants();
    void setChosenVariant(int height);
    void setPlayingHeight(int height);
    int variantIndex(int height) const;
    QList<qint64> bandwidths() const;
    // Plays m_variants[index] from now on: at once at the place reached when the stream plays,
    // else on the next load.
    void switchVariant(int index);
    // failed cannot be opened: it goes from m_variants, and back plays.
    void dropVariant(int failed, int back);
    void startMeasuring();
    void stopMeasuring();
    void measureRate();
    void pictureRanDry();

    std::shared_ptr<MpvCore> m_core;
    const MpvLibrary *m_mpv = nullptr; // m_core's
    bool m_picture = true;
    // Set when the core could not be set up as required; every open then reports it.
    QString m_setupError;
    // The playlist entry of the last open: events of an earlier one are stale.
    qint64 m_entryId = -1;
    bool m_entryStarted = false;
    QUrl m_url;
    // The start of m_url while it waits for the picture's render context.
    std::optional<double> m_pendingStart;

    // Seconds; position() is exact, positionChanged comes once per step crossed.
    static constexpr double kPositionStep = 0.25;
    double m_position = 0.0;
    double m_duration = 0.0;
    double m_volume = 100.0;
    double m_speed = 1.0;
    // mpv's pause, which it also takes by itself at the end of a stream.
    bool m_paused = false;
    // What the student chose; a reopen keeps it.
    bool m_userPaused = false;
    bool m_buffering = false;
    bool m_interrupted = false;
    // Where the data in the demuxer ends after a segment failed: playing goes no further.
    std::optional<double> m_gapAt;
    bool m_idle = true;
    bool m_ended = false;
    bool m_loaded = false;
    bool m_playing = false;
    QString m_error;

    // Quality variants.
    std::unique_ptr<Clock> m_ownClock;
    Clock *m_clock = nullptr;
    QString m_caCertificateFile;
    qint64 m_networkTimeoutMs = 0;
    QPointer<HttpClient> m_http;
    // Opens so far: a playlist read of an earlier one is stale.
    quint64 m_opens = 0;
    // The playlist of m_url is being read: nothing is loaded until it is.
    bool m_readingVariants = false;
    // What load() opens: the variant playing (or the only one), else m_url itself.
    QUrl m_playUrl;
    // The variants of m_url, highest first, when it offers two or more; m_variant indexes the
    // one playing (-1: none, m_url plays as it is).
    QList<HlsVariant> m_variants;
    int m_variant = -1;
    // The height asked for (0: automatic), and what it stands for on this stream.
    int m_wantedVariant = 0;
    int m_chosenVariant = 0;
    int m_playingHeight = 0;
    AutoQuality m_auto;
    // Polls the read rate while the automatic choice measures; the bytes the demuxer held at
    // the last look, and when (ms since the epoch on m_clock).
    QPointer<ClockTimer> m_rateTimer;
    std::optional<std::pair<qint64, qint64>> m_cachedBytes;
    // A switch of variant is loading: to the player logic the stream plays on. m_switchedFrom is
    // the variant to go back to if the new one cannot be opened (-1: none).
    bool m_switching = false;
    int m_switchedFrom = -1;
    // A seek asked for while the switch loads: made once it plays.
    std::optional<double> m_seekAfterSwitch;
    // A switch asked for at the end: made when the stream plays again.
    bool m_switchAtPlay = false;
    // A seek is under way: the wait for data after it is no picture running dry.
    bool m_seeking = false;
    // The start of the last load, for a switch before the stream played.
    double m_loadStart = 0.0;
};

// The engine's options for this build: TLS trusts the settings' extra CA. The app and the
// tests start from these.
MpvEngine::Options mpvEngineOptions(const BuildSettings &settings);
// The application's engine: timed on clock (the process's one).
std::unique_ptr<MpvEngine> makeMpvEngine(const BuildSettings &settings, Clock &clock, QObject *parent = nullptr);

} // namespace varnelo
