// Tolerant accessors over simdjson's DOM: every step checks the type it expects.
#include "engine/pages/today/TodayJson.h"

#include <cmath>
#include <limits>

#include "engine/pages/today/TodayPage.h"
#include "web/Text.h"

namespace engine::todayjson {

bool Document::Parse(std::string_view json)
{
    // realloc_if_needed: the text is copied into the parser's padded buffer.
    return parser_.parse(json.data(), json.size(), true).get(root_) == simdjson::SUCCESS;
}

bool IsObject(Element element)
{
    return element.type() == simdjson::dom::element_type::OBJECT;
}

std::optional<Element> At(Element from, std::initializer_list<std::string_view> path)
{
    Element current = from;
    for (std::string_view key : path) {
        simdjson::dom::object object;
        if (current.get_object().get(object) != simdjson::SUCCESS)
            return std::nullopt;
        if (object.at_key(key).get(current) != simdjson::SUCCESS)
            return std::nullopt;
    }
    return current;
}

std::optional<std::string_view> AsString(Element element)
{
    std::string_view text;
    if (element.get_string().get(text) != simdjson::SUCCESS)
        return std::nullopt;
    return text;
}

std::optional<long long> AsInteger(Element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::INT64: {
        int64_t value = 0;
        if (element.get_int64().get(value) == simdjson::SUCCESS)
            return static_cast<long long>(value);
        return std::nullopt;
    }
    case element_type::UINT64: {
        uint64_t value = 0;
        if (element.get_uint64().get(value) == simdjson::SUCCESS &&
            value <= static_cast<uint64_t>(std::numeric_limits<long long>::max()))
            return static_cast<long long>(value);
        return std::nullopt;
    }
    case element_type::DOUBLE: {
        double value = 0;
        // 2^63 and beyond do not convert.
        if (element.get_double().get(value) == simdjson::SUCCESS && std::isfinite(value) && value > -9.2e18 &&
            value < 9.2e18)
            return static_cast<long long>(value);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string_view> StringAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    return element ? AsString(*element) : std::nullopt;
}

std::optional<long long> IntegerAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    return element ? AsInteger(*element) : std::nullopt;
}

std::optional<double> NumberAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    if (!element || !element->is_number())
        return std::nullopt;
    double value = 0;
    if (element->get_double().get(value) != simdjson::SUCCESS || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<bool> BoolAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    bool value = false;
    if (!element || element->get_bool().get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<Array> ArrayAt(Element from, std::initializer_list<std::string_view> path)
{
    const std::optional<Element> element = At(from, path);
    Array array;
    if (!element || element->get_array().get(array) != simdjson::SUCCESS)
        return std::nullopt;
    return array;
}

std::string CategoryNamesAt(Element from, std::initializer_list<std::string_view> path)
{
    static const std::string separator = web::Sjis(" ＞ ");
    std::string names;
    const auto steps = ArrayAt(from, path);
    if (!steps)
        return names;
    for (Element step : *steps) {
        if (const auto id = At(step, {"id"})) {
            const auto number = AsInteger(*id);
            const auto text = AsString(*id);
            if ((number && *number == 0) || (text && *text == "0"))
                continue;
        }
        const auto name = StringAt(step, {"name"});
        if (!name)
            continue;
        const std::string converted = FieldText(*name);
        if (converted.empty())
            continue;
        if (!names.empty())
            names += separator;
        names += converted;
    }
    return names;
}

} // namespace engine::todayjson
