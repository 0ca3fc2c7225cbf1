#pragma once
// What the player's bars, keys and menus drive, the same for the inline player and the
// full-screen page: play and pause, the place and the slider, the speed list and the volume.
// Each player keeps its own state and says what a command does to it; the texts and choices
// the controls show from that state are worked out here once.

#include "core/Clock.h"
#include "player/PlayerEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class PlayerPreferences;

class PlayerControls : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the inline player or the full-screen page")

    // The engine the video item draws; null once the player is disposed.
    Q_PROPERTY(varnelo::PlayerEngine *engine READ engine NOTIFY engineChanged)
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString courseId READ courseId CONSTANT)
    // The clock the watermark over the picture moves on.
    Q_PROPERTY(varnelo::Clock *clock READ clock CONSTANT)

    // Seconds.
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY playingChanged)
    // "mm:ss / mm:ss" and the slider's place, 0 to 1.
    Q_PROPERTY(QString timeText READ timeText NOTIFY timeChanged)
    Q_PROPERTY(double progress READ progress NOTIFY timeChanged)

    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    // The index of speed in speedOptions; -1 when the rate is none of them.
    Q_PROPERTY(int speedIndex READ speedIndex NOTIFY speedChanged)
    Q_PROPERTY(QStringList speedOptions READ speedOptions CONSTANT)
    // 0 to 1; the engine's scale is this times 100.
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    // The volume button's symbol.
    Q_PROPERTY(VolumeLevel volumeLevel READ volumeLevel NOTIFY volumeChanged)
    // "อัตโนมัติ" (with the height it plays, once known) and the stream's variants, "1080p" and
    // down; only "อัตโนมัติ" for a stream of one picture.
    Q_PROPERTY(QStringList qualityOptions READ qualityOptions NOTIFY qualityChanged)
    // The index of the choice in qualityOptions.
    Q_PROPERTY(int qualityIndex READ qualityIndex NOTIFY qualityChanged)
    // The viewing time the course has left, "เหลือ 4:59:12"; empty when it has no limit or
    // no figure.
    Q_PROPERTY(QString timeLeftText READ timeLeftText NOTIFY timeLeftChanged)

public:
    enum class VolumeLevel { Muted, Low, High };
    Q_ENUM(VolumeLevel)

    // Muted at exactly 0, Low below 0.5, High from 0.5; volume 0..1.
    static VolumeLevel volumeLevelOf(double volume);

    using QObject::QObject;

    virtual PlayerEngine *engine() const = 0;
    virtual QString email() const = 0;
    virtual QString courseId() const = 0;
    virtual Clock *clock() const = 0;
    virtual double position() const = 0;
    virtual double duration() const = 0;
    virtual bool isPlaying() const = 0;
    virtual double speed() const = 0;
    virtual double volume() const = 0;
    virtual VolumeLevel volumeLevel() const { return volumeLevelOf(volume()); }

    QString timeText() const;
    QString timeLeftText() const { return m_timeLeftText; }
    void setTimeLeftText(const QString &text);
    double progress() const;
    int speedIndex() const;
    QStringList speedOptions() const;
    QStringList qualityOptions() const;
    int qualityIndex() const;

    Q_INVOKABLE virtual void togglePlayPause() = 0;
    // The progress slider moved to fraction (0 to 1) of the shown length.
    Q_INVOKABLE void seekToFraction(double fraction);
    // Keyboard: forward (or back, negative) by seconds, within the video.
    Q_INVOKABLE void seekBy(double seconds);
    // To a place in seconds, already within the video.
    virtual void seekTo(double seconds) = 0;
    Q_INVOKABLE virtual void setSpeed(double speed) = 0;
    // One of speedOptions; any other index is ignored.
    Q_INVOKABLE void setSpeedIndex(int index);
    // One of qualityOptions: the engine plays that variant from the place reached, and the
    // choice is kept for the next player. Any other index is ignored.
    Q_INVOKABLE void setQualityIndex(int index);
    // 0 to 1.
    Q_INVOKABLE virtual void setVolume(double volume) = 0;
    Q_INVOKABLE void changeVolumeBy(double step) { setVolume(volume() + step); }
    // Silent when there is sound, full volume when silent (the full-screen mute button).
    Q_INVOKABLE void toggleMute() { setVolume(volume() == 0 ? 1.0 : 0.0); }
    // Silent when there is sound; when silent, back to the level it had before it was muted
    // (the M key), kept across players.
    Q_INVOKABLE void muteOrRestore();

    // Where the student's speed and volume are kept; none: nothing is kept.
    void setPreferences(PlayerPreferences *preferences) { m_preferences = preferences; }
    PlayerPreferences *preferences() const { return m_preferences; }

protected:
    // The student chose these: they are kept for the next player.
    void rememberSpeed(double speed);
    void rememberVolume(double volume);
    // Follows the engine's variants for the quality choice; call once the engine is known.
    void followQuality(PlayerEngine *engine);

Q_SIGNALS:
    void engineChanged();
    void positionChanged();
    void durationChanged();
    void playingChanged();
    void timeChanged();
    void speedChanged();
    void volumeChanged();
    void timeLeftChanged();
    void qualityChanged();

private:
    PlayerPreferences *m_preferences = nullptr;
    QString m_timeLeftText;
    // Without a preferences store: the level muteOrRestore goes back to.
    double m_levelBeforeMute = 1.0;
};

} // namespace varnelo
