#pragma once
// Stands between the video view and the player: adds the student's e-mail address for the
// watermark (a fixed placeholder without a student record), follows the lifecycle for the log,
// makes the lesson screen the forced logout's fallback once its first frame is drawn, and on
// disposal clears the video navigation callback. The player it holds is disposed with it.

#include "platform/Lifecycle.h"
#include "player/DesktopVideoPlayer.h"
#include "player/PlaybackDependencies.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

class HlsPlayerScreen : public QObject, public LifecycleObserver
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the video view for one chapter")

    Q_PROPERTY(varnelo::DesktopVideoPlayer *player READ player CONSTANT)
    Q_PROPERTY(QString email READ email CONSTANT)
    // Names the chapter and lesson: another key is another player.
    Q_PROPERTY(QString key READ key CONSTANT)

public:
    static inline const QString kPlaceholderEmail = QStringLiteral("student@example.com");

    // Chapter id "_" lesson id, led by the chapter id's length: ids may hold "_" themselves,
    // and "a_b" + "c" must not meet "a" + "b_c".
    static QString keyFor(const QString &chapterId, const QString &lessonId);

    // inputs.email is replaced by the record's address or the placeholder.
    HlsPlayerScreen(PlayerInputs inputs, PlaybackDependencies deps, QObject *parent = nullptr);
    ~HlsPlayerScreen() override;

    // The item drew its first frame. Only the first call counts.
    Q_INVOKABLE void firstFrameDrawn();
    // Disposes the player and stops following the lifecycle. Runs once.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    DesktopVideoPlayer *player() const { return m_player; }
    QString email() const { return m_email; }
    QString key() const { return m_key; }

    void didChangeAppLifecycleState(LifecycleState state) override;

private:
    PlaybackDependencies m_deps;
    QString m_email;
    QString m_key;
    DesktopVideoPlayer *m_player = nullptr;
    bool m_firstFrameSeen = false;
    bool m_disposed = false;
};

} // namespace varnelo
