#pragma once
// The platform's view of the network: which connections the system reports, and name
// resolution. The system's report is a hint only (it may say "online" without internet), so
// callers that must know look a host up as well.

#include <QCoro/QCoroTask>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkInformation;

namespace varnelo {

enum class ConnectionKind { None, Wifi, Ethernet, Mobile, Bluetooth, Other, Unknown };

// "[wifi]", "[ethernet, wifi]", "[none]" — how a list of kinds is written in log lines.
QString connectionKindsText(const QList<ConnectionKind> &kinds);

class Connectivity : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The connections the system reports now. [None] when it reports none at all; [Unknown]
    // when it cannot tell. May throw when the platform fails to answer.
    virtual QList<ConnectionKind> current() const = 0;

Q_SIGNALS:
    void changed(const QList<ConnectionKind> &kinds);
};

// QNetworkInformation, when a backend loads on this system; without one, always [Unknown].
class QtConnectivity final : public Connectivity
{
    Q_OBJECT
public:
    explicit QtConnectivity(QObject *parent = nullptr);
    QList<ConnectionKind> current() const override;

private:
    QNetworkInformation *info() const;

    mutable bool m_loaded = false;
    mutable QNetworkInformation *m_info = nullptr;
};

// All addresses of a host through the system's resolver, with no time-out of our own.
QCoro::Task<QHostInfo> lookupHost(QString host);

} // namespace varnelo
