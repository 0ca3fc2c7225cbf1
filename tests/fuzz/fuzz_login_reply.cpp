// A login reply as the app reads it: parsed once, masked for the log, checked for success,
// made into the student's record, and each course into the record the course list shows.
#include "FuzzSupport.h"

#include "catalogue/CourseCardFormat.h"
#include "core/Clock.h"
#include "models/CourseModel.h"
#include "models/UserData.h"
#include "protocol/ServerReply.h"
#include "session/AuthService.h"

using namespace varnelo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::quietLog();
    static VirtualClock clock(fuzz::fixedNow());
    const QByteArray text = ServerReply(fuzz::jsonResponse(data, size)).text().toUtf8();
    std::optional<Json> reply = json::parse(text);
    (void)Log::maskBody(text, reply);
    if (!reply)
        return 0;
    (void)AuthService::isLoginSuccess(*reply);
    fuzz::readHandled([&] {
        const UserData record = UserData::fromApiResponse(std::move(*reply));
        (void)record.fullName();
        (void)json::dump(record.toMap());
        for (const CourseEntry &entry : record.courses()) {
            const Json map = entry.toMap();
            fuzz::readHandled([&] {
                const CourseModel course = CourseModel::fromUserData(entry);
                (void)course.toMap(clock);
                (void)CourseCardFormat::courseCardInfo(course, false, nullptr, fuzz::fixedNow());
                if (course.expirationDatetime)
                    (void)CourseCardFormat::formatDateString(*course.expirationDatetime);
            });
            // The map form is what the cached and the recent lists pass around.
            fuzz::readHandled([&] { (void)CourseModel::fromUserData(map).toMap(clock); });
        }
    });
    return 0;
}
