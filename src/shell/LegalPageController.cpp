/*
 * Serves the legal screen's buttons and reads its contact texts straight from the settings object.
 * Opening the web page is a coroutine that ends in a snack bar on failure; the bar and the pop
 * both need the screen to be shown. The settings and the opener are held by reference, so they
 * must outlive the controller.
 */
#include "shell/LegalPageController.h"

#include "core/BuildSettings.h"
#include "core/LogChannels.h"
#include "platform/UrlOpener.h"

#include <QPointer>

namespace varnelo {

LegalPageController::LegalPageController(ScreenContext screen, UrlOpener &opener, const BuildSettings &settings,
                                         QString onlineUrl, QString failureMessage, QObject *parent)
    : QObject(parent)
    , m_screen(screen)
    , m_opener(opener)
    , m_settings(settings)
    , m_onlineUrl(std::move(onlineUrl))
    , m_failureMessage(std::move(failureMessage))
{ }

QString LegalPageController::ownerName() const { return m_settings.contact.ownerName; }
QString LegalPageController::developerName() const { return m_settings.contact.developerName; }
QString LegalPageController::telephone() const { return m_settings.contact.telephone; }
QString LegalPageController::email() const { return m_settings.contact.email; }
QString LegalPageController::website() const { return m_settings.contact.website; }

void LegalPageController::openOnline() { openOnlineAsync(); }

QCoro::Task<> LegalPageController::openOnlineAsync()
{
    // The screen can close during the wait, so self is tested before a member is read again, and
    // the log line uses the local copy of the address.
    QPointer<LegalPageController> self(this);
    const QString address = m_onlineUrl;
    const bool opened = co_await m_opener.open(QUrl(address), UrlOpener::Mode::ExternalApplication);
    if (opened)
        co_return;
    logs::debug(QStringLiteral("❌ Could not open ") + address);
    if (!self || !m_screen.isShown())
        co_return;
    SnackBar bar;
    bar.text = m_failureMessage;
    bar.background = QColor(0xFFFF9800);
    bar.durationMs = 4000;
    m_screen.navigator->showSnackBar(std::move(bar));
}

void LegalPageController::back()
{
    // Popping only from the top keeps a repeated tap from removing the screen beneath.
    if (m_screen.isShown() && m_screen.navigator->topScreen() == m_screen.id)
        m_screen.navigator->pop();
}

} // namespace varnelo
