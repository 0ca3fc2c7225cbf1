#pragma once
// Leaves whatever screen is shown when the server says so: a forced logout back to the
// welcome screen, or a forced return to the course list, each after a short notice. The
// flags keep two of them from running at once; other services read globalActive.

#include "navigation/NavigationContextHolder.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <optional>

namespace varnelo {

class AppManager;
class Clock;
class GlobalNavigationLock;
class NavigationService;

class ForceLogoutService : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 kLogoutNoticeMs = 800;
    static constexpr qint64 kLogoutDelayMs = 300;
    static constexpr qint64 kHomeNoticeMs = 2000;
    static constexpr qint64 kHomeDelayMs = 1000;
    static constexpr qint64 kStuckFlagsMs = 5000;
    static constexpr qint64 kLastResortNoticeMs = 5000;
    static inline const QColor kRed{0xFFF44336};
    static inline const QColor kOrange{0xFFFF9800};

    ForceLogoutService(AppManager &appManager, NavigationService &navigation, GlobalNavigationLock &lock,
                       NavigationContextHolder &context, Clock &clock, QObject *parent = nullptr);

    QCoro::Task<> forceLogoutImmediate(std::optional<QString> customMessage = std::nullopt);
    QCoro::Task<> navigateToHomeImmediate(QString message, QString title,
                                          std::optional<QColor> backgroundColor = std::nullopt);
    void resetAfterLogin();

    bool isProcessing() const { return m_isProcessing; }
    bool globalActive() const { return m_globalActive; }
    bool navigationInProgress() const { return m_navigationInProgress; }

Q_SIGNALS:
    // A forced logout has begun; reason is the text of its notice, kept for the login screen.
    void forcedLogoutStarted(const QString &reason);

private:
    void navigateToLoginEmergency();
    QCoro::Task<> runEmergencyLogout();
    void emergencyFallbackNavigation();
    void navigateToHome();

    AppManager &m_appManager;
    NavigationService &m_navigation;
    GlobalNavigationLock &m_lock;
    NavigationContextHolder &m_context;
    Clock &m_clock;
    bool m_isProcessing = false;
    bool m_globalActive = false;
    bool m_navigationInProgress = false;
};

} // namespace varnelo
