#pragma once
// Holds the display awake for as long as it exists and the application is resumed, and says
// so in the log. It lives as long as the window: the display must stay on through lessons.

#include "platform/Lifecycle.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

namespace varnelo {

class KeepAwake;

class AutoScreenSleepController : public QObject, public LifecycleObserver
{
    Q_OBJECT
public:
    static inline const QString kDefaultReason = QStringLiteral("Educational App - Always Active");

    AutoScreenSleepController(KeepAwake &keepAwake, AppLifecycle &lifecycle, QString reason = kDefaultReason,
                              bool keepAwakeWanted = true, QObject *parent = nullptr);
    ~AutoScreenSleepController() override;

    bool wakelockEnabled() const { return m_wakelockEnabled; }
    const QString &reason() const { return m_reason; }

    void didChangeAppLifecycleState(LifecycleState state) override;

    QCoro::Task<> enableWakelock();
    QCoro::Task<> disableWakelock();

private:
    void update();

    KeepAwake &m_keepAwake;
    AppLifecycle &m_lifecycle;
    QString m_reason;
    bool m_keepAwakeWanted;
    bool m_wakelockEnabled = false;
};

} // namespace varnelo
