/*
 * Turns HTTP requests into AccountStore calls and the results into the JSON envelopes that the
 * client reads. For the form endpoints the path is made of two parts: the first selects login,
 * sync or last play, the second is the scrambled version that the body has to repeat. A handler
 * checks the form, asks the store, builds and sends the body and notes the outcome in the request
 * log. Malformed requests get status 400, while a refused login, session, course or document is
 * answered with 200 and explained in the body. The account state is kept in the store, not here.
 */
#include "ApiRoutes.h"

#include "AccountStore.h"
#include "FileRoutes.h"
#include "RequestLog.h"

#include "core/FormEncoding.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/Version.h"
#include "protocol/ApiEncoder.h"

#include <QDateTime>
#include <QFileInfo>

#include <httplib.h>

#include <cctype>
#include <optional>

namespace varnelo::demo {

namespace {

// Texts for the student (the client shows them as they are).
const char *const kMsgBadRequest = "คำขอไม่ถูกต้อง กรุณาลองใหม่อีกครั้ง";
const char *const kMsgLoginOk = "เข้าสู่ระบบสำเร็จ";
const char *const kMsgLoginFailed = "ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง";
const char *const kMsgOtherDevice = "มีการเข้าสู่ระบบจากอุปกรณ์อื่น กรุณาเข้าสู่ระบบใหม่อีกครั้ง";
const char *const kMsgLoggedOut = "ออกจากระบบเรียบร้อยแล้ว";
const char *const kMsgTimesUp = "เวลาการเรียนในคอร์สนี้หมดแล้ว";
const char *const kMsgExpired = "คอร์สนี้หมดอายุแล้ว";
const char *const kMsgUnknownCourse = "ไม่พบคอร์สนี้ในบัญชีของคุณ";
const char *const kMsgDocReady = "พร้อมดาวน์โหลด";
const char *const kMsgDocNotFound = "ไม่พบเอกสารที่ต้องการ";
const char *const kMsgDocSession = "เซสชันหมดอายุ กรุณาเข้าสู่ระบบใหม่";
const char *const kMsgDocNotReady = "ไฟล์เอกสารยังไม่พร้อม กรุณาลองใหม่ภายหลัง";
const char *const kMsgDocBadRequest = "คำขอไม่ครบถ้วน";
const char *const kMsgDocBadType = "ประเภทเอกสารไม่ถูกต้อง";

// The size is passed explicitly, and the response keeps its own copy of the bytes, so the local
// buffer may go away on return.
void sendJson(httplib::Response &res, const Json &body, int status = 200)
{
    res.status = status;
    const QByteArray bytes = json::dumpUtf8(body);
    res.set_content(bytes.constData(), size_t(bytes.size()), "application/json; charset=utf-8");
}

// The reason goes both to the client and to the request log, so it should name what is wrong
// without quoting tokens or passwords.
void badRequest(httplib::Response &res, const QString &why)
{
    Json body = Json::object();
    body["AppMessage"] = json::str(QStringLiteral("Error! ") + why);
    body["ToastType"] = "error";
    body["ToastMessage"] = kMsgBadRequest;
    sendJson(res, body, 400);
    requestlog::note({}, QStringLiteral("rejected: ") + why);
}

// Title and text are put into the page without escaping, so pass text that is valid HTML already.
// The callers here use fixed literals.
void sendHtml(httplib::Response &res, const QString &title, const QString &text)
{
    const QString page = QStringLiteral("<!doctype html><html lang=\"th\"><head><meta charset=\"utf-8\"><title>")
                         + title + QStringLiteral("</title></head><body><h1>") + title + QStringLiteral("</h1><p>")
                         + text + QStringLiteral("</p></body></html>\n");
    const QByteArray bytes = page.toUtf8();
    res.status = 200;
    res.set_content(bytes.constData(), size_t(bytes.size()), "text/html; charset=utf-8");
}

QString serverClock() { return AccountStore::dateTimeText(QDateTime::currentDateTime()); }

Json speedRateSteps()
{
    Json steps = Json::object();
    steps["steps"] = Json::array({0.75, 1.0, 1.25, 1.5});
    steps["default"] = 1.0;
    return steps;
}

// Login, sync and stale-session replies carry these keys. Last-play successes and unknown-course
// replies send the clock alone. In login and sync they are added before the account's edits are
// merged, so an edit can change them.
void addTimingKeys(Json &reply)
{
    reply["ServerClockString"] = json::str(serverClock());
    reply["sync_seconds_for_standby"] = kSyncSecondsForStandby;
    reply["sync_seconds_for_video"] = kSyncSecondsForVideo;
    reply["speed_rate_steps"] = speedRateSteps();
}

// A form body, or nullopt when the request carries none.
std::optional<FormFields> readForm(const httplib::Request &req)
{
    // Compares the start only and ignores case, so a type followed by "; charset=utf-8" is
    // accepted too.
    const QString type = QString::fromStdString(req.get_header_value("Content-Type"));
    if (!type.startsWith(QLatin1String("application/x-www-form-urlencoded"), Qt::CaseInsensitive))
        return std::nullopt;
    return FormEncoding::decode(QByteArray::fromStdString(req.body));
}

// Of a field sent twice, the first one counts. A field sent with an empty value gives empty text;
// nullopt means that the name is absent altogether.
std::optional<std::string> field(const FormFields &form, const char *name)
{
    const QString key = QString::fromLatin1(name);
    for (const auto &[k, v] : form)
        if (k == key)
            return v.toStdString();
    return std::nullopt;
}

// The fields every request of one kind needs; the first missing one, or empty text.
QString firstMissing(const FormFields &form, std::initializer_list<const char *> names)
{
    // Tests presence and not content: an empty login_token passes here and is turned down later by
    // the store.
    for (const char *name : names)
        if (!field(form, name))
            return QString::fromLatin1(name);
    return {};
}

// The scrambled version text: lowercase or uppercase hex parts of 2 to 4 digits joined by
// "-", whose plain text is "<platform>|<version>". Empty text when it is not one.
QString plainVersion(const std::string &scrambled)
{
    // Checked here first so that the decoder never meets (and logs) a bad part.
    if (scrambled.empty() || scrambled.size() > 320)
        return {};
    // Counts the hex digits of the current part. "1a2b-3c" has parts of 4 and 2 and passes;
    // "1a2b3" fails at its fifth digit, and "1-2b" fails at the dash, where the count is only 1.
    size_t partLength = 0;
    for (char c : scrambled) {
        if (c == '-') {
            // Also catches a dash at the start and two dashes in a row, as the count is then 0.
            if (partLength < 2)
                return {};
            partLength = 0;
        } else if (std::isxdigit(static_cast<unsigned char>(c)) && ++partLength <= 4) {
            continue;
        } else {
            return {};
        }
    }
    // The last part has no dash after it, so its length has to be checked here. This is what turns
    // down "1a2b-".
    if (partLength < 2)
        return {};
    const QString plain = ApiEncoder::stringFromLittleDecode(QString::fromStdString(scrambled));
    // Text that decodes without a "|" is treated like text that could not be decoded, so callers
    // need a single test for empty.
    return plain.contains(QLatin1Char('|')) ? plain : QString();
}

std::optional<Json> deviceInfoObject(const std::string &text)
{
    return json::parseObject(QByteArray::fromStdString(text));
}

// Tokens go through here before they reach the request log; the endpoints below do not log them in
// full.
QString masked(const std::string &token) { return Log::maskToken(QString::fromStdString(token)); }

// HTTP requires an Allow header with status 405; it tells the client which method would work.
void methodNotAllowed(httplib::Response &res)
{
    Json body = Json::object();
    body["AppMessage"] = "Error! Method not allowed";
    res.set_header("Allow", "POST");
    sendJson(res, body, 405);
}

void notFound(httplib::Response &res)
{
    Json body = Json::object();
    body["AppMessage"] = "Error! Not found";
    sendJson(res, body, 404);
}

// Answers an unknown student, a wrong token and a session already logged out alike, because the
// store reports one status for them. It goes out with status 200: the order to log out is in
// AppProcess. Last play replaces Data with an empty object.
Json staleSession()
{
    Json body = Json::object();
    body["AppMessage"] = "Done!";
    body["AppProcess"] = "LOGOUT";
    body["ToastType"] = "error";
    body["ToastMessage"] = kMsgOtherDevice;
    addTimingKeys(body);
    // No course records: they would hand the live session's token to this device.
    body["Data"] = Json::array();
    return body;
}

// Carries no AppProcess, so the reply does not order the client to log out: the session is good
// and only the course id is wrong.
Json unknownCourse()
{
    Json body = Json::object();
    body["AppMessage"] = "Error! Unknown course";
    body["ToastType"] = "error";
    body["ToastMessage"] = kMsgUnknownCourse;
    body["ServerClockString"] = json::str(serverClock());
    return body;
}

// The checks common to login, sync and last play: a form with the named fields, the
// same version text in the URL and the body, device_info a JSON object.
std::optional<FormFields> checkedForm(const httplib::Request &req, httplib::Response &res,
                                      const std::string &urlVersion, std::initializer_list<const char *> required)
{
    // On nullopt the 400 reply is already written and logged, so callers just return and must not
    // write to res again.
    auto form = readForm(req);
    if (!form) {
        badRequest(res, QStringLiteral("form body expected"));
        return std::nullopt;
    }
    // Has to come before the checks below and before the callers' own reads: they dereference
    // field() directly, which is sound only for names in this list. Any caller must therefore list
    // device_info, and a field newly read in that way has to be added to its list.
    if (const QString missing = firstMissing(*form, required); !missing.isEmpty()) {
        badRequest(res, QStringLiteral("missing field ") + missing);
        return std::nullopt;
    }
    // The two texts have to agree character for character. "1A2B" in the URL and "1a2b" in the
    // body are refused, although both are valid hex of the same value.
    if (plainVersion(urlVersion).isEmpty() || field(*form, "app_version") != urlVersion) {
        badRequest(res, QStringLiteral("app_version is not the scrambled version of the URL"));
        return std::nullopt;
    }
    if (!deviceInfoObject(*field(*form, "device_info"))) {
        badRequest(res, QStringLiteral("device_info is not a JSON object"));
        return std::nullopt;
    }
    return form;
}

} // namespace

// The store is held by reference and has to outlive this object.
ApiRoutes::ApiRoutes(ApiRoutesConfig config, AccountStore &store)
    : m_config(std::move(config))
    , m_store(store)
{ }

// Several handlers capture this, so the object must stay alive and in place while the server
// handles requests. Patterns of one method are tried in the order of registration, so specific
// ones belong before general ones.
void ApiRoutes::install(httplib::Server &server)
{
    server.Post(R"(/download-document/1\.5\.0)",
                [this](const httplib::Request &req, httplib::Response &res) { documentLink(req, res); });
    // The first group is letters and digits only, so it cannot match "download-document" with its
    // dash. The groups reach endpoint() as matches 1 and 2. A version of 321 to 512 characters
    // still gets here and is refused with 400 by plainVersion's limit; a longer one matches no
    // route.
    server.Post(R"(/([A-Za-z0-9]{1,128})/([^/]{1,512}))",
                [this](const httplib::Request &req, httplib::Response &res) { endpoint(req, res); });

    // Registered ahead of the general two-part GET further down, which would otherwise take any
    // media path of that shape and answer it with 404.
    installStreamRoutes(server, m_config.mediaDir);
    server.Get("/", [](const httplib::Request &, httplib::Response &res) {
        sendHtml(res, QStringLiteral("varnelo online (demo)"),
                 QStringLiteral("Demo server of the varnelo online desktop client."));
    });
    server.Get("/privacy", [](const httplib::Request &, httplib::Response &res) {
        sendHtml(res, QStringLiteral("นโยบายความเป็นส่วนตัว"), QStringLiteral("หน้านี้เป็นตัวอย่างสำหรับเซิร์ฟเวอร์ทดลอง"));
    });
    server.Get("/terms", [](const httplib::Request &, httplib::Response &res) {
        sendHtml(res, QStringLiteral("ข้อตกลงการใช้งาน"), QStringLiteral("หน้านี้เป็นตัวอย่างสำหรับเซิร์ฟเวอร์ทดลอง"));
    });
    server.Get("/recover-password", [](const httplib::Request &, httplib::Response &res) {
        sendHtml(res, QStringLiteral("ลืมรหัสผ่าน"),
                 QStringLiteral("บัญชีทดลองคือ demo / demo1234 (ไม่มีการกู้รหัสผ่านในเซิร์ฟเวอร์ทดลอง)"));
    });
    // The endpoints take POST only.
    server.Get(R"(/download-document/1\.5\.0)",
               [](const httplib::Request &, httplib::Response &res) { methodNotAllowed(res); });
    // Tells a wrong method from a wrong address: a GET on a configured endpoint gets 405, any
    // other two-part path gets 404. The version part plays no role in this.
    server.Get(R"(/([A-Za-z0-9]{1,128})/([^/]{1,512}))", [this](const httplib::Request &req, httplib::Response &res) {
        const std::string token = req.matches[1];
        if (token == m_config.loginPathToken || token == m_config.syncPathToken || token == m_config.lastPlayPathToken)
            methodNotAllowed(res);
        else
            notFound(res);
    });
    const httplib::Server::Handler refuse = [](const httplib::Request &, httplib::Response &res) {
        methodNotAllowed(res);
    };
    // These four patterns match any path, so an address that does not exist is also answered with
    // 405 for these methods.
    server.Put(".*", refuse);
    server.Patch(".*", refuse);
    server.Delete(".*", refuse);
    server.Options(".*", refuse);

    // Runs for error statuses. Replies that already have a body, such as those from badRequest or
    // notFound, are left as they are; an unmatched path arrives with an empty body and gets
    // "Error! HTTP 404" as JSON, so the client can parse errors in one way.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request &, httplib::Response &res) {
        if (!res.body.empty())
            return httplib::Server::HandlerResponse::Unhandled;
        Json body = Json::object();
        body["AppMessage"] = json::str(QStringLiteral("Error! HTTP ") + QString::number(res.status));
        sendJson(res, body, res.status);
        return httplib::Server::HandlerResponse::Handled;
    }));
}

// The path tokens come from the configuration and are compared exactly, including case.
void ApiRoutes::endpoint(const httplib::Request &req, httplib::Response &res)
{
    const std::string token = req.matches[1];
    const std::string urlVersion = req.matches[2];
    if (token == m_config.loginPathToken)
        login(req, res, urlVersion);
    else if (token == m_config.syncPathToken)
        syncEvent(req, res, urlVersion);
    else if (token == m_config.lastPlayPathToken)
        lastPlay(req, res, urlVersion);
    else
        notFound(res);
}

// Checks the form, lets the store verify the password and open the session, then wraps the user
// record in the envelope. The password is passed to the store and does not appear in the log texts
// built here.
void ApiRoutes::login(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion)
{
    // The event name is noted before any check, so that a request refused by checkedForm still has
    // a name in the log. The outcome follows in a later call with the first argument empty.
    requestlog::note(QStringLiteral("LOGIN"), {});
    const auto form =
        checkedForm(req, res, urlVersion, {"user_loginname", "user_password", "app_version", "device_info"});
    if (!form)
        return;
    const std::string username = *field(*form, "user_loginname");
    const auto result = m_store.login(username, *field(*form, "user_password"));
    const QString who = QStringLiteral("user=") + requestlog::printable(username, 64) + QStringLiteral(" (")
                        + requestlog::printable(plainVersion(urlVersion), 32) + QStringLiteral(")");
    if (!result) {
        // A wrong password is a processed request: 200 with the failure in the envelope,
        // which the client turns into "check user name and password".
        Json body = Json::object();
        // No Data and no timing keys go with a failed login. An unknown name and a wrong password
        // get the same text, as the store returns nullopt for both.
        body["AppMessage"] = "Login failed";
        body["ToastType"] = "error";
        body["ToastMessage"] = kMsgLoginFailed;
        sendJson(res, body);
        requestlog::note({}, who + QStringLiteral(" ❌ wrong user name or password"));
        return;
    }
    Json body = Json::object();
    body["AppMessage"] = "Login Success";
    body["ToastType"] = "success";
    body["ToastMessage"] = kMsgLoginOk;
    // The device that held the account until now is logged out; the client notes it.
    if (result->replacedSession)
        body["AppProcess"] = "LOGOUT";
    addTimingKeys(body);
    body["app_version"] = version::kPackage;
    body["Data"] = result->data;
    // Merged last, so the account's edits can replace or, with null, remove any key set above. The
    // pointer needs no check here because the store sets it on each successful login.
    if (!result->edits->login.is_null())
        body.merge_patch(result->edits->login);
    sendJson(res, body);
    // The token is taken from the store's data and not from the body, where an edit may have
    // replaced or removed it.
    requestlog::note({}, who + QStringLiteral(" ✅ token ") + masked(result->data.value("login_token", std::string()))
                             + (result->replacedSession ? QStringLiteral(", previous device logged out") : QString()));
}

// Handles SYNC, PLAYING and LOGOUT. The store's status is dealt with first, since a stale session
// or an unknown course ends the request with its own reply; for Ok, the command then decides which
// notice is added to the body.
void ApiRoutes::syncEvent(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion)
{
    const auto form = checkedForm(
        req, res, urlVersion,
        {"student_id", "login_token", "course_index", "course_id", "event_name", "app_version", "device_info"});
    if (!form)
        return;
    const std::string event = *field(*form, "event_name");
    requestlog::note(requestlog::printable(event, 32), {});
    // Checked for its form only. The course is chosen by course_id, so an index that belongs to
    // another course changes nothing.
    if (!json::parseInteger(QString::fromStdString(*field(*form, "course_index")))) {
        badRequest(res, QStringLiteral("course_index is not a whole number"));
        return;
    }
    const std::string studentId = *field(*form, "student_id");
    const std::string token = *field(*form, "login_token");
    const std::string courseId = *field(*form, "course_id");
    const QString about = QStringLiteral("student=") + requestlog::printable(studentId, 64) + QStringLiteral(" course=")
                          + requestlog::printable(courseId, 64) + QStringLiteral(" token=") + masked(token);

    AccountStore::EventResult result;
    std::optional<double> position; // of a PLAYING report, for the request log
    if (event == "SYNC") {
        result = m_store.sync(studentId, token, courseId);
    } else if (event == "PLAYING") {
        // The text is handed on exactly as it was sent, for the last-play record; the parsed copy
        // serves just to read the position.
        const std::string deviceInfo = *field(*form, "device_info");
        const Json info = *deviceInfoObject(deviceInfo); // checked by checkedForm
        // Without this key the position stays empty: the store then charges the time but leaves
        // the last play alone.
        if (const Json *t = json::find(info, "vdo_current_time"))
            position = json::real(*t, true);
        // lesson_id and chapter_id are not among the required fields. They are passed as
        // optionals, and a report without them is accepted and charged.
        result = m_store.playing(studentId, token, courseId, field(*form, "lesson_id"), field(*form, "chapter_id"),
                                 deviceInfo, position);
    } else if (event == "LOGOUT") {
        // Any course id goes with a logout ("logout", "force_logout" or the course).
        result = m_store.logout(studentId, token);
    } else if (event == "LAST_PLAY") {
        badRequest(res, QStringLiteral("LAST_PLAY belongs to the last-play endpoint"));
        return;
    } else {
        badRequest(res, QStringLiteral("unknown event_name"));
        return;
    }

    switch (result.status) {
    case AccountStore::Status::StaleSession:
        // A LOGOUT with an old token ends up here as well, so it gets the error notice and not the
        // success one below, though both carry the same AppProcess.
        sendJson(res, staleSession());
        requestlog::note({}, about + QStringLiteral(" → LOGOUT (not the account's current session)"));
        return;
    case AccountStore::Status::UnknownCourse:
        sendJson(res, unknownCourse());
        requestlog::note({}, about + QStringLiteral(" → unknown course"));
        return;
    case AccountStore::Status::Ok:
        break;
    }

    Json body = Json::object();
    body["AppMessage"] = "Done!";
    QString outcome = about + QStringLiteral(" → Done!");
    switch (result.command) {
    case AccountStore::Command::None:
        break;
    case AccountStore::Command::Logout:
        body["AppProcess"] = "LOGOUT";
        body["ToastType"] = "success";
        body["ToastMessage"] = kMsgLoggedOut;
        outcome += QStringLiteral(" LOGOUT (session ended)");
        break;
    // Comes both for a course that had no quota left and for the PLAYING report that used up the
    // rest. In the second case the log line shows the charge.
    case AccountStore::Command::TimesUp:
        body["AppProcess"] = "TIMES_UP";
        body["ToastType"] = "warning";
        body["ToastMessage"] = kMsgTimesUp;
        outcome += QStringLiteral(" TIMES_UP");
        break;
    case AccountStore::Command::Expired:
        body["AppProcess"] = "EXPIRED";
        body["ToastType"] = "error";
        body["ToastMessage"] = kMsgExpired;
        outcome += QStringLiteral(" EXPIRED");
        break;
    }
    addTimingKeys(body);
    // Lists the status of all the account's courses, not just the one in the request. After a
    // logout it is an empty array.
    body["Data"] = result.courses;
    // The pointer has to be tested because the store leaves it null after a logout, so a logout
    // reply goes out without edits.
    if (result.edits && !result.edits->events.is_null())
        body.merge_patch(result.edits->events);
    sendJson(res, body);
    // The position is rounded to one decimal, so 83.94 is logged as 83.9; "-" stands for a report
    // without one. A charge of 0 ms is normal for the first report of a session, after a long gap
    // and for unlimited courses.
    if (event == "PLAYING")
        outcome += QStringLiteral(" at ") + (position ? QString::number(*position, 'f', 1) : QStringLiteral("-"))
                   + QStringLiteral(" s, charged ") + QString::number(result.chargedMs) + QStringLiteral(" ms");
    requestlog::note({}, outcome);
}

// Takes the same form as syncEvent but reads the stored record without changing any state. The
// course's expiry and quota do not matter here.
void ApiRoutes::lastPlay(const httplib::Request &req, httplib::Response &res, const std::string &urlVersion)
{
    const auto form = checkedForm(
        req, res, urlVersion,
        {"student_id", "login_token", "course_index", "course_id", "event_name", "app_version", "device_info"});
    if (!form)
        return;
    requestlog::note(requestlog::printable(*field(*form, "event_name"), 32), {});
    // The event name is compared after it has been logged, so a request sent to the wrong endpoint
    // shows up under the name it carried.
    if (*field(*form, "event_name") != "LAST_PLAY") {
        badRequest(res, QStringLiteral("the last-play endpoint takes LAST_PLAY only"));
        return;
    }
    const std::string token = *field(*form, "login_token");
    const std::string courseId = *field(*form, "course_id");
    const QString about =
        QStringLiteral("course=") + requestlog::printable(courseId, 64) + QStringLiteral(" token=") + masked(token);
    const auto result = m_store.lastPlay(*field(*form, "student_id"), token, courseId);
    switch (result.status) {
    case AccountStore::Status::StaleSession: {
        Json body = staleSession();
        // On this endpoint Data is a single record, so the empty array of the common reply is
        // exchanged for an empty object and the type stays the same in both cases.
        body["Data"] = Json::object();
        sendJson(res, body);
        requestlog::note({}, about + QStringLiteral(" → LOGOUT (not the account's current session)"));
        return;
    }
    case AccountStore::Status::UnknownCourse:
        sendJson(res, unknownCourse());
        requestlog::note({}, about + QStringLiteral(" → unknown course"));
        return;
    case AccountStore::Status::Ok:
        break;
    }
    Json body = Json::object();
    body["AppMessage"] = "Done!";
    body["ServerClockString"] = json::str(serverClock());
    // An empty object means that nothing was watched yet. It is sent as a normal success, and the
    // log line below tells the two apart.
    body["Data"] = result.record;
    sendJson(res, body);
    requestlog::note({}, about
                             + (result.record.empty()
                                    ? QStringLiteral(" → Done! (nothing watched)")
                                    : QStringLiteral(" → Done! chapter ")
                                          + QString::fromStdString(result.record.value("chapter_id", std::string()))));
}

// Uses an envelope of its own, with success and message, and asks for neither a version nor
// device_info. The checks run from the form to the code, then to the session and its lessons, and
// last to the file on disk. The reply holds a link and not the document itself.
void ApiRoutes::documentLink(const httplib::Request &req, httplib::Response &res)
{
    requestlog::note(QStringLiteral("DOWNLOAD_DOCUMENT"), {});
    // Sends the reply and logs the reason, which is more exact than the message the client gets.
    // The default of 200 is for well-formed requests that are turned down; calls for a malformed
    // form pass 400.
    auto refuse = [&res](const char *message, const QString &why, int status = 200) {
        Json body = Json::object();
        body["success"] = false;
        body["message"] = message;
        sendJson(res, body, status);
        requestlog::note({}, why);
    };
    const auto form = readForm(req);
    if (!form)
        return refuse(kMsgDocBadRequest, QStringLiteral("rejected: form body expected"), 400);
    if (const QString missing = firstMissing(*form, {"login_token", "document_id", "document_type", "request_type"});
        !missing.isEmpty())
        return refuse(kMsgDocBadRequest, QStringLiteral("rejected: missing field ") + missing, 400);
    if (*field(*form, "request_type") != "DOWNLOAD_DOCUMENT")
        return refuse(kMsgDocBadRequest, QStringLiteral("rejected: unknown request_type"), 400);

    const std::string token = *field(*form, "login_token");
    const std::string code = *field(*form, "document_id");
    const std::string typeText = *field(*form, "document_type");
    // Has no value yet: the two accepted words set it, and anything else returns before it is
    // read.
    DocumentType type;
    if (typeText == "print")
        type = DocumentType::Print;
    else if (typeText == "tablet")
        type = DocumentType::Tablet;
    else
        return refuse(kMsgDocBadType, QStringLiteral("rejected: unknown document_type"), 400);
    // typeText can be logged as it is, because by now it is either "print" or "tablet". The code
    // is still unchecked client text at this point and so goes through printable.
    const QString about = QStringLiteral("document=") + requestlog::printable(code, 64) + QLatin1Char(' ')
                          + QString::fromStdString(typeText) + QStringLiteral(" token=") + masked(token);
    // A code becomes part of a path below: only plain names are ever looked up.
    if (!isPlainName(code))
        return refuse(kMsgDocNotFound, about + QStringLiteral(" → not a document code"));

    switch (m_store.documentAccess(token, code, type)) {
    case AccountStore::DocumentAccess::StaleSession:
        return refuse(kMsgDocSession, about + QStringLiteral(" → no live session"));
    case AccountStore::DocumentAccess::NotFound:
        return refuse(kMsgDocNotFound, about + QStringLiteral(" → not in the account's lessons"));
    case AccountStore::DocumentAccess::Ok:
        break;
    }
    // Looked up after the access check, so the answer that a file is not ready goes only to a
    // session whose lessons hold that code.
    const QFileInfo file(documentFile(m_config.mediaDir, type, code));
    if (!file.isFile())
        return refuse(kMsgDocNotReady, about + QStringLiteral(" → file missing from the media directory"));

    // Print and tablet files have separate path tokens, so the type chosen here has to be the same
    // one that documentFile was given above.
    const std::string &pathToken =
        type == DocumentType::Print ? m_config.printDocumentPathToken : m_config.tabletDocumentPathToken;
    Json body = Json::object();
    body["success"] = true;
    // For the code "abc12" the path is "/resources/", the path token, then "/abc12.pdf". Nothing
    // is escaped, which works because isPlainName has already accepted the code.
    body["download_url"] = json::str(m_config.documentFileOrigin) + "/resources/" + pathToken + "/" + code + ".pdf";
    body["filename"] = code + ".pdf";
    body["file_size"] = qint64(file.size());
    body["message"] = kMsgDocReady;
    sendJson(res, body);
    requestlog::note({}, about + QStringLiteral(" → link sent"));
}

} // namespace varnelo::demo
