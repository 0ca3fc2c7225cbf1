/*
 * Keeps the display and system awake, through the thread's execution state on Windows and a
 * screen-saver inhibition on the session bus elsewhere. In the bus build Inhibit returns a cookie,
 * which m_cookie holds until disable passes it to UnInhibit. Both bus calls suspend, so enable and
 * disable can overlap: m_wanted records the latest request, and m_alive tells a resumed coroutine
 * whether its object still exists.
 */
#include "platform/KeepAwake.h"

#include "core/ClientError.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <QCoro/QCoroDBus>
#include <QDBusMessage>
#include <QDBusPendingCall>
#endif

namespace varnelo {

#ifdef Q_OS_WIN

SystemKeepAwake::SystemKeepAwake() = default;
SystemKeepAwake::~SystemKeepAwake() = default;

QCoro::Task<> SystemKeepAwake::enable()
{
    // ES_CONTINUOUS makes both requirements last until the next continuous call; without it they
    // would only reset the idle timers once. A result of 0 means failure.
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) == 0)
        throw ClientError(QStringLiteral("SetThreadExecutionState refused the keep-awake request"));
    m_held = true;
    co_return;
}

QCoro::Task<> SystemKeepAwake::disable()
{
    // ES_CONTINUOUS alone clears the earlier requirements, but just for the calling thread, so
    // this must run on the thread that called enable.
    if (SetThreadExecutionState(ES_CONTINUOUS) == 0)
        throw ClientError(QStringLiteral("SetThreadExecutionState refused to release keep-awake"));
    m_held = false;
    co_return;
}

bool SystemKeepAwake::isHeld() const { return m_held; }

#else

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
} // namespace

SystemKeepAwake::SystemKeepAwake()
    : SystemKeepAwake(QDBusConnection::sessionBus())
{ }

SystemKeepAwake::SystemKeepAwake(QDBusConnection bus)
    : m_bus(std::move(bus))
{ }

SystemKeepAwake::~SystemKeepAwake() { *m_alive = false; }

bool SystemKeepAwake::isHeld() const { return m_cookie.has_value(); }

QCoro::Task<uint> SystemKeepAwake::inhibit()
{
    if (!m_bus.isConnected())
        throw ClientError(QStringLiteral("No session bus: ") + m_bus.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("varnelo online") << QStringLiteral("Lessons are watched without touching the keyboard");
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    // A bus error arrives as a reply of another type, not as an exception; the empty check keeps
    // constFirst valid.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw ClientError(QStringLiteral("Screen saver inhibit failed: ") + reply.errorName() + QStringLiteral(" ")
                          + reply.errorMessage());
    co_return reply.arguments().constFirst().toUInt();
}

QCoro::Task<> SystemKeepAwake::uninhibit(uint cookie)
{
    if (!m_bus.isConnected())
        throw ClientError(QStringLiteral("No session bus: ") + m_bus.lastError().message());
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw ClientError(QStringLiteral("Screen saver uninhibit failed: ") + reply.errorName() + QStringLiteral(" ")
                          + reply.errorMessage());
}

QCoro::Task<> SystemKeepAwake::enable()
{
    m_wanted = true;
    if (m_cookie)
        co_return;
    // This local reference keeps the flag readable if the object is destroyed during the wait,
    // after which no member may be touched.
    auto alive = m_alive;
    const uint cookie = co_await inhibit();
    if (!*alive)
        co_return;
    if (m_cookie || !m_wanted) {
        // Another enable got there first, or a disable came while we waited: one switch,
        // and the last request decides.
        co_await uninhibit(cookie);
        co_return;
    }
    m_cookie = cookie;
}

QCoro::Task<> SystemKeepAwake::disable()
{
    m_wanted = false;
    if (!m_cookie)
        co_return;
    const uint cookie = *m_cookie;
    // Cleared before the wait, so an overlapping disable does not return the same cookie twice and
    // an overlapping enable asks for a new one.
    m_cookie.reset();
    auto alive = m_alive;
    try {
        co_await uninhibit(cookie);
    } catch (...) {
        // Still held: keep the cookie so that the next disable can hand it back.
        if (*alive && !m_cookie)
            m_cookie = cookie;
        throw;
    }
}

#endif

} // namespace varnelo
