#include "core/Json.h"

#include <cmath>

namespace varnelo::json {

std::optional<Json> parse(const QByteArray &text)
{
    Json value = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

std::optional<Json> parseObject(const QByteArray &text)
{
    auto value = parse(text);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

QString dump(const Json &value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

QByteArray dumpUtf8(const Json &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json *find(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool has(const Json &object, const char *key) { return find(object, key) != nullptr; }

const Json *present(const Json &object, const char *key)
{
    const Json *v = find(object, key);
    return present(v) ? v : nullptr;
}

bool flag(const Json &value)
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>() == 1;
    if (value.is_number_float())
        return value.get<double>() == 1.0;
    return false;
}

QString text(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_null())
        return {};
    return dump(value);
}

std::optional<QString> optText(const Json &object, const char *key)
{
    const Json *v = find(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    return text(*v);
}

QString textOf(const Json &object, const char *key) { return optText(object, key).value_or(QString()); }

std::optional<QString> optString(const Json &object, const char *key)
{
    const Json *v = find(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get<std::string>());
}

QString stringOf(const Json &object, const char *key) { return optString(object, key).value_or(QString()); }

std::optional<double> parseReal(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

std::optional<qint64> integer(const Json &value, bool allowText)
{
    if (value.is_number_integer() || value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        // Outside the range of a 64-bit integer the conversion would be undefined.
        if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (allowText && value.is_string())
        return parseInteger(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

std::optional<double> real(const Json &value, bool allowText)
{
    if (value.is_number())
        return value.get<double>();
    if (allowText && value.is_string())
        return parseReal(QString::fromStdString(value.get<std::string>()));
    return std::nullopt;
}

} // namespace varnelo::json
