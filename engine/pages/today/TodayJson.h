// Tolerant reading of the embedded document (simdjson's DOM) for the readers of today's pages: a
// member of the wrong type reads as absent, so one odd value never costs the other columns.
// Private to the engine's readers; no header outside engine/ includes it.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <simdjson.h>

namespace engine::todayjson {

using Element = simdjson::dom::element;
using Array = simdjson::dom::array;

// One parsed document. Parsing copies the text into the parser's padded buffer, so the text need
// not outlive the call. Nesting deeper than the parser's limit (1024) is an error, never a deep
// recursion.
class Document
{
  public:
    // False when the text is not one JSON value (cut, not JSON, too deep). A text that fails as it
    // stands is read again repaired (RepairJsonText): one bad value costs that value, not the page.
    bool Parse(std::string_view json);
    Element Root() const { return root_; }

  private:
    simdjson::dom::parser parser_;
    Element root_;
};

// The text as a browser would take it, made valid for a strict parser: a lone surrogate escape
// becomes \uFFFD, bytes that are not UTF-8 become U+FFFD, raw control bytes in strings are passed
// over (between values, they and any byte above ASCII read as a blank), a backslash before a character that
// cannot be escaped is dropped, and a number outside the range of a double (1e400) or of a 64-bit
// integer becomes null, so that it reads as absent. Everything else is kept byte for byte; a
// repaired text repairs to itself.
std::string RepairJsonText(std::string_view json);

// The element at a path of object members; nothing when a step is missing or not an object.
std::optional<Element> At(Element from, std::initializer_list<std::string_view> path);

std::optional<std::string_view> StringAt(Element from, std::initializer_list<std::string_view> path);
// An integral number (a double with a fraction is cut toward zero; out of range is absent).
std::optional<long long> IntegerAt(Element from, std::initializer_list<std::string_view> path);
std::optional<double> NumberAt(Element from, std::initializer_list<std::string_view> path);
std::optional<bool> BoolAt(Element from, std::initializer_list<std::string_view> path);
std::optional<Array> ArrayAt(Element from, std::initializer_list<std::string_view> path);
bool IsObject(Element element);
// The names of a category path array at path ([{id, name}, ...]) as code page 932 text joined by
// " ＞ ", the root (id 0, "オークション") left out as the line-markup path leaves it out.
std::string CategoryNamesAt(Element from, std::initializer_list<std::string_view> path);

// The value as the above, for an element already in hand.
std::optional<std::string_view> AsString(Element element);
std::optional<long long> AsInteger(Element element);

} // namespace engine::todayjson
