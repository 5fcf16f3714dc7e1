// libxml2's HTML parser in SAX mode over page fragments: no tree is built, the handler sees each
// event as the parser meets it and may stop the parser where it has read enough.
#include "engine/pages/today/HtmlFragment.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

namespace engine::html {

namespace {

std::string_view View(const xmlChar* text, size_t length)
{
    return {reinterpret_cast<const char*>(text), length};
}

std::string_view View(const xmlChar* text)
{
    return text == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(text));
}

// The parse of one fragment: the handler and whether it asked to stop.
struct ParseState
{
    FragmentHandler* handler = nullptr;
    xmlParserCtxtPtr context = nullptr;
    bool stopped = false;
    size_t unread = 0; // bytes of the input after the parser's position when the handler stopped it

    void Stop()
    {
        stopped = true;
        const xmlParserInputPtr input = context->input;
        if (input != nullptr && input->cur != nullptr && input->end != nullptr && input->end > input->cur)
            unread = static_cast<size_t>(input->end - input->cur);
        xmlStopParser(context);
    }
};

// The SAX user data is the parser context; the state hangs on its _private pointer.
ParseState& StateOf(void* userData)
{
    return *static_cast<ParseState*>(static_cast<xmlParserCtxtPtr>(userData)->_private);
}

void OnStartElement(void* userData, const xmlChar* name, const xmlChar** attributes)
{
    ParseState& state = StateOf(userData);
    if (state.stopped)
        return;
    if (!state.handler->StartElement(View(name), Attributes(attributes)))
        state.Stop();
}

void OnEndElement(void* userData, const xmlChar* name)
{
    ParseState& state = StateOf(userData);
    if (state.stopped)
        return;
    if (!state.handler->EndElement(View(name)))
        state.Stop();
}

void OnText(void* userData, const xmlChar* text, int length)
{
    ParseState& state = StateOf(userData);
    if (!state.stopped && length > 0)
        state.handler->Text(View(text, static_cast<size_t>(length)));
}

} // namespace

std::optional<std::string_view> Attributes::Get(std::string_view name) const
{
    if (pairs_ == nullptr)
        return std::nullopt;
    for (size_t i = 0; pairs_[i] != nullptr; i += 2) {
        if (View(pairs_[i]) == name)
            return View(pairs_[i + 1]);
    }
    return std::nullopt;
}

void FragmentParser::ContextDeleter::operator()(_xmlParserCtxt* context) const
{
    htmlFreeParserCtxt(context);
}

FragmentParser::FragmentParser()
{
    xmlInitParser();
    context_.reset(htmlNewParserCtxt());
    if (!context_ || context_->sax == nullptr) {
        context_.reset();
        return;
    }
    // Only the events read here; no tree, no error output.
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnStartElement;
    sax.endElement = OnEndElement;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    std::memcpy(context_->sax, &sax, sizeof sax);
}

FragmentParser::~FragmentParser() = default;
FragmentParser::FragmentParser(FragmentParser&&) noexcept = default;
FragmentParser& FragmentParser::operator=(FragmentParser&&) noexcept = default;

size_t FragmentParser::Parse(std::string_view fragment, FragmentHandler& handler)
{
    if (!context_ || fragment.empty())
        return 0;
    // libxml2 ends an attribute value, and with it the rest of the tag's reading, at a NUL byte; a
    // browser reads it as U+FFFD and goes on. So does this parse, on a copy made only when needed.
    std::string withoutNul;
    if (fragment.find('\0') != std::string_view::npos) {
        withoutNul.reserve(fragment.size() + 16);
        for (const char byte : fragment) {
            if (byte == '\0')
                withoutNul += "\xEF\xBF\xBD";
            else
                withoutNul += byte;
        }
        fragment = withoutNul;
    }
    const int size = static_cast<int>(std::min<size_t>(fragment.size(), INT_MAX));
    ParseState state;
    state.handler = &handler;
    state.context = context_.get();
    context_->_private = &state;
    constexpr int options = HTML_PARSE_RECOVER | HTML_PARSE_NOIMPLIED | HTML_PARSE_NODEFDTD | HTML_PARSE_NOERROR |
                            HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    // With a SAX handler that builds nothing the parser returns no document.
    htmlDocPtr document = htmlCtxtReadMemory(context_.get(), fragment.data(), size, nullptr, "UTF-8", options);
    if (document != nullptr)
        xmlFreeDoc(document);
    context_->_private = nullptr;
    return state.stopped ? state.unread : 0;
}

bool HasClass(std::string_view classValue, std::string_view token)
{
    size_t position = 0;
    while (position < classValue.size()) {
        while (position < classValue.size() && static_cast<unsigned char>(classValue[position]) <= ' ')
            ++position;
        size_t end = position;
        while (end < classValue.size() && static_cast<unsigned char>(classValue[end]) > ' ')
            ++end;
        if (end > position && classValue.substr(position, end - position) == token)
            return true;
        position = end;
    }
    return false;
}

} // namespace engine::html
