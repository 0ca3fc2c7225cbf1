// A last-play reply as the resume offer and the cards read it: the record under "Data", the
// exact position out of its device information, and the texts and flags the cards show.
#include "FuzzSupport.h"

#include "protocol/ServerReply.h"
#include "resume/LastPlayAPI.h"
#include "resume/LastPlayDisplay.h"

using namespace varnelo;

namespace {

void showRecord(const Json *record, const Json &courseId, const Json &chapterId)
{
    const QDateTime now = fuzz::fixedNow();
    (void)LastPlayDataUtils::getVideoPosition(record);
    (void)LastPlayUIHelpers::isResumeChapter(record, chapterId);
    (void)LastPlayUIHelpers::hasCourseLastPlay(record, courseId);
    fuzz::readHandled([&] { (void)json::dump(LastPlayUIHelpers::getChapterDisplayInfo(record, chapterId, now)); });
    fuzz::readHandled([&] { (void)json::dump(LastPlayUIHelpers::getCourseDisplayInfo(record, courseId, now)); });
    fuzz::readHandled([&] { (void)LastPlayUIHelpers::getLastViewTimeText(record, now); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    const std::optional<Json> reply = ServerReply(fuzz::jsonResponse(data, size)).object();
    if (!reply)
        return 0;
    (void)DeviceInfoParser::getVdoCurrentTime(*reply);
    // The whole reply passed as a record too: the helpers must cope with any object.
    showRecord(&*reply, Json("1"), Json(1));
    const Json *record = json::find(*reply, "Data");
    if (!record)
        return 0;
    const Json *courseId = json::find(*record, "course_id");
    const Json *chapterId = json::find(*record, "chapter_id");
    showRecord(record, courseId ? *courseId : Json(nullptr), chapterId ? *chapterId : Json(nullptr));
    return 0;
}
