// Reading a fragment of an HTML page (one result card, one count span) with libxml2's HTML parser,
// event by event: start tags with their attributes, end tags and text, with character references
// already decoded. The parser is lenient as a browser is: cut-off tags, attributes without values
// or quotes, stray end tags and bytes that are not UTF-8 never stop it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

struct _xmlParserCtxt;

namespace engine::html {

// The attributes of one start tag, as the parser reports them (names in lower case; of a name
// given twice only the first counts).
class Attributes
{
  public:
    explicit Attributes(const unsigned char* const* pairs) : pairs_(pairs) {}
    // The value of the attribute; an attribute without a value reads as empty; nullopt when absent.
    std::optional<std::string_view> Get(std::string_view name) const;
    // Calls visit(name, value) for every attribute in the tag's order (a value read as by Get), so
    // that a handler looking for several names goes over the list once.
    template <typename Visit> void ForEach(Visit&& visit) const
    {
        if (pairs_ == nullptr)
            return;
        for (size_t i = 0; pairs_[i] != nullptr; i += 2) {
            const auto* value = reinterpret_cast<const char*>(pairs_[i + 1]);
            visit(std::string_view(reinterpret_cast<const char*>(pairs_[i])),
                  value == nullptr ? std::string_view() : std::string_view(value));
        }
    }

  private:
    const unsigned char* const* pairs_;
};

// Receives the events of one fragment. A handler returning false stops the parse at once.
class FragmentHandler
{
  public:
    virtual ~FragmentHandler() = default;
    virtual bool StartElement(std::string_view name, const Attributes& attributes) = 0;
    virtual bool EndElement(std::string_view name) = 0;
    virtual void Text(std::string_view text) = 0;
};

// One libxml2 parser context, reused for every fragment it is given. Not shared between threads.
class FragmentParser
{
  public:
    FragmentParser();
    ~FragmentParser();
    FragmentParser(const FragmentParser&) = delete;
    FragmentParser& operator=(const FragmentParser&) = delete;
    FragmentParser(FragmentParser&&) noexcept;
    FragmentParser& operator=(FragmentParser&&) noexcept;

    // False when the parser could not be created (out of memory); then Parse reports nothing.
    bool IsValid() const { return context_ != nullptr; }
    // Parses fragment as the body of a page (no html or body element is implied) and reports its
    // events to handler until the fragment ends or the handler stops it. Returns how many bytes of
    // the fragment the parser had not yet looked at when the handler stopped it (0 when it was not
    // stopped): with enough of them left, the events up to the stop are those of any longer text
    // that begins with the fragment.
    size_t Parse(std::string_view fragment, FragmentHandler& handler);

  private:
    struct ContextDeleter
    {
        void operator()(_xmlParserCtxt* context) const;
    };
    std::unique_ptr<_xmlParserCtxt, ContextDeleter> context_;
};

// True when the class attribute value names token among its blank-separated class names.
bool HasClass(std::string_view classValue, std::string_view token);

} // namespace engine::html
