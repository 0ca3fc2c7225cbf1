/*
 * Reduces Qt's reachability and transport medium to a list holding one connection kind, and wraps
 * the callback-based host lookup in a coroutine. The network backend is loaded by the first call
 * to current(), which also connects the change signals, so changed() is not emitted before that
 * call.
 */
#include "platform/Connectivity.h"

#include "core/Gate.h"

#include <QNetworkInformation>
#include <QStringList>
#include <memory>

namespace varnelo {

// An empty list gives "[]".
QString connectionKindsText(const QList<ConnectionKind> &kinds)
{
    QStringList names;
    for (ConnectionKind kind : kinds) {
        switch (kind) {
        case ConnectionKind::None:
            names << QStringLiteral("none");
            break;
        case ConnectionKind::Wifi:
            names << QStringLiteral("wifi");
            break;
        case ConnectionKind::Ethernet:
            names << QStringLiteral("ethernet");
            break;
        case ConnectionKind::Mobile:
            names << QStringLiteral("mobile");
            break;
        case ConnectionKind::Bluetooth:
            names << QStringLiteral("bluetooth");
            break;
        case ConnectionKind::Other:
            names << QStringLiteral("other");
            break;
        case ConnectionKind::Unknown:
            names << QStringLiteral("unknown");
            break;
        }
    }
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QtConnectivity::QtConnectivity(QObject *parent)
    : Connectivity(parent)
{ }

// Loaded when first asked: the backend brings a plugin and the system's I/O libraries, which
// the first frame need not wait for. One instance per process; loading fails quietly where no
// backend exists.
QNetworkInformation *QtConnectivity::info() const
{
    if (m_loaded)
        return m_info;
    // Set before the attempt, so a failed load is not repeated and later calls return the null
    // pointer.
    m_loaded = true;
    // The instance is shared by the whole process and may already have been loaded elsewhere.
    if (!QNetworkInformation::instance())
        QNetworkInformation::loadDefaultBackend();
    m_info = QNetworkInformation::instance();
    if (!m_info)
        return nullptr;
    // The const is cast away because this lazy set-up runs inside a const query but has to emit a
    // signal.
    auto *self = const_cast<QtConnectivity *>(this);
    const auto report = [self] { Q_EMIT self->changed(self->current()); };
    // With self as context the connection ends when this object is destroyed. A change of both
    // properties can emit changed() twice.
    connect(m_info, &QNetworkInformation::reachabilityChanged, self, report);
    connect(m_info, &QNetworkInformation::transportMediumChanged, self, report);
    return m_info;
}

QList<ConnectionKind> QtConnectivity::current() const
{
    QNetworkInformation *const info = this->info();
    if (!info)
        return {ConnectionKind::Unknown};
    // Reachability decides first: when disconnected the answer is None, whatever the medium says.
    // The medium is read only for local, site or online reachability.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
        return {ConnectionKind::None};
    case QNetworkInformation::Reachability::Unknown:
        return {ConnectionKind::Unknown};
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        break;
    }
    switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::Ethernet:
        return {ConnectionKind::Ethernet};
    case QNetworkInformation::TransportMedium::WiFi:
        return {ConnectionKind::Wifi};
    case QNetworkInformation::TransportMedium::Cellular:
        return {ConnectionKind::Mobile};
    case QNetworkInformation::TransportMedium::Bluetooth:
        return {ConnectionKind::Bluetooth};
    case QNetworkInformation::TransportMedium::Unknown:
        break;
    }
    // Connected, but over a medium the system does not name.
    return {ConnectionKind::Other};
}

// A failed lookup completes as well, so callers must check the result's error().
QCoro::Task<QHostInfo> lookupHost(QString host)
{
    Gate gate;
    // Shared with the callback, so the result's storage does not depend on this coroutine's frame.
    auto result = std::make_shared<QHostInfo>();
    QObject context;
    QHostInfo::lookupHost(host, &context, [gate, result](const QHostInfo &info) {
        *result = info;
        gate.open();
    });
    // The local context object lives across this wait; if the coroutine is destroyed here, the
    // context goes too and the callback is not delivered.
    co_await gate;
    co_return *result;
}

} // namespace varnelo
