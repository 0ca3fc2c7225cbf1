#pragma once
// Attaches each video view to the lifecycle observation while it exists: the view adds one
// registration of the lifecycle service when it is created and removes it when it goes, so the
// registration made at start-up remains. The handler is the process-wide companion the views
// share; it is made after the lifecycle service.

#include <QObject>
#include <QString>

namespace varnelo {

class AppLifecycleService;

class VideoLifecycleHandler : public QObject
{
    Q_OBJECT
public:
    explicit VideoLifecycleHandler(AppLifecycleService &service, QObject *parent = nullptr);

    AppLifecycleService &appLifecycleService() const { return m_service; }
    void dispose();

private:
    AppLifecycleService &m_service;
};

// A member of a video view. Disposes itself with the view when the view did not do so first.
class VideoLifecycleMixin
{
public:
    // viewTypeName names the view in the log lines.
    VideoLifecycleMixin(VideoLifecycleHandler &handler, QString viewTypeName);
    ~VideoLifecycleMixin();
    VideoLifecycleMixin(const VideoLifecycleMixin &) = delete;
    VideoLifecycleMixin &operator=(const VideoLifecycleMixin &) = delete;

    // Adds one registration; a second call on the same view adds none.
    void initializeVideoLifecycle();
    // Removes this view's registration; nothing when it has none.
    void disposeVideoLifecycle();
    bool isLifecycleInitialized() const { return m_isLifecycleInitialized; }

private:
    VideoLifecycleHandler &m_handler;
    QString m_viewTypeName;
    bool m_isLifecycleInitialized = false;
};

} // namespace varnelo
