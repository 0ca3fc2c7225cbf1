#pragma once
// One chapter of a lesson: one streamed video. Built when a course is opened and never
// changed afterwards.

#include "core/Json.h"

#include <QString>
#include <optional>

namespace varnelo {

struct ChapterModel
{
    QString id;
    QString name;
    std::optional<QString> videoPath;
    std::optional<QString> videoCoverPath;
    std::optional<QString> videoFileCode;
    std::optional<qint64> videoLength; // whole seconds
    std::optional<QString> pdfPath;

    // Reads a chapter object of a lesson's "list_chapter"; missing keys take their defaults.
    static ChapterModel fromJson(const QString &id, const Json &chapter);

    // An address to play, or else at least a file code the service knows the video by.
    bool hasVideo() const;
    // "ChapterModel(id: …, name: …, hasVideo: …)", for log lines.
    QString toLogText() const;
};

// Whole seconds from a length as the service sends it: an integer, a real or a text holding
// a number (rounded, halves away from zero); nothing for anything else.
std::optional<qint64> parseVideoLength(const Json &value);

} // namespace varnelo
