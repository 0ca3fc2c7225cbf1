#include "app/GraphicsDriverPreloader.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace varnelo {

GraphicsDriverPreloader::GraphicsDriverPreloader()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    // Creating a context opens the display's driver, which stays loaded for the connection's
    // life; the context itself is not needed and goes with its thread. (The render thread
    // creates its contexts the same way, beside the main thread.)
    m_thread.reset(QThread::create([] {
        QOpenGLContext context;
        context.create();
    }));
    m_thread->setObjectName(QStringLiteral("varnelo:gl-preload"));
    m_thread->start();
}

GraphicsDriverPreloader::~GraphicsDriverPreloader()
{
    if (m_thread)
        m_thread->wait();
}

} // namespace varnelo
