#include "shell/WelcomeController.h"

#include "core/Clock.h"
#include "core/Log.h"

namespace varnelo {

WelcomeController::WelcomeController(ScreenContext screen, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
{
    // Both timers belong to this object: a closed screen neither fades nor navigates.
    clock.after(kFadeDelayMs, this, [this] {
        m_fadeStarted = true;
        Q_EMIT fadeStartedChanged();
    });
    clock.after(kStayMs, this, [this] { leave(); });
}

void WelcomeController::leave()
{
    if (!m_screen.isShown())
        return;
    try {
        m_screen.navigator->replace(m_screen.id, Screen::Login);
    } catch (const NavigationError &e) {
        Log::line(QStringLiteral("❌ Welcome screen could not show the login screen: ") + QString::fromUtf8(e.what()));
    }
}

} // namespace varnelo
