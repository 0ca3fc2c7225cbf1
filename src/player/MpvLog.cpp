#include "player/MpvLog.h"

#include "core/Log.h"
#include "core/LogChannels.h"
#include "player/MpvLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <atomic>

namespace varnelo {

namespace {

// The idle core that the libraries under mpv log through, for the life of the process.
struct LibraryLogCore
{
    const MpvLibrary *library = nullptr;
    mpv_handle *handle = nullptr;
    // Lives on the GUI thread; the drains run there.
    QObject *receiver = nullptr;
    // A drain is queued: wake-ups until it runs queue nothing more.
    std::atomic_bool drainQueued = false;

    void drain()
    {
        drainQueued = false;
        for (;;) {
            mpv_event *event = library->waitEvent(handle, 0);
            if (event->event_id == MPV_EVENT_NONE)
                return;
            if (event->event_id == MPV_EVENT_LOG_MESSAGE)
                MpvLog::write(*static_cast<const mpv_event_log_message *>(event->data));
        }
    }
};

LibraryLogCore *g_libraryLog = nullptr;

bool startLibraryLog(const MpvLibrary &library)
{
    mpv_handle *h = library.create();
    if (!h) {
        logs::mpv(QStringLiteral("⚠️ The library log core could not be created"));
        return false;
    }
    // Nothing is ever opened here: no configuration, terminal or input, and none of the
    // built-in scripts, each of which would keep a thread of its own. What stays is mpv's core
    // thread, idle, and about 1.3 MB.
    const char *settings[][2] = {{"config", "no"},
                                 {"load-scripts", "no"},
                                 {"ytdl", "no"},
                                 {"osc", "no"},
                                 {"load-stats-overlay", "no"},
                                 {"load-osd-console", "no"},
                                 {"load-auto-profiles", "no"},
                                 {"terminal", "no"},
                                 {"input-default-bindings", "no"},
                                 {"input-vo-keyboard", "no"},
                                 {"idle", "yes"}};
    for (const auto &s : settings)
        library.setOptionString(h, s[0], s[1]);
    if (const int rc = library.initialize(h); rc < 0) {
        logs::mpv(QStringLiteral("⚠️ The library log core could not start: ")
                  + QString::fromUtf8(library.errorString(rc)));
        library.terminateDestroy(h);
        return false;
    }
    library.requestLogMessages(h, "warn");

    // Never freed, like the core.
    auto *core = new LibraryLogCore;
    core->library = &library;
    core->handle = h;
    core->receiver = new QObject;
    if (QCoreApplication *app = QCoreApplication::instance())
        core->receiver->moveToThread(app->thread());
    g_libraryLog = core;
    // Called on mpv's threads.
    library.setWakeupCallback(
        h,
        [](void *self) {
            auto *c = static_cast<LibraryLogCore *>(self);
            if (!c->drainQueued.exchange(true))
                QMetaObject::invokeMethod(
                    c->receiver, [c] { c->drain(); }, Qt::QueuedConnection);
        },
        core);
    // Without the application object there is no event loop left to drain on: the lines stay
    // in the core, and nothing reaches Qt while it shuts down.
    qAddPostRoutine([] {
        if (g_libraryLog)
            g_libraryLog->library->setWakeupCallback(g_libraryLog->handle, nullptr, nullptr);
    });
    return true;
}

} // namespace

void MpvLog::write(const mpv_event_log_message &message)
{
    const QString text = QString::fromUtf8(message.text).trimmed();
    const QString prefix = QString::fromUtf8(message.prefix);
    logs::mpv(prefix + QStringLiteral(": ") + Log::maskAddresses(text));
    if (MpvSegmentFailures::isSegmentFailure(prefix, text))
        Q_EMIT MpvSegmentFailures::instance().segmentFailed();
}

MpvSegmentFailures &MpvSegmentFailures::instance()
{
    static MpvSegmentFailures failures;
    return failures;
}

bool MpvSegmentFailures::isSegmentFailure(const QString &prefix, const QString &text)
{
    if (!prefix.startsWith(QLatin1String("ffmpeg")))
        return false;
    return text.contains(QLatin1String("Failed to open segment"))
           || text.contains(QLatin1String("failed too many times, skipping"));
}

void MpvLog::keepLibraryLog(const MpvLibrary &library)
{
    static const bool started = startLibraryLog(library);
    Q_UNUSED(started);
}

} // namespace varnelo
