// The command line's options parsed into one value, with their usage text: a search (or the list of
// categories), or the category rebuild with its own arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/output/CsvWriter.h"
#include "engine/run/JobCheck.h"
#include "engine/run/SearchJob.h"

namespace cli {

// A command line that cannot be used; the message says why.
struct UsageError
{
    std::string message;
};

struct Options
{
    engine::SearchJob job;
    engine::TypedSearchText typed; // --keyword and --seller as given (UTF-8)
    std::string proxy;             // --proxy
    std::string subRequest;        // --sub as given: positions, IDs or names
    bool haveSub = false;
    bool haveBounds = false;
    std::vector<std::string> filters; // the filter options given, by name, each once
    engine::CsvEncoding csvEncoding = engine::CsvEncoding::Cp932;
    bool haveOutput = false;
    bool listCategories = false;
    std::optional<int> listCategoryId;
    bool refreshCategories = false; // --refresh with --list-categories ID
    bool help = false;
    bool version = false;
};

// The category rebuild's own arguments: --build-categories [--layout today|2020] [--category ID].
struct BuildRequest
{
    enum class Layout
    {
        Either, // the 2020 pages, or today's listings when the top page lists nothing the 2020 way
        Today,
        Y2020,
    };
    Layout layout = Layout::Either;
    std::optional<int> topCategory;
};

// A number of one to nine decimal digits (no sign).
bool ParseInt(std::string_view text, int& value);

// The usage text (--help, and after a usage error).
std::string Usage();

// The options of a search or of --list-categories; throws UsageError.
Options ParseArguments(int argc, char** argv);

// Whether the command line asks for the category rebuild.
bool IsBuildCategoriesCommand(int argc, char** argv);

// The rebuild's arguments; throws UsageError.
BuildRequest ParseBuildArguments(int argc, char** argv);

} // namespace cli
