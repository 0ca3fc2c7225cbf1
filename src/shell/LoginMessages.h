#pragma once
// The messages the login screen shows for a login that did not succeed: one table for a
// result that carries "error", one for a failure raised on the way.

#include <QString>
#include <exception>
#include <optional>
#include <stdexcept>

namespace varnelo {

// Failure kinds of the platform that a step of the login may raise besides ClientError; a
// nlohmann::json::parse_error counts as a data-format failure.
class PlatformTimeoutError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
class SocketError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};
class HttpProtocolError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace loginMessages {

inline const QString kEmptyFields = QStringLiteral("กรุณากรอกชื่อผู้ใช้และรหัสผ่าน");
inline const QString kNoResult = QStringLiteral("ไม่สามารถเชื่อมต่อเซิร์ฟเวอร์ได้\nกรุณาตรวจสอบการเชื่อมต่ออินเทอร์เน็ต");
inline const QString kTimeLimit = QStringLiteral("หมดเวลาเชื่อมต่อ: เซิร์ฟเวอร์ใช้เวลานานเกินไป (60 วินาที)");
inline const QString kNetworkHint =
    QStringLiteral("• ตรวจสอบ WiFi หรือ Cellular Data\n• ลอง toggle Airplane Mode\n• เปลี่ยนเครือข่าย");

// A result that is not a saved session: its "error" text (nothing when absent).
QString forResultError(const std::optional<QString> &error);
// A failure raised while waiting for the login or preparing the course list.
QString forFailure(std::exception_ptr failure);
// The text of a failure as it is logged and shown.
QString failureTextOf(std::exception_ptr failure);
// Messages about the connection get the network icon and the hint.
inline bool isAboutInternet(const QString &message) { return message.contains(QStringLiteral("อินเทอร์เน็ต")); }

} // namespace loginMessages
} // namespace varnelo
