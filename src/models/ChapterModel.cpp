#include "models/ChapterModel.h"
#include "core/LogChannels.h"

#include "core/ServerNumber.h"

#include <cmath>
#include <limits>

namespace varnelo {

namespace {

// Rounded to the nearest whole second, halves away from zero; nothing outside a 64-bit range.
std::optional<qint64> roundedSeconds(double seconds)
{
    const double rounded = std::round(seconds);
    if (!std::isfinite(rounded) || rounded < -9.2e18 || rounded > 9.2e18)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

} // namespace

std::optional<qint64> parseVideoLength(const Json &value)
{
    // Unsigned first: is_number_integer() holds for unsigned values too, and 2^64 - 1 read
    // as a signed integer is -1.
    if (value.is_number_unsigned()) {
        const auto whole = value.get<quint64>();
        return whole <= quint64(std::numeric_limits<qint64>::max()) ? std::optional<qint64>(qint64(whole))
                                                                    : std::nullopt;
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return roundedSeconds(value.get<double>());
    if (value.is_string()) {
        if (const auto seconds = json::parseReal(json::qstr(value.get_ref<const std::string &>())))
            return roundedSeconds(*seconds);
    }
    return std::nullopt;
}

ChapterModel ChapterModel::fromJson(const QString &id, const Json &chapter)
{
    ChapterModel c;
    c.id = id;
    // The fallback names only stand in for a missing value: an empty name stays empty.
    c.name = json::optText(chapter, "chapter_name").value_or(QStringLiteral("ไม่มีชื่อตอน"));
    c.videoPath = json::optText(chapter, "chapter_video_path");
    c.videoCoverPath = json::optText(chapter, "chapter_cover_path");
    if (!c.videoCoverPath)
        c.videoCoverPath = json::optText(chapter, "chapter_video_cover_path");
    c.videoFileCode = json::optText(chapter, "chapter_vdo_file_code");
    if (const Json *length = json::find(chapter, "chapter_video_length")) {
        c.videoLength = parseVideoLength(*length);
        // The length becomes the card's hh:mm:ss text: one beyond any video counts as unknown.
        // 0 or less already reads as no length there.
        if (c.videoLength && *c.videoLength > 0
            && !ServerNumber::clamp(double(*c.videoLength), ServerNumber::kVideoSeconds, logs::chapterModel,
                                    QStringLiteral("chapter_video_length of chapter ") + id))
            c.videoLength.reset();
    }
    c.pdfPath = json::optText(chapter, "chapter_pdf_path");
    return c;
}

bool ChapterModel::hasVideo() const
{
    return (videoPath && !videoPath->isEmpty()) || (videoFileCode && !videoFileCode->isEmpty());
}

QString ChapterModel::toLogText() const
{
    return QStringLiteral("ChapterModel(id: %1, name: %2, hasVideo: %3)")
        .arg(id, name, hasVideo() ? QStringLiteral("true") : QStringLiteral("false"));
}

} // namespace varnelo
