#pragma once
// One JSON type and one set of loose readers for every reply, record and cache.
// Replies keep their key order (device info, logged replies), hence ordered_json.

#include <QByteArray>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

namespace varnelo {

using Json = nlohmann::ordered_json;

// A value nobody changes once it is built, held by several owners at once: a copy costs a
// reference count instead of a tree, and a part of it shares the whole's lifetime. A login
// reply's course data is megabytes, and the record, the course list and the caches all hold it.
class SharedJson
{
public:
    // An empty object.
    SharedJson();
    // Takes the value over.
    SharedJson(Json value);

    const Json &operator*() const { return *m_value; }
    const Json *operator->() const { return m_value.get(); }
    operator const Json &() const { return *m_value; }

    // A value inside this one, kept alive with it; inside must be a reference into *this.
    SharedJson part(const Json &inside) const;

private:
    explicit SharedJson(std::shared_ptr<const Json> value)
        : m_value(std::move(value))
    { }

    std::shared_ptr<const Json> m_value;
};

namespace json {

// The deepest nesting of arrays and objects a text may have. No reply or record of the service
// comes near it; a deeper text is refused before anything walks it, so every walk over a parsed
// value (building, masking, writing) is bounded by it and no reply can exhaust the stack.
inline constexpr int kMaxDepth = 256;

// Parses text; nullopt when it is not JSON at all or nested deeper than kMaxDepth.
std::optional<Json> parse(const QByteArray &text);
// Parses text; nullopt unless it is a JSON object.
std::optional<Json> parseObject(const QByteArray &text);

// Compact text (no spaces); invalid UTF-8 inside strings is replaced, never thrown.
QString dump(const Json &value);
QByteArray dumpUtf8(const Json &value);

inline QString qstr(const std::string &s) { return QString::fromStdString(s); }
inline std::string str(const QString &s) { return s.toStdString(); }

// A key's value, or nullptr when the object lacks it (or is no object).
const Json *find(const Json &object, const char *key);
bool has(const Json &object, const char *key);
// A key's value, or nullptr when it is absent or null: the server writes null for "not set",
// so a null never hides a default or a later fallback.
const Json *present(const Json &object, const char *key);
// A value that is there and not null.
inline bool present(const Json *value) { return value && !value->is_null(); }

// Flag: 1 or true (any other value is false).
bool flag(const Json &value);
// Text of a value: a string as it is, other values as their compact JSON text, null as empty.
QString text(const Json &value);
// Text of a key; nullopt when absent or null.
std::optional<QString> optText(const Json &object, const char *key);
// Text of a key; empty when absent or null.
QString textOf(const Json &object, const char *key);
// A key's string as it is; nullopt when absent or of any other kind.
std::optional<QString> optString(const Json &object, const char *key);
// A key's string as it is; empty when absent or of any other kind.
QString stringOf(const Json &object, const char *key);
// Whole number: an integer or a real (truncated); with allowText also a decimal text.
std::optional<qint64> integer(const Json &value, bool allowText = false);
// Real number: any number; with allowText also a text holding one.
std::optional<double> real(const Json &value, bool allowText = false);
// Strict parse of text holding a real number ("125", " 90.5 "); nullopt otherwise.
std::optional<double> parseReal(const QString &text);
// Strict parse of text holding a decimal integer.
std::optional<qint64> parseInteger(const QString &text);

} // namespace json
} // namespace varnelo
