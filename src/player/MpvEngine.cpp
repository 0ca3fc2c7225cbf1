#include "player/MpvEngine.h"

#include "core/BuildSettings.h"
#include "core/Clock.h"
#include "core/HttpClient.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/LogChannels.h"
#include "player/MpvLibrary.h"
#include "player/MpvLog.h"

#include <QMetaObject>
#include <QPointer>
#include <QSslCertificate>
#include <algorithm>
#include <clocale>
#include <cmath>

namespace varnelo {

namespace {

// What every network open of a stream is held to. A 3xx is a failure, as for every other request
// of the client: the playlist and its segments come only from where they were asked for. And
// only https is opened, over TLS over TCP, with the decryption layer of AES-128 segments (which
// opens its own address under the same list): a playlist that names a plain-HTTP segment,
// variant or key, a file or any other protocol gets nothing. The list is bracketed because its
// value holds commas.
constexpr char kNetworkOptions[] = "max_redirects=0,protocol_whitelist=[https,tls,tcp,crypto]";

// reply_userdata of the observed properties.
enum Observed : uint64_t {
    TimePos = 1,
    Duration,
    Pause,
    IdleActive,
    Volume,
    Speed,
    EofReached,
    PausedForCache,
    Height,
};

// How often the read rate is looked at while the automatic choice measures: mpv's figure is
// the bytes of the last second.
constexpr qint64 kRateSampleMs = 1000;

QString heightText(int height) { return QString::number(height) + QStringLiteral("p"); }
QString rateText(double bitsPerSecond)
{
    return QString::number(bitsPerSecond / 1e6, 'f', 1) + QStringLiteral(" Mbit/s");
}

bool readFlag(const mpv_event_property &p, bool fallback)
{
    return p.format == MPV_FORMAT_FLAG ? *static_cast<int *>(p.data) != 0 : fallback;
}

std::optional<double> readDouble(const mpv_event_property &p)
{
    if (p.format != MPV_FORMAT_DOUBLE)
        return std::nullopt;
    return *static_cast<double *>(p.data);
}

// A number in the C locale, as mpv reads it.
QByteArray number(double value) { return QByteArray::number(value, 'f', 3); }

std::optional<qint64> readInt(const mpv_event_property &p)
{
    if (p.format != MPV_FORMAT_INT64)
        return std::nullopt;
    return *static_cast<int64_t *>(p.data);
}

} // namespace

MpvCore::MpvCore()
    : m_library(MpvLibrary::get())
{
    // mpv reads and writes numbers with the C runtime and refuses to start under a locale
    // whose decimal point is not '.'.
    std::setlocale(LC_NUMERIC, "C");
    if (!m_library)
        return;
    // Before this core, so that the libraries under mpv never log through a core that goes.
    MpvLog::keepLibraryLog(*m_library);
    m_handle = m_library->create();
}

MpvCore::~MpvCore()
{
    if (m_handle)
        m_library->terminateDestroy(m_handle);
}

void MpvCore::setSurface(bool attached)
{
    m_surface = attached;
    std::lock_guard lock(m_mutex);
    if (MpvEngine *engine = m_engine)
        QMetaObject::invokeMethod(
            engine, [engine] { engine->surfaceChanged(); }, Qt::QueuedConnection);
}

MpvEngine::MpvEngine(const Options &options, QObject *parent)
    : PlayerEngine(parent)
    , m_core(std::make_shared<MpvCore>())
    , m_mpv(m_core->library())
    , m_picture(options.picture)
    , m_ownClock(options.clock ? nullptr : std::make_unique<SystemClock>())
    , m_clock(options.clock ? options.clock : m_ownClock.get())
    , m_caCertificateFile(options.caCertificateFile)
    , m_networkTimeoutMs(qint64(std::max(1, options.networkTimeoutSeconds)) * 1000)
    , m_auto(*m_clock)
{
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->m_engine = this;
    }
    mpv_handle *h = m_core->handle();
    if (!h) {
        m_setupError = QStringLiteral("the video engine could not be created");
        return;
    }

    struct Setting
    {
        QByteArray name;
        QByteArray value;
        // Without a required setting (above all the certificate checks) nothing is played; the
        // others only tune the core and may be missing from a build of mpv.
        bool required;
    };
    QList<Setting> settings = {
        // No user configuration or scripts may change what is opened or how.
        {"config", "no", true},
        {"load-scripts", "no", false},
        {"ytdl", "no", false},
        {"terminal", "no", false},
        {"osc", "no", false},
        {"input-default-bindings", "no", false},
        {"input-vo-keyboard", "no", false},
        {"tls-verify", "yes", true},
        // The first is for the address opened, the second reaches the playlists, segments and
        // keys the stream opens in turn.
        {"stream-lavf-o", kNetworkOptions, true},
        {"demuxer-lavf-o", kNetworkOptions, true},
        {"network-timeout", QByteArray::number(options.networkTimeoutSeconds), true},
        {"hwdec", options.hwdec.toUtf8(), false},
        // At the end the last frame stays and the player pauses instead of unloading.
        {"keep-open", "yes", true},
        {"idle", "yes", true},
        {"audio-pitch-correction", "yes", false},
        // A master playlist reaches mpv only when the engine could not read it first: knowing
        // nothing of the line, the lowest variant is the one that plays on any.
        {"hls-bitrate", "min", false},
        {"vo", options.picture ? "libmpv" : "null", true},
    };
    if (!options.caCertificateFile.isEmpty())
        settings.append({"tls-ca-file", options.caCertificateFile.toUtf8(), true});
    if (!options.sound)
        settings.append({"ao", "null", true});
    for (const Setting &s : settings) {
        const int rc = m_mpv->setOptionString(h, s.name.constData(), s.value.constData());
        if (rc >= 0)
            continue;
        const QString problem =
            QStringLiteral("the video engine refused %1=%2: %3")
                .arg(QString::fromUtf8(s.name), QString::fromUtf8(s.value), QString::fromUtf8(m_mpv->errorString(rc)));
        logs::mpv(problem);
        if (s.required) {
            m_setupError = problem;
            return;
        }
    }
    if (const int rc = m_mpv->initialize(h); rc < 0) {
        m_setupError = QStringLiteral("the video engine could not start: ") + QString::fromUtf8(m_mpv->errorString(rc));
        logs::mpv(m_setupError);
        return;
    }
    m_mpv->requestLogMessages(h, "warn");
    m_mpv->observeProperty(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(h, Pause, "pause", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(h, IdleActive, "idle-active", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(h, Volume, "volume", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(h, Speed, "speed", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(h, Height, "height", MPV_FORMAT_INT64);
    connect(&MpvSegmentFailures::instance(), &MpvSegmentFailures::segmentFailed, this, &MpvEngine::segmentFailed);

    // Called on mpv's threads, under a lock that mpv_set_wakeup_callback also takes: after the
    // destructor clears it, no call reaches this object, and a call already queued goes with
    // the object.
    m_mpv->setWakeupCallback(
        h,
        [](void *self) {
            auto *engine = static_cast<MpvEngine *>(self);
            QMetaObject::invokeMethod(
                engine, [engine] { engine->drainEvents(); }, Qt::QueuedConnection);
        },
        this);
}

MpvEngine::~MpvEngine()
{
    // A playlist read still under way ends now, and finds itself stale.
    ++m_opens;
    if (m_http) {
        m_http->cancelAll();
        m_http->setParent(nullptr);
        m_http->deleteLater();
    }
    {
        std::lock_guard lock(m_core->m_mutex);
        m_core->m_engine = nullptr;
    }
    if (mpv_handle *h = m_core->handle()) {
        m_mpv->setWakeupCallback(h, nullptr, nullptr);
        // Nobody reads the core's events any more.
        m_mpv->requestLogMessages(h, "no");
        // A video item may still hold the core until its renderer lets go: nothing decodes
        // meanwhile.
        const char *stop[] = {"stop", nullptr};
        m_mpv->commandAsync(h, 0, stop);
    }
}

std::shared_ptr<MpvCore> MpvEngine::videoCore() const
{
    if (!m_picture || !m_setupError.isEmpty())
        return nullptr;
    return m_core;
}

void MpvEngine::open(const QUrl &url, std::optional<double> startSeconds, bool paused)
{
    // Nothing of an earlier address carries over.
    QPointer<MpvEngine> alive(this);
    m_entryId = -1;
    m_entryStarted = false;
    m_pendingStart.reset();
    if (m_duration != 0.0) {
        m_duration = 0.0;
        Q_EMIT durationChanged(0.0);
    }
    if (alive && m_position != 0.0) {
        m_position = 0.0;
        Q_EMIT positionChanged(0.0);
    }
    if (alive && m_loaded) {
        m_loaded = false;
        Q_EMIT loadedChanged(false);
    }
    if (alive && m_ended) {
        m_ended = false;
        Q_EMIT endedChanged(false);
    }
    if (alive && !m_error.isEmpty()) {
        m_error.clear();
        Q_EMIT errorChanged(m_error);
    }
    m_gapAt.reset();
    if (alive && m_interrupted) {
        m_interrupted = false;
        Q_EMIT interruptedChanged(false);
    }
    // A playlist read of the last address is stale from now on.
    ++m_opens;
    if (alive)
        clearVariants();
    if (!alive)
        return;
    updatePlaying();

    if (!isPlayableAddress(url)) {
        setError(QStringLiteral("only https addresses are played"));
        return;
    }
    if (!m_setupError.isEmpty()) {
        setError(m_setupError);
        return;
    }

    // A new address plays by itself unless asked otherwise, whatever the last one was left at.
    setUserPaused(paused);
    if (!alive)
        return;
    setPause(paused);
    m_url = url;
    m_playUrl = url;
    // Loaded once its playlist is read, and the picture can be drawn.
    m_pendingStart = startSeconds && std::isfinite(*startSeconds) ? std::max(0.0, *startSeconds) : 0.0;
    m_readingVariants = true;
    readVariants(m_opens, url);
}

HttpClient &MpvEngine::http()
{
    if (!m_http) {
        // Read when the first playlist is: the same extra CA that mpv trusts.
        HttpClient::CaSource cas = [caFile = m_caCertificateFile] {
            return caFile.isEmpty() ? QList<QSslCertificate>() : QSslCertificate::fromPath(caFile, QSsl::Pem);
        };
        m_http = new HttpClient(*m_clock, std::move(cas), this);
    }
    return *m_http;
}

QCoro::Task<> MpvEngine::readVariants(quint64 generation, QUrl url)
{
    // Started without being awaited: nothing may escape.
    QPointer<MpvEngine> self(this);
    HlsVariants::Master master;
    QString unreadWhy;
    try {
        const HttpResponse reply = co_await http().get(url, {}, m_networkTimeoutMs);
        if (!self || generation != m_opens)
            co_return;
        if (reply.failure)
            unreadWhy = reply.failure->text;
        else if (reply.status != 200)
            unreadWhy = QStringLiteral("HTTP ") + QString::number(reply.status);
        else
            master = HlsVariants::read(reply.body, url);
    } catch (...) {
        if (!self || generation != m_opens)
            co_return;
        unreadWhy = QStringLiteral("the read failed");
    }
    m_readingVariants = false;
    takeVariants(master, unreadWhy);
    if (!self || generation != m_opens || !m_pendingStart)
        co_return;
    if (!m_picture || m_core->hasSurface())
        load(*m_pendingStart);
}

void MpvEngine::takeVariants(const HlsVariants::Master &master, const QString &unreadWhy)
{
    if (!unreadWhy.isEmpty()) {
        // mpv then reads it for itself, and tells what fails.
        logs::mpv(QStringLiteral("⚠️ The stream's playlist could not be read first (")
                  + Log::maskAddresses(unreadWhy) + QStringLiteral("): opening it as it is"));
        return;
    }
    if (!master.isMaster)
        return;
    if (master.separateRenditions) {
        logs::mpv(QStringLiteral("📶 The stream's sound comes apart from its pictures: its variants are left to "
                                 "the video engine"));
        return;
    }
    if (master.variants.isEmpty()) {
        logs::mpv(QStringLiteral("⚠️ The stream names no variant that can be played: opening it as it is"));
        return;
    }
    if (master.variants.size() == 1) {
        // One picture to choose from: its own playlist, without the master's detour.
        m_playUrl = master.variants.first().url;
        return;
    }
    QPointer<MpvEngine> alive(this);
    m_variants = master.variants;
    QStringList offered;
    for (const HlsVariant &v : m_variants)
        offered << heightText(v.height) + QStringLiteral(" (") + rateText(double(v.bandwidth)) + QLatin1Char(')');
    Q_EMIT variantsChanged();
    if (!alive)
        return;
    setChosenVariant(variantFor(variantHeights(), m_wantedVariant));
    if (!alive)
        return;
    if (m_wantedVariant > 0) {
        m_variant = variantIndex(m_chosenVariant);
        logs::mpv(QStringLiteral("📶 The stream offers ") + offered.join(QStringLiteral(", ")) + QStringLiteral(": ")
                  + heightText(m_chosenVariant) + QStringLiteral(" as chosen"));
    } else {
        m_variant = m_auto.start(bandwidths());
        logs::mpv(QStringLiteral("📶 The stream offers ") + offered.join(QStringLiteral(", "))
                  + QStringLiteral(": automatic, starting at ") + heightText(m_variants[m_variant].height)
                  + QStringLiteral(" while the line is measured"));
        startMeasuring();
    }
    m_playUrl = m_variants[m_variant].url;
}

void MpvEngine::clearVariants()
{
    QPointer<MpvEngine> alive(this);
    stopMeasuring();
    m_readingVariants = false;
    m_switching = false;
    m_switchedFrom = -1;
    m_seekAfterSwitch.reset();
    m_switchAtPlay = false;
    m_seeking = false;
    m_variant = -1;
    if (!m_variants.isEmpty()) {
        m_variants.clear();
        Q_EMIT variantsChanged();
    }
    if (alive)
        setChosenVariant(m_wantedVariant);
    if (alive)
        setPlayingHeight(0);
}

QList<int> MpvEngine::variantHeights() const
{
    QList<int> heights;
    heights.reserve(m_variants.size());
    for (const HlsVariant &v : m_variants)
        heights << v.height;
    return heights;
}

QList<qint64> MpvEngine::bandwidths() const
{
    QList<qint64> rates;
    rates.reserve(m_variants.size());
    for (const HlsVariant &v : m_variants)
        rates << v.bandwidth;
    return rates;
}

int MpvEngine::variantIndex(int height) const
{
    for (int i = 0; i < m_variants.size(); ++i) {
        if (m_variants[i].height == height)
            return i;
    }
    return -1;
}

void MpvEngine::setChosenVariant(int height)
{
    if (m_chosenVariant == height)
        return;
    m_chosenVariant = height;
    Q_EMIT chosenVariantChanged();
}

void MpvEngine::setPlayingHeight(int height)
{
    if (m_playingHeight == height)
        return;
    m_playingHeight = height;
    Q_EMIT playingHeightChanged();
}

void MpvEngine::chooseVariant(int height)
{
    QPointer<MpvEngine> alive(this);
    m_wantedVariant = std::max(0, height);
    if (m_variants.isEmpty()) {
        // Applied once a stream's variants are known.
        setChosenVariant(m_wantedVariant);
        return;
    }
    setChosenVariant(variantFor(variantHeights(), m_wantedVariant));
    if (!alive)
        return;
    if (m_wantedVariant == 0) {
        m_variant = m_auto.start(bandwidths(), m_variant);
        logs::mpv(QStringLiteral("📶 Quality: automatic, from ") + heightText(m_variants[m_variant].height));
        startMeasuring();
        return;
    }
    stopMeasuring();
    logs::mpv(QStringLiteral("📶 Quality: ") + heightText(m_chosenVariant) + QStringLiteral(" as chosen"));
    switchVariant(variantIndex(m_chosenVariant));
}

void MpvEngine::switchVariant(int index)
{
    if (index < 0 || index >= m_variants.size() || index == m_variant)
        return;
    const int from = m_variant;
    m_variant = index;
    m_playUrl = m_variants[index].url;
    // Not playing yet (waiting for the picture), stopped by the network (the reopen opens it)
    // or failed: nothing to load now.
    if (m_pendingStart || m_interrupted || !m_error.isEmpty() || m_entryId < 0)
        return;
    // At the end nothing more plays: the variant is opened when the stream plays again.
    if (m_ended) {
        m_switchAtPlay = true;
        return;
    }
    if (!m_loaded) {
        // Still opening: the other variant from the same start instead.
        load(m_loadStart);
        return;
    }
    logs::mpv(QStringLiteral("🔀 Switching to ") + heightText(m_variants[index].height) + QStringLiteral(" at ")
              + QString::number(m_position, 'f', 1) + QStringLiteral("s"));
    m_switching = true;
    m_switchedFrom = from;
    load(m_position);
}

void MpvEngine::dropVariant(int failed, int back)
{
    QPointer<MpvEngine> alive(this);
    const HlsVariant kept = m_variants[back];
    m_variants.removeAt(failed);
    // One left is no choice.
    if (m_variants.size() < 2)
        m_variants.clear();
    m_variant = variantIndex(kept.height);
    m_playUrl = kept.url;
    if (m_wantedVariant > 0)
        m_wantedVariant = kept.height;
    Q_EMIT variantsChanged();
    if (!alive)
        return;
    setChosenVariant(m_variants.isEmpty() ? m_wantedVariant : variantFor(variantHeights(), m_wantedVariant));
    // The automatic choice goes on from the variant that plays, without measuring again
    // (which could only lead back to the one that failed).
    if (m_wantedVariant == 0 && m_variant >= 0) {
        stopMeasuring();
        m_auto.start(bandwidths(), m_variant, false);
    }
}

void MpvEngine::startMeasuring()
{
    stopMeasuring();
    m_cachedBytes.reset();
    if (!m_auto.measuring())
        return;
    m_rateTimer = m_clock->every(kRateSampleMs, this, [this] { measureRate(); });
}

void MpvEngine::stopMeasuring()
{
    // Later: this may run within the timer's own call.
    if (ClockTimer *timer = m_rateTimer.data()) {
        timer->stop();
        timer->deleteLater();
    }
    m_rateTimer = nullptr;
}

void MpvEngine::measureRate()
{
    if (m_wantedVariant != 0 || m_variants.isEmpty() || !m_auto.measuring()) {
        stopMeasuring();
        return;
    }
    // mpv's rate of the last second, of the bytes off the network. It stays at 0 when a whole
    // short stream came within one of its seconds: then the growth of what the demuxer holds
    // since the last look stands in (its packets with mpv's estimate of their overhead, so a
    // little above the network's bytes).
    qint64 rate = 0;
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    if (m_entryId >= 0 && !m_interrupted) {
        char *speed = m_mpv->getPropertyString(m_core->handle(), "cache-speed");
        rate = speed ? std::max<qint64>(0, QByteArray(speed).toLongLong()) : 0;
        m_mpv->free(speed);
        char *state = m_mpv->getPropertyString(m_core->handle(), "demuxer-cache-state");
        const std::optional<Json> cache = state ? json::parseObject(QByteArray(state)) : std::nullopt;
        m_mpv->free(state);
        const auto total = cache ? cache->find("total-bytes") : Json::const_iterator();
        if (cache && total != cache->end() && total->is_number_integer()) {
            const qint64 bytes = std::max<qint64>(0, total->get<qint64>());
            if (rate == 0 && m_cachedBytes && bytes > m_cachedBytes->first && now > m_cachedBytes->second)
                rate = (bytes - m_cachedBytes->first) * 1000 / (now - m_cachedBytes->second);
            m_cachedBytes = {bytes, now};
        }
    }
    const std::optional<int> next = m_auto.measured(rate);
    if (m_auto.measuring())
        return;
    stopMeasuring();
    const HlsVariant &best = m_variants[next.value_or(m_variant)];
    logs::mpv(QStringLiteral("📶 Automatic quality: ") + heightText(best.height) + QStringLiteral(" (")
              + rateText(m_auto.measuredBitsPerSecond()) + QStringLiteral(" measured, ")
              + QString::number(qRound(AutoQuality::kHeadroom * 100)) + QStringLiteral("% of it for ")
              + rateText(double(best.bandwidth)) + QStringLiteral(" or less)"));
    if (next)
        switchVariant(*next);
}

void MpvEngine::pictureRanDry()
{
    if (m_wantedVariant != 0 || m_variants.isEmpty())
        return;
    if (const std::optional<int> lower = m_auto.stalled()) {
        logs::mpv(QStringLiteral("📶 Automatic quality: ") + heightText(m_variants[*lower].height)
                  + QStringLiteral(" (the picture ran dry twice within a minute)"));
        switchVariant(*lower);
    }
}

void MpvEngine::reopen(double startSeconds)
{
    if (!m_core->handle() || !m_setupError.isEmpty() || m_url.isEmpty() || !m_error.isEmpty())
        return;
    const double start = std::isfinite(startSeconds) ? std::max(0.0, startSeconds) : 0.0;
    logs::mpv(QStringLiteral("🔄 Opening the stream again at ") + QString::number(start, 'f', 1) + QStringLiteral("s"));
    m_gapAt.reset();
    // A stop at the end pauses mpv by itself; the student's own choice is what holds.
    setPause(m_userPaused);
    if (m_picture && !m_core->hasSurface()) {
        m_pendingStart = start;
        return;
    }
    load(start);
}

void MpvEngine::segmentFailed()
{
    // Another engine's stream, or one already given up on.
    if (!m_loaded || m_interrupted || m_entryId < 0)
        return;
    // The demuxer goes on with the next segment: the stream plays up to where its data ends,
    // then opens again there, so nothing it could not load is skipped.
    char *cacheTime = m_mpv->getPropertyString(m_core->handle(), "demuxer-cache-time");
    bool known = false;
    const double cacheEnd = cacheTime ? QByteArray(cacheTime).toDouble(&known) : 0.0;
    m_mpv->free(cacheTime);
    const double gap = known && std::isfinite(cacheEnd) ? std::max(cacheEnd, m_position) : m_position;
    // The demuxer tries a failed segment again and again: the first failure marks the gap.
    if (!m_gapAt || gap < *m_gapAt) {
        m_gapAt = gap;
        logs::mpv(QStringLiteral("⚠️ A segment failed: playing on to ") + QString::number(*m_gapAt, 'f', 1)
                  + QStringLiteral("s"));
    }
    if (m_position >= *m_gapAt - kPositionStep)
        interrupt(QStringLiteral("a segment could not be fetched"));
}

void MpvEngine::interrupt(const QString &reason)
{
    if (m_interrupted)
        return;
    QPointer<MpvEngine> alive(this);
    logs::mpv(QStringLiteral("🔌 Stream interrupted at ") + QString::number(m_position, 'f', 1) + QStringLiteral("s: ")
              + reason);
    m_interrupted = true;
    m_gapAt.reset();
    m_switching = false;
    m_switchedFrom = -1;
    m_seekAfterSwitch.reset();
    // Nothing plays on past the place reached, and nothing more is fetched meanwhile. The
    // events of this entry are stale from now on.
    m_entryId = -1;
    if (mpv_handle *h = m_core->handle()) {
        const char *stop[] = {"stop", nullptr};
        m_mpv->commandAsync(h, 0, stop);
    }
    if (m_buffering) {
        m_buffering = false;
        Q_EMIT bufferingChanged(false);
    }
    if (alive && m_loaded) {
        m_loaded = false;
        Q_EMIT loadedChanged(false);
    }
    if (alive)
        Q_EMIT interruptedChanged(true);
    if (alive)
        updatePlaying();
}

void MpvEngine::load(double startSeconds)
{
    m_pendingStart.reset();
    m_entryStarted = false;
    // The start position is a per-file option: mpv seeks there as part of opening, so it
    // holds whenever the stream allows seeking at all.
    m_loadStart = startSeconds;
    m_switchAtPlay = false;
    const QByteArray address = m_playUrl.toString(QUrl::FullyEncoded).toUtf8();
    const QByteArray start = number(startSeconds);

    mpv_node_list optionList{};
    char *optionKeys[] = {const_cast<char *>("start")};
    mpv_node optionValues[1];
    optionValues[0].format = MPV_FORMAT_STRING;
    optionValues[0].u.string = const_cast<char *>(start.constData());
    optionList.num = startSeconds > 0 ? 1 : 0;
    optionList.keys = optionKeys;
    optionList.values = optionValues;

    char *keys[] = {const_cast<char *>("name"), const_cast<char *>("url"), const_cast<char *>("flags"),
                    const_cast<char *>("options")};
    mpv_node values[4];
    values[0].format = MPV_FORMAT_STRING;
    values[0].u.string = const_cast<char *>("loadfile");
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = const_cast<char *>(address.constData());
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = const_cast<char *>("replace");
    values[3].format = MPV_FORMAT_NODE_MAP;
    values[3].u.list = &optionList;
    mpv_node_list args{4, values, keys};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &args;

    mpv_node result{};
    if (const int rc = m_mpv->commandNode(m_core->handle(), &command, &result); rc < 0) {
        m_entryId = -1;
        setError(QString::fromUtf8(m_mpv->errorString(rc)));
        return;
    }
    if (result.format == MPV_FORMAT_NODE_MAP) {
        for (int i = 0; i < result.u.list->num; ++i) {
            if (qstrcmp(result.u.list->keys[i], "playlist_entry_id") == 0
                && result.u.list->values[i].format == MPV_FORMAT_INT64)
                m_entryId = result.u.list->values[i].u.int64;
        }
    }
    m_mpv->freeNodeContents(&result);
}

void MpvEngine::play()
{
    if (!m_core->handle())
        return;
    // At the end, playing again starts from the beginning (of the variant chosen meanwhile).
    if (m_ended && std::exchange(m_switchAtPlay, false) && m_entryId >= 0) {
        QPointer<MpvEngine> alive(this);
        m_ended = false;
        Q_EMIT endedChanged(false);
        if (!alive)
            return;
        logs::mpv(QStringLiteral("🔀 Switching to ") + heightText(m_variants[m_variant].height)
                  + QStringLiteral(" at 0.0s"));
        m_switching = true;
        load(0.0);
    } else if (m_ended) {
        seek(0.0);
    }
    setUserPaused(false);
    setPause(false);
}

void MpvEngine::pause()
{
    setUserPaused(true);
    setPause(true);
}

void MpvEngine::setUserPaused(bool paused)
{
    if (m_userPaused == paused)
        return;
    m_userPaused = paused;
    Q_EMIT pausedChanged(paused);
}

void MpvEngine::setPause(bool pause)
{
    if (mpv_handle *h = m_core->handle(); h && m_setupError.isEmpty()) {
        int flag = pause ? 1 : 0;
        m_mpv->setPropertyAsync(h, 0, "pause", MPV_FORMAT_FLAG, &flag);
    }
}

void MpvEngine::seek(double seconds)
{
    mpv_handle *h = m_core->handle();
    if (!h || !m_setupError.isEmpty() || !std::isfinite(seconds))
        return;
    // A stream opened anew for a switch of variant takes the place once it plays.
    if (m_switching) {
        m_seekAfterSwitch = std::max(0.0, seconds);
        return;
    }
    m_seeking = true;
    // Asynchronous: a dragged slider sends many, and mpv drops the ones overtaken by later ones.
    const QByteArray target = number(std::max(0.0, seconds));
    const char *command[] = {"seek", target.constData(), "absolute", nullptr};
    m_mpv->commandAsync(h, 0, command);
}

void MpvEngine::setSpeed(double rate)
{
    mpv_handle *h = m_core->handle();
    if (!h || !m_setupError.isEmpty() || !std::isfinite(rate) || rate <= 0)
        return;
    double value = std::clamp(rate, 0.01, 100.0);
    m_mpv->setPropertyAsync(h, 0, "speed", MPV_FORMAT_DOUBLE, &value);
}

void MpvEngine::setVolume(double volume)
{
    mpv_handle *h = m_core->handle();
    if (!h || !m_setupError.isEmpty() || !std::isfinite(volume))
        return;
    double value = std::clamp(volume, 0.0, 100.0);
    m_mpv->setPropertyAsync(h, 0, "volume", MPV_FORMAT_DOUBLE, &value);
}

void MpvEngine::surfaceChanged()
{
    if (!m_core->hasSurface() || !m_setupError.isEmpty())
        return;
    if (m_pendingStart) {
        if (!m_readingVariants)
            load(*m_pendingStart);
        return;
    }
    if (m_entryId < 0 || !m_error.isEmpty())
        return;
    // mpv drops the video track when the item's render context goes (the item left its window
    // for a moment); selecting the track again upsets the stream's demuxer, so the address is
    // opened anew where it stands. The reports go on as if nothing happened.
    char *vid = m_mpv->getPropertyString(m_core->handle(), "vid");
    const bool videoDropped = vid && qstrcmp(vid, "no") == 0;
    m_mpv->free(vid);
    if (videoDropped)
        load(m_position);
}

void MpvEngine::drainEvents()
{
    mpv_handle *h = m_core->handle();
    if (!h)
        return;
    // A receiver of a report may destroy the engine.
    QPointer<MpvEngine> alive(this);
    while (alive) {
        mpv_event *event = m_mpv->waitEvent(h, 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MpvEngine::handleEvent(const mpv_event &event)
{
    QPointer<MpvEngine> alive(this);
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        MpvLog::write(*static_cast<const mpv_event_log_message *>(event.data));
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto &p = *static_cast<const mpv_event_property *>(event.data);
        switch (event.reply_userdata) {
        case TimePos:
            // What the core says between an interruption and the stream playing again is not
            // a place reached.
            if (m_interrupted)
                break;
            if (const auto v = readDouble(p); v && *v != m_position) {
                // mpv reports every frame; the controls need a quarter of a second, and each
                // report costs the window a redraw of its own.
                const bool sameStep = std::floor(*v / kPositionStep) == std::floor(m_position / kPositionStep);
                m_position = *v;
                if (!sameStep)
                    Q_EMIT positionChanged(m_position);
                if (alive && m_gapAt && m_position >= *m_gapAt - kPositionStep)
                    interrupt(QStringLiteral("a segment could not be fetched"));
            }
            break;
        case Duration:
            if (const auto v = readDouble(p); v && *v > 0 && *v != m_duration) {
                m_duration = *v;
                Q_EMIT durationChanged(m_duration);
            }
            break;
        case Volume:
            if (const auto v = readDouble(p); v && *v != m_volume) {
                m_volume = *v;
                Q_EMIT volumeChanged(m_volume);
            }
            break;
        case Speed:
            if (const auto v = readDouble(p); v && *v != m_speed) {
                m_speed = *v;
                Q_EMIT speedChanged(m_speed);
            }
            break;
        case Pause:
            m_paused = readFlag(p, m_paused);
            updatePlaying();
            break;
        case IdleActive:
            m_idle = readFlag(p, m_idle);
            updatePlaying();
            break;
        case PausedForCache:
            if (const bool waiting = readFlag(p, false) && !m_interrupted; waiting != m_buffering) {
                // The picture ran dry: it was playing, and no seek or switch of variant made it
                // wait.
                const bool ranDry = waiting && m_playing && !m_seeking && !m_switching;
                m_buffering = waiting;
                Q_EMIT bufferingChanged(m_buffering);
                if (alive)
                    updatePlaying();
                if (alive && ranDry)
                    pictureRanDry();
            }
            break;
        case Height:
            // Unknown while a variant is switched: the last one stands until the new one shows.
            if (const auto v = readInt(p); v && *v > 0 && *v <= HlsVariants::kMaxHeight && !m_interrupted)
                setPlayingHeight(int(*v));
            break;
        case EofReached:
            // The stream opened again for a switch of variant starts short of its end.
            if (m_switching && !readFlag(p, false))
                break;
            // The demuxer gives up at the first segments it cannot fetch and calls that the
            // end: short of the known length it is an interruption.
            if (readFlag(p, false) && m_loaded && !m_ended && m_duration > 0
                && m_position < m_duration - kEndMarginSeconds) {
                interrupt(QStringLiteral("the stream ended at ") + QString::number(m_position, 'f', 1)
                          + QStringLiteral("s of ") + QString::number(m_duration, 'f', 1) + QStringLiteral("s"));
                break;
            }
            if (const bool ended = readFlag(p, false); ended != m_ended) {
                m_ended = ended;
                Q_EMIT endedChanged(m_ended);
                if (alive)
                    updatePlaying();
            }
            break;
        }
        break;
    }
    case MPV_EVENT_START_FILE:
        if (static_cast<const mpv_event_start_file *>(event.data)->playlist_entry_id == m_entryId)
            m_entryStarted = true;
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_entryStarted) {
            m_seeking = false;
            if (m_switching) {
                m_switching = false;
                m_switchedFrom = -1;
                if (const std::optional<double> target = std::exchange(m_seekAfterSwitch, std::nullopt))
                    seek(*target);
            }
        }
        // The first frame after opening is ready (later ones follow seeks).
        if (!m_loaded && m_entryStarted && m_error.isEmpty()) {
            m_loaded = true;
            Q_EMIT loadedChanged(true);
            if (alive && m_interrupted) {
                m_interrupted = false;
                logs::mpv(QStringLiteral("✅ Stream open again at ") + QString::number(m_position, 'f', 1)
                          + QStringLiteral("s"));
                Q_EMIT interruptedChanged(false);
            }
            if (alive)
                updatePlaying();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (end->playlist_entry_id != m_entryId)
            break;
        const QString why = QString::fromUtf8(m_mpv->errorString(end->error));
        if (end->reason == MPV_END_FILE_REASON_ERROR && m_switching && m_switchedFrom >= 0
            && m_switchedFrom < m_variants.size()) {
            // The variant switched to cannot be opened while the one that played could: it is
            // offered no more, and the stream goes on with the other, once.
            QPointer<MpvEngine> self(this);
            const int failed = m_variant;
            const int back = std::exchange(m_switchedFrom, -1);
            logs::mpv(QStringLiteral("⚠️ ") + heightText(m_variants[failed].height)
                      + QStringLiteral(" could not be opened (") + why + QStringLiteral("): back to ")
                      + heightText(m_variants[back].height));
            dropVariant(failed, back);
            if (self)
                load(m_loadStart);
            break;
        }
        if (end->reason == MPV_END_FILE_REASON_ERROR && m_interrupted) {
            // An attempt to go on failed: the network is still away.
            m_entryId = -1;
            logs::mpv(QStringLiteral("⚠️ The stream could not be opened again: ") + why);
            Q_EMIT reopenFailed();
        } else if (end->reason == MPV_END_FILE_REASON_ERROR && m_loaded) {
            // It played, so the address is good: the network failed it.
            interrupt(why);
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            setError(why);
        } else if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            // Not a stream: mpv read the reply (an error page, say) as a list of further
            // addresses and would go on to open those, none of them ours to wait for.
            if (mpv_handle *h = m_core->handle()) {
                const char *stop[] = {"stop", nullptr};
                m_mpv->commandAsync(h, 0, stop);
            }
            setError(QStringLiteral("the address holds no video stream"));
        } else if (end->reason == MPV_END_FILE_REASON_EOF && m_loaded && m_duration > 0
                   && m_position < m_duration - kEndMarginSeconds) {
            interrupt(QStringLiteral("the stream ended early"));
        } else if (end->reason == MPV_END_FILE_REASON_EOF && !m_ended) {
            m_ended = true;
            Q_EMIT endedChanged(true);
            if (alive)
                updatePlaying();
        }
        break;
    }
    default:
        break;
    }
}

void MpvEngine::setError(const QString &error)
{
    QPointer<MpvEngine> alive(this);
    const bool wasLoaded = m_loaded;
    m_loaded = false;
    m_error = error.isEmpty() ? QStringLiteral("the video could not be played") : error;
    Q_EMIT errorChanged(m_error);
    if (alive && wasLoaded)
        Q_EMIT loadedChanged(false);
    if (alive)
        updatePlaying();
}

void MpvEngine::updatePlaying()
{
    const bool playing =
        m_loaded && !m_paused && !m_idle && !m_ended && !m_buffering && !m_interrupted && m_error.isEmpty();
    if (playing == m_playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged(m_playing);
}

MpvEngine::Options mpvEngineOptions(const BuildSettings &settings)
{
    MpvEngine::Options options;
    options.caCertificateFile = settings.caCertificateFile;
    return options;
}

std::unique_ptr<MpvEngine> makeMpvEngine(const BuildSettings &settings, Clock &clock, QObject *parent)
{
    MpvEngine::Options options = mpvEngineOptions(settings);
    options.clock = &clock;
    return std::make_unique<MpvEngine>(options, parent);
}

} // namespace varnelo
