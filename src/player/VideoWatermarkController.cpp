#include "player/VideoWatermarkController.h"

#include "core/LogChannels.h"

#include <algorithm>

namespace varnelo {

namespace {

QString placeValue(const std::optional<double> &value)
{
    return value ? QString::number(*value) : QStringLiteral("null");
}

} // namespace

VideoWatermarkController::VideoWatermarkController(QObject *parent)
    : QObject(parent)
{ }

VideoWatermarkController::~VideoWatermarkController() = default;

void VideoWatermarkController::setClock(Clock *clock)
{
    if (m_clock == clock)
        return;
    delete m_timer;
    m_clock = clock;
    Q_EMIT clockChanged();
    startCycle();
}

void VideoWatermarkController::setEmail(const QString &email)
{
    if (m_email == email)
        return;
    m_email = email;
    Q_EMIT textChanged();
}

void VideoWatermarkController::setCourseId(const QString &courseId)
{
    if (m_courseId == courseId)
        return;
    m_courseId = courseId;
    Q_EMIT textChanged();
}

void VideoWatermarkController::setBaseOpacity(double opacity)
{
    if (m_baseOpacity == opacity)
        return;
    m_baseOpacity = opacity;
    Q_EMIT geometryChanged();
}

void VideoWatermarkController::setInterval(int ms)
{
    if (m_intervalMs == ms)
        return;
    m_intervalMs = ms;
    if (m_timer && m_timer->isActive())
        m_timer->start(std::max(1, m_intervalMs));
    Q_EMIT intervalChanged();
}

void VideoWatermarkController::setAreaWidth(double width)
{
    if (m_width == width)
        return;
    m_width = width;
    Q_EMIT geometryChanged();
}

void VideoWatermarkController::setAreaHeight(double height)
{
    if (m_height == height)
        return;
    m_height = height;
    Q_EMIT geometryChanged();
}

QString VideoWatermarkController::text() const { return WatermarkPlacement::text(m_email, m_courseId); }

bool VideoWatermarkController::fits() const { return WatermarkPlacement::fits(m_width, m_height); }

WatermarkPlacement::Distances VideoWatermarkController::distances() const
{
    return WatermarkPlacement::distances(m_state, m_width, m_height);
}

double VideoWatermarkController::fontSize() const { return WatermarkPlacement::fontSize(m_width, m_height); }

double VideoWatermarkController::textOpacity() const
{
    return std::clamp(WatermarkPlacement::opacity(m_baseOpacity, m_width, m_height), 0.2, 1.0);
}

void VideoWatermarkController::show(double windowWidth, double windowHeight)
{
    const bool landscape = windowWidth > windowHeight;
    m_place = WatermarkPlacement::choose(landscape, m_random);
    m_state = WatermarkPlacement::places()[m_place - 1];
    Q_EMIT placeChanged();
    Q_EMIT geometryChanged();
    logs::watermark(QStringLiteral("pos(top=%1, left=%2, right=%3, bottom=%4) window=%5x%6 email=%7")
                        .arg(placeValue(m_state.top), placeValue(m_state.left), placeValue(m_state.right),
                             placeValue(m_state.bottom), QString::number(windowWidth), QString::number(windowHeight),
                             m_email));
    Q_EMIT jumped();
}

void VideoWatermarkController::componentComplete()
{
    m_complete = true;
    startCycle();
}

void VideoWatermarkController::startCycle()
{
    if (!m_complete || !m_clock || m_timer)
        return;
    m_timer = m_clock->every(std::max(1, m_intervalMs), this, [this] { Q_EMIT showDue(); });
    Q_EMIT showDue();
}

} // namespace varnelo
