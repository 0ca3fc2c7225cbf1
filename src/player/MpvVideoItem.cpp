#include "player/MpvVideoItem.h"

#include "core/LogChannels.h"
#include "player/MpvEngine.h"
#include "player/MpvLibrary.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <mutex>

namespace varnelo {

// mpv's update callback runs on mpv's threads: it reaches the item only through this, which the
// item's destructor cuts under the same lock. A call already queued to the item goes with it.
struct MpvFrameRelay
{
    std::mutex mutex;
    MpvVideoItem *item = nullptr;

    void frameReady()
    {
        std::lock_guard lock(mutex);
        if (item)
            QMetaObject::invokeMethod(item, &QQuickItem::update, Qt::QueuedConnection);
    }
};

namespace {

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

// Lives on the render thread. Holds the core it draws, so the core outlives its render context
// whichever of engine and item goes first.
class MpvRenderer final : public QQuickFramebufferObject::Renderer
{
public:
    explicit MpvRenderer(std::shared_ptr<MpvFrameRelay> relay)
        : m_relay(std::move(relay))
    { }
    ~MpvRenderer() override { release(); }

    // The GUI thread waits meanwhile: the item's engine can be read.
    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *engine = qobject_cast<MpvEngine *>(static_cast<MpvVideoItem *>(item)->engine());
        std::shared_ptr<MpvCore> core = engine ? engine->videoCore() : nullptr;
        if (core == m_core)
            return;
        release();
        m_core = std::move(core);
        if (m_core)
            attach();
    }

    void render() override
    {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        QOpenGLFramebufferObject *target = framebufferObject();
        mpv_opengl_fbo fbo{static_cast<int>(target->handle()), target->width(), target->height(), 0};
        // The scene graph shows the framebuffer bottom row first, as OpenGL and mpv draw it.
        int flipY = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flipY},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        m_core->library()->renderContextRender(m_context, params);
    }

private:
    void attach()
    {
        mpv_opengl_init_params gl{&procAddress, nullptr};
        char apiType[] = MPV_RENDER_API_TYPE_OPENGL;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_API_TYPE, apiType},
                                     {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        if (const int rc = m_core->library()->renderContextCreate(&m_context, m_core->handle(), params); rc < 0) {
            // Another item already shows this engine, or OpenGL is not usable: stay black.
            logs::mpv(QStringLiteral("no picture: ") + QString::fromUtf8(m_core->library()->errorString(rc)));
            m_context = nullptr;
            return;
        }
        m_core->library()->renderContextSetUpdateCallback(
            m_context, [](void *relay) { static_cast<MpvFrameRelay *>(relay)->frameReady(); }, m_relay.get());
        m_core->setSurface(true);
    }

    // The render context goes before the core: freeing it stops its callbacks, and mpv must not
    // be destroyed while one exists.
    void release()
    {
        if (m_context) {
            m_core->library()->renderContextFree(m_context);
            m_context = nullptr;
            m_core->setSurface(false);
        }
        m_core.reset();
    }

    std::shared_ptr<MpvFrameRelay> m_relay;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
};

} // namespace

MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
    , m_relay(std::make_shared<MpvFrameRelay>())
{
    m_relay->item = this;
}

MpvVideoItem::~MpvVideoItem()
{
    std::lock_guard lock(m_relay->mutex);
    m_relay->item = nullptr;
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const { return new MpvRenderer(m_relay); }

void MpvVideoItem::setEngine(PlayerEngine *engine)
{
    if (engine == m_engine)
        return;
    disconnect(m_engineGone);
    m_engine = engine;
    // A destroyed engine leaves the picture at once, so its core can go.
    if (engine)
        m_engineGone = connect(engine, &QObject::destroyed, this, &QQuickItem::update);
    update();
    Q_EMIT engineChanged();
}

} // namespace varnelo
