/*
 * Ties one player to the lifetime of its screen: construction subscribes to the lifecycle and
 * builds the player, and an explicit dispose or the destructor undoes this once, guarded by
 * m_disposed.
 */
#include "player/HlsPlayerScreen.h"

#include "core/LogChannels.h"
#include "monitoring/VideoNavigationService.h"
#include "player/DesktopVideoPlayer.h"
#include "session/AppManager.h"

namespace varnelo {

HlsPlayerScreen::HlsPlayerScreen(PlayerInputs inputs, PlaybackDependencies deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
    , m_key(keyFor(inputs.chapterId, inputs.lessonId))
{
    m_deps.lifecycle.addObserver(this);
    // Read through m_deps, since deps was already moved from in the initializer list.
    const auto &user = m_deps.appManager.userData();
    m_email = user ? user->email : kPlaceholderEmail;
    inputs.email = m_email;
    m_player = new DesktopVideoPlayer(std::move(inputs), m_deps, this);
}

HlsPlayerScreen::~HlsPlayerScreen() { dispose(); }

QString HlsPlayerScreen::keyFor(const QString &chapterId, const QString &lessonId)
{
    // Chapter "a_b" with lesson "c" gives "3:a_b_c", while "a" with "b_c" gives "1:a_b_c".
    return QString::number(chapterId.size()) + QLatin1Char(':') + chapterId + QLatin1Char('_') + lessonId;
}

void HlsPlayerScreen::firstFrameDrawn()
{
    if (m_disposed || m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    if (m_deps.registerScreen)
        m_deps.registerScreen();
}

void HlsPlayerScreen::dispose()
{
    if (m_disposed)
        return;
    // Set before the teardown, so a call that comes back in during it, or the destructor after an
    // explicit dispose, returns at once.
    m_disposed = true;
    logs::videoPlayer(QStringLiteral("🗑️ Disposing video player..."));
    m_deps.lifecycle.removeObserver(this);
    m_player->dispose();
    m_deps.videoNavigation.clearCallback();
    logs::videoPlayer(QStringLiteral("✅ Video player disposed completely"));
}

void HlsPlayerScreen::didChangeAppLifecycleState(LifecycleState state)
{
    logs::videoPlayer(QStringLiteral("🔄 App lifecycle changed: ") + lifecycleStateName(state));
}

} // namespace varnelo
