#pragma once
// The full-screen page's logic: the inline player's own engine (never a second one) over the
// whole window, with its own speed choice and volume with a mute button. It starts from the
// inline player's position, speed and volume, and when it goes away for any reason it hands
// them back once through onExit. Closing it never disposes the engine.

#include "core/Clock.h"
#include "player/PlayerEngine.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace varnelo {

class FullscreenPlayer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the inline player")

    Q_PROPERTY(varnelo::PlayerEngine *engine READ engine CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString courseId READ courseId CONSTANT)
    // The moving watermark is left out when both texts are empty; it moves on this clock.
    Q_PROPERTY(bool showWatermark READ showWatermark CONSTANT)
    Q_PROPERTY(varnelo::Clock *clock READ clock CONSTANT)

    // Seconds.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    // Read from the engine as it is now.
    Q_PROPERTY(double duration READ duration NOTIFY engineStateChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY engineStateChanged)
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged)

    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY speedChanged)
    Q_PROPERTY(QStringList speedOptions READ speedOptions CONSTANT)
    // 0 to 1.
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool isMuted READ isMuted NOTIFY volumeChanged)
    Q_PROPERTY(QString volumeSymbol READ volumeSymbol NOTIFY volumeChanged)
    Q_PROPERTY(bool isClosed READ isClosed NOTIFY closed)

public:
    using ExitHandler = std::function<void(double position, double speed, double volume)>;

    FullscreenPlayer(PlayerEngine *engine, double position, double speed, double volume, QString email,
                     QString courseId, Clock &clock, ExitHandler onExit, QObject *parent = nullptr);
    // Going away closes the page, so the hand-back happens whatever removed it.
    ~FullscreenPlayer() override;

    PlayerEngine *engine() const { return m_engine; }
    QString email() const { return m_email; }
    QString courseId() const { return m_courseId; }
    bool showWatermark() const { return !m_email.isEmpty() || !m_courseId.isEmpty(); }
    Clock *clock() const { return &m_clock; }
    double position() const { return m_position; }
    double duration() const;
    bool isPlaying() const;
    QString timeText() const;
    double progress() const;
    double speed() const { return m_speed; }
    int speedIndex() const;
    QStringList speedOptions() const;
    double volume() const { return m_volume; }
    bool isMuted() const { return m_volume == 0; }
    QString volumeSymbol() const;
    bool isClosed() const { return m_closed; }

    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekToFraction(double fraction);
    Q_INVOKABLE void seekBy(double seconds);
    Q_INVOKABLE void setSpeed(double speed);
    Q_INVOKABLE void setSpeedIndex(int index);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void changeVolumeBy(double step);
    // The mute button: silent when there is sound, full volume when silent.
    Q_INVOKABLE void toggleMute();
    // The close button, Escape, or the page leaving the window: hands back once.
    Q_INVOKABLE void close();

Q_SIGNALS:
    void positionChanged();
    void engineStateChanged();
    void timeChanged();
    void speedChanged();
    void volumeChanged();
    void closed();

private:
    void applyInitial();
    void seekTo(double seconds);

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
