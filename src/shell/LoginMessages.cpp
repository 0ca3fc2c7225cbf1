/*
 * Turns a failed login into the Thai text shown to the user. Both tables go from the specific to
 * the general: known exception types first, then words in the lower-cased text, then a general
 * message with the original text attached. The first match wins, so the order of the tests is part
 * of the behaviour.
 */
#include "shell/LoginMessages.h"

#include "core/ClientError.h"

#include <nlohmann/json.hpp>

namespace varnelo::loginMessages {

namespace {
// Matches parts of words and does not change case itself: the text must already be lower-cased and
// the words written in lower case.
bool containsAny(const QString &lower, std::initializer_list<const char *> words)
{
    for (const char *w : words)
        if (lower.contains(QLatin1String(w)))
            return true;
    return false;
}
} // namespace

QString forResultError(const std::optional<QString> &error)
{
    if (!error)
        return QStringLiteral("เข้าสู่ระบบไม่สำเร็จ\nกรุณาตรวจสอบชื่อผู้ใช้และรหัสผ่าน");
    const QString lower = error->toLower();
    // Credentials come first, then the network: "Connection timeout" therefore gives the network
    // message, not the timeout one.
    if (containsAny(lower, {"username", "password"}))
        return QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");
    if (containsAny(lower, {"network", "connection"}))
        return QStringLiteral("เกิดปัญหาการเชื่อมต่อเครือข่าย\nกรุณาตรวจสอบอินเทอร์เน็ต");
    if (containsAny(lower, {"timeout"}))
        return QStringLiteral("หมดเวลาเชื่อมต่อ\nกรุณาลองใหม่อีกครั้ง");
    if (containsAny(lower, {"server"}))
        return QStringLiteral("เซิร์ฟเวอร์ขัดข้อง\nกรุณาลองใหม่ภายหลัง");
    // Uses the error as received, not the lower-cased copy.
    return QStringLiteral("เข้าสู่ระบบไม่สำเร็จ: ") + *error;
}

QString failureTextOf(std::exception_ptr failure)
{
    try {
        // Rethrowing is the way to look inside an exception_ptr; the pointer must not be null.
        // Anything not derived from std::exception has no text to read.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return failureText(e);
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString forFailure(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformTimeoutError &) {
        return QStringLiteral("หมดเวลาเชื่อมต่อ (60 วินาที)\nเซิร์ฟเวอร์อาจมีปัญหาหรืออินเทอร์เน็ตช้า\nกรุณาลองใหม่อีกครั้ง");
    } catch (const nlohmann::json::parse_error &) {
        return QStringLiteral("ข้อมูลจากเซิร์ฟเวอร์ผิดพลาด\nกรุณาติดต่อผู้ดูแลระบบ");
    } catch (const SocketError &) {
        return QStringLiteral("ไม่มีการเชื่อมต่ออินเทอร์เน็ต\nกรุณาตรวจสอบ WiFi หรือ Mobile Data");
    } catch (const HttpProtocolError &) {
        return QStringLiteral("เกิดข้อผิดพลาดในการเชื่อมต่อ\nรหัสข้อผิดพลาด: HTTP Error\nกรุณาลองใหม่อีกครั้ง");
    } catch (...) { }
    // Failures of other types arrive here through the empty handler above and are sorted by their
    // text.
    const QString text = failureTextOf(failure);
    const QString lower = text.toLower();
    if (containsAny(lower, {"socket", "network"}))
        return QStringLiteral("ปัญหาการเชื่อมต่อเครือข่าย\nกรุณาตรวจสอบอินเทอร์เน็ต");
    if (containsAny(lower, {"timeout"}))
        return QStringLiteral("หมดเวลาเชื่อมต่อ\nกรุณาลองใหม่อีกครั้ง");
    if (containsAny(lower, {"unauthorized", "401"}))
        return QStringLiteral("ชื่อผู้ใช้หรือรหัสผ่านไม่ถูกต้อง");
    if (containsAny(lower, {"forbidden", "403"}))
        return QStringLiteral("ไม่มีสิทธิ์เข้าถึง\nกรุณาติดต่อผู้ดูแลระบบ");
    // The codes are tested before the general word "server": "404 from server" is reported as not
    // found.
    if (containsAny(lower, {"not found", "404"}))
        return QStringLiteral("ไม่พบข้อมูล\nกรุณาติดต่อผู้ดูแลระบบ");
    // "500" matches anywhere in the text, even inside a longer number such as 1500.
    if (containsAny(lower, {"server", "500"}))
        return QStringLiteral("เซิร์ฟเวอร์มีปัญหา\nกรุณาลองใหม่ภายหลัง");
    return QStringLiteral("เกิดข้อผิดพลาด: ") + text;
}

} // namespace varnelo::loginMessages
