#include "core/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <simdjson.h>

namespace varnelo {

SharedJson::SharedJson()
{
    static const auto empty = std::make_shared<const Json>(Json::object());
    m_value = empty;
}

SharedJson::SharedJson(Json value)
    : m_value(std::make_shared<const Json>(std::move(value)))
{ }

SharedJson SharedJson::part(const Json &inside) const
{
    return SharedJson(std::shared_ptr<const Json>(m_value, &inside));
}

} // namespace varnelo

namespace varnelo::json {

namespace {

namespace dom = simdjson::dom;

// The tree of a document simdjson has read and checked. Its values are those nlohmann would
// read from the same text: a repeated key keeps its first place and takes the last value, and
// an integer without a minus sign is unsigned (so "-0" reads as an unsigned 0, which compares
// and prints the same). False when arrays and objects nest deeper than kMaxDepth (simdjson's
// own depth limit counts an object's level apart from its members).
bool build(dom::element element, Json &out, int depth = 1)
{
    switch (element.type()) {
    case dom::element_type::OBJECT: {
        if (depth > kMaxDepth)
            return false;
        const dom::object object = element.get_object().value_unsafe();
        out = Json::object();
        auto &members = out.get_ref<Json::object_t &>();
        // Exact for all but objects of 16 million keys, where it is a lower bound.
        members.reserve(object.size());
        for (const dom::key_value_pair field : object) {
            Json *slot = nullptr;
            for (auto &member : members) {
                if (member.first == field.key) {
                    slot = &member.second;
                    break;
                }
            }
            if (!slot)
                slot = &members.emplace_back(std::string(field.key), nullptr).second;
            if (!build(field.value, *slot, depth + 1))
                return false;
        }
        return true;
    }
    case dom::element_type::ARRAY: {
        if (depth > kMaxDepth)
            return false;
        const dom::array array = element.get_array().value_unsafe();
        out = Json::array();
        auto &items = out.get_ref<Json::array_t &>();
        items.reserve(array.size());
        for (const dom::element item : array)
            if (!build(item, items.emplace_back(), depth + 1))
                return false;
        return true;
    }
    case dom::element_type::STRING:
        out = std::string(element.get_string().value_unsafe());
        return true;
    case dom::element_type::INT64: {
        const int64_t n = element.get_int64().value_unsafe();
        if (n >= 0)
            out = static_cast<uint64_t>(n);
        else
            out = n;
        return true;
    }
    case dom::element_type::UINT64:
        out = element.get_uint64().value_unsafe();
        return true;
    case dom::element_type::DOUBLE:
        out = element.get_double().value_unsafe();
        return true;
    case dom::element_type::BOOL:
        out = element.get_bool().value_unsafe();
        return true;
    case dom::element_type::NULL_VALUE:
        out = nullptr;
        return true;
    }
    return false;
}

// Whether the text nests arrays and objects deeper than the limit; brackets inside strings do
// not count. One pass, no recursion: it runs before a parser that would accept any depth.
bool nestsDeeperThan(const QByteArray &text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (const char *c = text.constBegin(), *end = text.constEnd(); c != end; ++c) {
        if (inString) {
            if (*c == '\\')
                ++c;
            else if (*c == '"')
                inString = false;
            if (c == end)
                break;
            continue;
        }
        switch (*c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parse(const QByteArray &text)
{
    // simdjson checks the text and finds its structure many times faster than nlohmann reads
    // it; building the tree from its document is what remains. It needs a few readable bytes
    // past the end: most byte arrays have them spare, the others are copied.
    const bool padded = text.capacity() - text.size() >= qsizetype(simdjson::SIMDJSON_PADDING);
    dom::parser parser;
    // A deeper text stops the parser where its limit is passed; the tree is built only up to
    // exactly kMaxDepth.
    if (parser.allocate(std::max<size_t>(size_t(text.size()), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY), kMaxDepth + 1)
        != simdjson::SUCCESS)
        return std::nullopt;
    dom::element root;
    const simdjson::error_code result = parser.parse(text.constData(), size_t(text.size()), !padded).get(root);
    if (result == simdjson::SUCCESS) {
        Json value;
        if (!build(root, value))
            return std::nullopt;
        return value;
    }
    if (result == simdjson::DEPTH_ERROR)
        return std::nullopt;
    // A few texts nlohmann reads are refused above (a byte order mark, integers past 64 bits):
    // whatever else simdjson refuses, nlohmann has the last word on, within the same depth.
    if (nestsDeeperThan(text, kMaxDepth))
        return std::nullopt;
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
    // An unsigned integer past the signed range would wrap to a negative number.
    if (value.is_number_unsigned())
        return value.get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                   ? std::nullopt
                   : std::optional<qint64>(qint64(value.get<quint64>()));
    if (value.is_number_integer())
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
