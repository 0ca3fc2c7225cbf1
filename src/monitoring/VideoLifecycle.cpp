/*
 * Pairs each initialize() of the lifecycle service with one dispose(), using a flag in each mixin.
 * The mixin reaches the service through the shared handler, which must therefore outlive it.
 */
#include "monitoring/VideoLifecycle.h"

#include "core/LogChannels.h"
#include "monitoring/AppLifecycleService.h"

namespace varnelo {

VideoLifecycleHandler::VideoLifecycleHandler(AppLifecycleService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{ }

void VideoLifecycleHandler::dispose()
{
    logs::videoLifecycle(QStringLiteral("🗑️ Disposed video lifecycle handler"));
}

VideoLifecycleMixin::VideoLifecycleMixin(VideoLifecycleHandler &handler, QString viewTypeName)
    : m_handler(handler)
    , m_viewTypeName(std::move(viewTypeName))
{ }

// Does nothing more if the view has already disposed itself, because the flag is then false.
VideoLifecycleMixin::~VideoLifecycleMixin() { disposeVideoLifecycle(); }

void VideoLifecycleMixin::initializeVideoLifecycle()
{
    if (m_isLifecycleInitialized)
        return;
    m_handler.appLifecycleService().initialize();
    m_isLifecycleInitialized = true;
    logs::videoLifecycleMixin(QStringLiteral("🚀 Lifecycle initialized for ") + m_viewTypeName);
}

void VideoLifecycleMixin::disposeVideoLifecycle()
{
    if (!m_isLifecycleInitialized)
        return;
    m_handler.dispose();
    m_handler.appLifecycleService().dispose();
    // Cleared so that a second disposal cannot remove another view's registration, and so that the
    // view may initialize again.
    m_isLifecycleInitialized = false;
    logs::videoLifecycleMixin(QStringLiteral("🗑️ Lifecycle disposed for ") + m_viewTypeName);
}

} // namespace varnelo
