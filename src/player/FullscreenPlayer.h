#pragma once
// The full-screen page's logic: the inline player's own engine (never a second one) over the
// whole window, with its own speed choice and volume with a mute button. It starts from the
// inline player's position, speed and volume, and when it goes away for any reason it hands
// them back once through onExit. Closing it never disposes the engine.

#include "core/Clock.h"
#include "player/PlayerControls.h"
#include "player/PlayerEngine.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace varnelo {

// The base is named with its namespace: the QML type tools look it up by the name written here.
class FullscreenPlayer : public varnelo::PlayerControls
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the inline player")

    // The moving watermark is left out when both texts are empty.
    Q_PROPERTY(bool showWatermark READ showWatermark CONSTANT)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY volumeChanged)
    Q_PROPERTY(bool isClosed READ isClosed NOTIFY closed)

public:
    using ExitHandler = std::function<void(double position, double speed, double volume)>;

    FullscreenPlayer(PlayerEngine *engine, double position, double speed, double volume, QString email,
                     QString courseId, Clock &clock, ExitHandler onExit, QObject *parent = nullptr);
    // Going away closes the page, so the hand-back happens whatever removed it.
    ~FullscreenPlayer() override;

    PlayerEngine *engine() const override { return m_engine; }
    QString email() const override { return m_email; }
    QString courseId() const override { return m_courseId; }
    bool showWatermark() const { return !m_email.isEmpty() || !m_courseId.isEmpty(); }
    Clock *clock() const override { return &m_clock; }
    double position() const override { return m_position; }
    // Read from the engine as it is now.
    double duration() const override;
    bool isPlaying() const override;
    double speed() const override { return m_speed; }
    double volume() const override { return m_volume; }
    // The full-screen button shows only silent or sound.
    VolumeLevel volumeLevel() const override { return isMuted() ? VolumeLevel::Muted : VolumeLevel::High; }
    bool isMuted() const { return m_volume == 0; }
    bool isClosed() const { return m_closed; }

    void togglePlayPause() override;
    void seekTo(double seconds) override;
    void setSpeed(double speed) override;
    void setVolume(double volume) override;
    // The close button, Escape, or the page leaving the window: hands back once.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void closed();

private:
    void applyInitial();

    QPointer<PlayerEngine> m_engine;
    QString m_email;
    QString m_courseId;
    Clock &m_clock;
    ExitHandler m_onExit;
    double m_position;
    double m_speed;
    double m_volume;
    QList<QMetaObject::Connection> m_subscriptions;
    bool m_closed = false;
};

} // namespace varnelo
