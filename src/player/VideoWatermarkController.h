#pragma once
// The moving watermark's logic, made by its QML view: the student's e-mail address and the
// course id on one line that jumps to a new random place every interval. From the moment the
// view is complete it asks for a jump at once and then every interval on the application's
// clock; the view waits for its next frame and, while it is still shown, calls show() with the
// window's size, which picks the place for the window's orientation, logs it and restarts the
// fade. The place's distances, the font size and the text's opacity follow the overlay's own
// size at once. Going away stops the timer.

#include "core/Clock.h"
#include "player/WatermarkPlacement.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace varnelo {

// The application's clock reaches QML only as a value handed from a player to its watermark.
struct ClockForeign
{
    Q_GADGET
    QML_FOREIGN(varnelo::Clock)
    QML_ANONYMOUS
};

class VideoWatermarkController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(varnelo::Clock *clock READ clock WRITE setClock NOTIFY clockChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY textChanged)
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY textChanged)
    // Before the size rules, 0 to 1.
    Q_PROPERTY(double baseOpacity READ baseOpacity WRITE setBaseOpacity NOTIFY geometryChanged)
    // Milliseconds between two jumps.
    Q_PROPERTY(int interval READ interval WRITE setInterval NOTIFY intervalChanged)
    // The overlay's own size.
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY geometryChanged)
    Q_PROPERTY(double areaHeight READ areaHeight WRITE setAreaHeight NOTIFY geometryChanged)

    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    // The current place, 1 to 18; 0 before the first jump.
    Q_PROPERTY(int place READ place NOTIFY placeChanged)
    // False when the area is too small to hold the label: nothing is drawn then.
    Q_PROPERTY(bool fits READ fits NOTIFY geometryChanged)
    // The distances from the set edges; an edge that is not set leaves the label free there.
    Q_PROPERTY(bool topSet READ topSet NOTIFY geometryChanged)
    Q_PROPERTY(bool leftSet READ leftSet NOTIFY geometryChanged)
    Q_PROPERTY(bool rightSet READ rightSet NOTIFY geometryChanged)
    Q_PROPERTY(bool bottomSet READ bottomSet NOTIFY geometryChanged)
    Q_PROPERTY(double topDistance READ topDistance NOTIFY geometryChanged)
    Q_PROPERTY(double leftDistance READ leftDistance NOTIFY geometryChanged)
    Q_PROPERTY(double rightDistance READ rightDistance NOTIFY geometryChanged)
    Q_PROPERTY(double bottomDistance READ bottomDistance NOTIFY geometryChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY geometryChanged)
    // The text's opacity, 0.2 to 1.0.
    Q_PROPERTY(double textOpacity READ textOpacity NOTIFY geometryChanged)

public:
    explicit VideoWatermarkController(QObject *parent = nullptr);
    ~VideoWatermarkController() override;

    Clock *clock() const { return m_clock; }
    void setClock(Clock *clock);
    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId);
    double baseOpacity() const { return m_baseOpacity; }
    void setBaseOpacity(double opacity);
    int interval() const { return m_intervalMs; }
    void setInterval(int ms);
    double areaWidth() const { return m_width; }
    void setAreaWidth(double width);
    double areaHeight() const { return m_height; }
    void setAreaHeight(double height);

    QString text() const;
    int place() const { return m_place; }
    bool fits() const;
    bool topSet() const { return m_state.top.has_value(); }
    bool leftSet() const { return m_state.left.has_value(); }
    bool rightSet() const { return m_state.right.has_value(); }
    bool bottomSet() const { return m_state.bottom.has_value(); }
    double topDistance() const { return distances().top.value_or(0); }
    double leftDistance() const { return distances().left.value_or(0); }
    double rightDistance() const { return distances().right.value_or(0); }
    double bottomDistance() const { return distances().bottom.value_or(0); }
    double fontSize() const;
    double textOpacity() const;

    // The places are drawn from this; the process's generator unless a test scripts it.
    void setRandom(WatermarkRandom random) { m_random = std::move(random); }
    bool isCycling() const { return m_timer && m_timer->isActive(); }

    // A jump now: a place for the window's orientation, the log line, the fade from zero.
    Q_INVOKABLE void show(double windowWidth, double windowHeight);

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void clockChanged();
    void textChanged();
    void intervalChanged();
    void geometryChanged();
    void placeChanged();
    // A jump is due: the view answers with show() after its next frame, while it is shown.
    void showDue();
    // A new place was taken: the fade starts again from zero.
    void jumped();

private:
    // Asks for the first jump and starts the periodic one, once the view is complete and has a clock.
    void startCycle();
    WatermarkPlacement::Distances distances() const;

    QPointer<Clock> m_clock;
    QString m_email;
    QString m_courseId;
    double m_baseOpacity = 1.0;
    int m_intervalMs = 15000;
    double m_width = 0;
    double m_height = 0;
    WatermarkPlace m_state = WatermarkPlacement::kInitialPlace;
    int m_place = 0;
    WatermarkRandom m_random = WatermarkPlacement::systemRandom();
    QPointer<ClockTimer> m_timer;
    bool m_complete = false;
};

} // namespace varnelo
