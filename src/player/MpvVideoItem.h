#pragma once
// Draws the picture of a player engine: mpv renders each frame into this item's framebuffer
// through its render API on the scene graph's render thread. The item only draws; the controls
// talk to the engine. One engine is shown by one item at a time; the full-screen page moves
// this same item instead of making a second one. Any engine other than MpvEngine (a fake one in
// tests) leaves the item black.

#include "player/PlayerEngine.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace varnelo {

struct MpvFrameRelay;

class MpvVideoItem : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(varnelo::PlayerEngine *engine READ engine WRITE setEngine NOTIFY engineChanged)

public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    Renderer *createRenderer() const override;

    PlayerEngine *engine() const { return m_engine; }
    void setEngine(PlayerEngine *engine);

Q_SIGNALS:
    void engineChanged();

private:
    QPointer<PlayerEngine> m_engine;
    QMetaObject::Connection m_engineGone;
    // Reaches this item from mpv's threads while it lives.
    std::shared_ptr<MpvFrameRelay> m_relay;
};

} // namespace varnelo
