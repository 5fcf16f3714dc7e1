/*
 * Turns the command line into one Options value for a search or a category listing, and into a
 * BuildRequest for the category rebuild. ParseArguments walks the arguments once, takes each
 * option's value through a lambda that steps past it, and fills the SearchJob inside Options as it
 * goes. Word options go through ParseChoice with the word tables at the top, numbers through
 * ParseInt. Checks that depend on several options run only after the loop, so the order of options
 * on the line never matters to them. Every refusal is thrown as UsageError with a message naming
 * the option and the text given.
 */
#include "cli/Options.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "category/CategoryBuilder.h"
#include "category/CategoryStore.h"
#include "category/CategoryTree.h"
#include "category/ChosenSearches.h"
#include "category/TodayCategoryBuilder.h"
#include "cli/MaxItemsOption.h"
#include "desktop/DataFolder.h"
#include "engine/output/CsvWriter.h"
#include "engine/run/JobCheck.h"
#include "engine/run/RunHost.h"
#include "engine/run/SearchJob.h"
#include "engine/run/Worker.h"
#include "web/Fetch.h"
#include "web/PageFile.h"
#include "web/ProxyAddress.h"
#include "web/Text.h"

namespace cli {

namespace {

// The words an option takes besides its numbers, each with the number it stands for.
struct Word
{
    // The word as the user types it; ParseChoice compares it with ASCII case ignored.
    std::string_view word;
    // The number the option yields when this word is given.
    int value;
};

// Each table holds the words of one option; the ranges ParseArguments passes to ParseChoice cover
// the same numbers, so "auction" and "1" both give buyKind 1.
std::span<const Word> BuyWords()
{
    static constexpr Word words[] = {{"any", 0}, {"auction", 1}, {"flea", 2}};
    return words;
}

std::span<const Word> PriceKindWords()
{
    static constexpr Word words[] = {{"any", 0}, {"current", 1}, {"buy-now", 2}};
    return words;
}

std::span<const Word> StatusWords()
{
    static constexpr Word words[] = {{"any", 0}, {"new", 1}, {"used", 2}};
    return words;
}

std::span<const Word> SellerKindWords()
{
    static constexpr Word words[] = {{"any", 0}, {"store", 1}, {"individual", 2}};
    return words;
}

// The window's sort orders in their list order: おすすめ順, 新着順, 現在価格の安い順, 現在価格の高い順,
// 入札の多い順, 入札の少ない順, 残り時間の短い順, 残り時間の長い順, 即決価格の安い順, 即決価格の高い順.
std::span<const Word> OrderWords()
{
    // Values 0 to 9 follow the window's list order, matching the 0 to 9 range --order accepts as
    // digits.
    static constexpr Word words[] = {{"recommended", 0}, {"newest", 1},      {"current-low", 2}, {"current-high", 3},
                                     {"most-bids", 4},   {"fewest-bids", 5}, {"ending-soon", 6}, {"ending-late", 7},
                                     {"buy-now-low", 8}, {"buy-now-high", 9}};
    return words;
}

// The six extra filters: 新着, 送料無料, 匿名配送, コンビニ受け取り, ヤフオク出品を除く, PayPayフリマを除く.
std::span<const Word> ConditionWords()
{
    // Numbered from 1: ParseArguments uses the number directly as the index into job.conditions,
    // and --condition accepts only 1 to 6.
    static constexpr Word words[] = {{"new", 1},        {"free-shipping", 2},
                                     {"anonymous", 3},  {"convenience-store", 4},
                                     {"no-auction", 5}, {"no-flea", 6}};
    return words;
}

std::span<const Word> EncodingWords()
{
    // ParseArguments parses this table without numbers, so --encoding takes only these two words;
    // value 1 selects UTF-8, the other CP932.
    static constexpr Word words[] = {{"cp932", 0}, {"utf-8", 1}};
    return words;
}

// Builds the word list for error messages, e.g. the buy table with ", " gives "any, auction,
// flea".
std::string JoinWords(std::span<const Word> words, std::string_view separator)
{
    std::string joined;
    for (const Word& word : words) {
        if (!joined.empty())
            joined += separator;
        joined += word.word;
    }
    return joined;
}

} // namespace

bool ParseInt(std::string_view text, int& value)
{
    // Nine digits at most keep 999999999 inside a 32-bit int without overflow; an empty text, a
    // sign or any other character returns false and leaves value untouched.
    if (text.empty() || text.size() > 9)
        return false;
    int result = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

std::string Usage()
{
    return "Usage: lotscope-cli --output FILE [search options]\n"
           "       lotscope-cli --list-categories [ID [--refresh]]\n"
           "       lotscope-cli --build-categories [--layout today|2020] [--category ID]\n"
           "\n"
           "Collects the listings of one search of the auction site into a CSV file (code page 932).\n"
           "Options that take a word also take its number (shown in brackets).\n"
           "\n"
           "Search options:\n"
           "  --output FILE        the CSV file to write: a regular file or a new one; an older file is\n"
           "                       replaced when the run has written rows, and kept when it fails\n"
           "  --keyword TEXT       search words\n"
           "  --category ID        the top category's ID (see --list-categories)\n"
           "  --sub LIST           sub-categories of the category, comma-separated: tree positions\n"
           "                       (0,5,7,), sub-category IDs (2084039759) or names (パソコン);\n"
           "                       see --list-categories ID. The first five are searched; ignored\n"
           "                       in seller mode\n"
           "  --buy WORD           any [0], auction [1], flea [2] (flea market)\n"
           "  --price-kind WORD    any [0] (no price filter), current [1] (current price),\n"
           "                       buy-now [2] (buy-it-now price)\n"
           "  --min N, --max N     price bounds (digits; need --price-kind current or buy-now)\n"
           "  --status WORD        any [0], new [1], used [2]\n"
           "  --seller-kind WORD   any [0], store [1], individual [2]\n"
           "  --order WORD         sort order: recommended [0], newest [1], current-low [2],\n"
           "                       current-high [3], most-bids [4], fewest-bids [5],\n"
           "                       ending-soon [6], ending-late [7], buy-now-low [8],\n"
           "                       buy-now-high [9] (current/buy-now: by current or buy-it-now price)\n"
           "  --condition WORD     extra filter, repeatable: new [1] (new listings),\n"
           "                       free-shipping [2], anonymous [3] (anonymous delivery),\n"
           "                       convenience-store [4] (convenience-store pickup),\n"
           "                       no-auction [5] (without auction listings),\n"
           "                       no-flea [6] (without flea-market listings)\n"
           "  --detail             open every item's page for the 41-column detailed rows\n"
           "  --closed             closed search (落札相場): what items of the keyword and/or categories sold\n"
           "                       for, in the closed CSV layout, the figures of 落札価格 on standard error;\n"
           "                       takes none of the filters above\n"
           "  --seller ID          seller mode: the listings of one seller\n"
           "  --images DIR         save the item images into DIR\n"
           "  --max-items N        the items each search takes, 1 to 5000 (default 20: the first page);\n"
           "                       beyond 20 a search follows its pages, each after the 300 ms pause\n"
           "  --encoding WORD      the CSV file's bytes: cp932 (the default) or utf-8 (no byte-order mark)\n"
           "  --proxy URL          download through this proxy (http://, https:// or socks5://HOST:PORT);\n"
           "                       else LOTSCOPE_PROXY, else Proxy in section Config of db/lt.ini\n"
           "\n"
           "Other:\n"
           "  --list-categories [ID]  list the top categories, or the tree of one with each node's\n"
           "                          position and sub-category ID\n"
           "    --refresh             read the top category's sub-categories again from its listing page\n"
           "                          on the site and store them first\n"
           "  --build-categories      rebuild the category store from the site: from the top page and the\n"
           "                          category lists of 2020, or from today's category listings when the\n"
           "                          top page lists no category the 2020 way\n"
           "    --layout today|2020   read today's category listings, or only the pages of 2020\n"
           "    --category ID         rebuild the sub-categories of this top category only (today's listings)\n"
           "  --version               show the version\n"
           "  --help                  show this text\n"
           "\n"
           "Exit status: 0 items collected, 1 nothing found, 2 bad usage or a refused search,\n"
           "3 the site could not be reached or answered with an error, 4 the output file or the data\n"
           "folder could not be written, 5 a downloaded page was in a layout Lotscope does not recognise,\n"
           "6 internal error, 130 cancelled.\n"
           "With --build-categories, 5 means some category pages had no category list to read: their\n"
           "categories kept their rows, the others were rebuilt.\n";
}

namespace {

// Whole digits from low to high, else a UsageError; e.g. --category 123456789 fails as above
// 99999999, and --category -1 fails on the sign.
int ParseRanged(const std::string& option, const std::string& text, int low, int high)
{
    int value = 0;
    if (!ParseInt(text, value) || value < low || value > high)
        throw UsageError{option + " expects a number from " + std::to_string(low) + " to " + std::to_string(high) +
                         ", not \"" + text + "\""};
    return value;
}

// A word of the table (ASCII case ignored) or, when withNumbers, a number from low to high.
int ParseChoice(const std::string& option, const std::string& text, std::span<const Word> words, bool withNumbers,
                int low = 0, int high = 0)
{
    // Words are tried first, then numbers; e.g. --status Used gives 2, --status 2 gives 2, and
    // --status 3 throws a message naming the range 0 to 2 and "any, new, used".
    for (const Word& word : words) {
        if (web::SameTextIgnoreCase(text, word.word))
            return word.value;
    }
    int value = 0;
    if (withNumbers && ParseInt(text, value) && value >= low && value <= high)
        return value;
    std::string accepted = "one of the words " + JoinWords(words, ", ");
    if (withNumbers)
        accepted = "a number from " + std::to_string(low) + " to " + std::to_string(high) + " or " + accepted;
    throw UsageError{option + " expects " + accepted + ", not \"" + text + "\""};
}

// Returns the text itself, so leading zeros stay as typed ("007"); more than 8 characters is
// refused before ParseInt, which alone would take nine.
std::string DigitsOnly(const std::string& option, const std::string& text)
{
    int value = 0;
    if (text.size() > 8 || !ParseInt(text, value))
        throw UsageError{option + " expects up to 8 digits, not \"" + text + "\""};
    return text;
}

// The options that narrow an open search's list, which a closed search's list does not take.
bool IsFilterOption(const std::string& arg)
{
    // The options that set the buy, price, status, seller, order and condition fields; --keyword,
    // --category and --sub are not among them, so a closed search still takes those.
    static constexpr const char* kFilters[] = {"--buy",    "--price-kind",  "--min",   "--max",
                                               "--status", "--seller-kind", "--order", "--condition"};
    return std::any_of(std::begin(kFilters), std::end(kFilters), [&arg](const char* name) { return arg == name; });
}

} // namespace

Options ParseArguments(int argc, char** argv)
{
    Options options;
    engine::SearchJob& job = options.job;
    // argv[0], the program name, is left out.
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A filter is recorded by name before its value is read, and only once, so two --condition
        // options list --condition a single time in the closed-search refusal.
        if (IsFilterOption(arg) &&
            std::find(options.filters.begin(), options.filters.end(), arg) == options.filters.end())
            options.filters.push_back(arg);
        // Takes the next argument by advancing i, so the loop does not read the value as an
        // option; an option given last with no value throws.
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--output") {
            job.outputPath = value();
            options.haveOutput = true;
        } else if (arg == "--keyword") {
            options.typed.keyword = value();
        } else if (arg == "--category") {
            // 0 is accepted here; RunSearch treats a category of 0 or below as none and then
            // refuses --sub.
            job.topCategory = ParseRanged(arg, value(), 0, 99999999);
        } else if (arg == "--sub") {
            // Only the text is kept; RunSearch resolves it against the category tree once the
            // store is open.
            options.subRequest = value();
            options.haveSub = true;
        } else if (arg == "--buy") {
            job.buyKind = ParseChoice(arg, value(), BuyWords(), true, 0, 2);
        } else if (arg == "--price-kind") {
            job.priceKind = ParseChoice(arg, value(), PriceKindWords(), true, 0, 2);
        } else if (arg == "--min") {
            // Bounds are kept as strings; haveBounds lets the check after the loop demand a price
            // kind.
            job.priceMin = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--max") {
            job.priceMax = DigitsOnly(arg, value());
            options.haveBounds = true;
        } else if (arg == "--status") {
            job.itemStatus = ParseChoice(arg, value(), StatusWords(), true, 0, 2);
        } else if (arg == "--seller-kind") {
            job.sellerKind = ParseChoice(arg, value(), SellerKindWords(), true, 0, 2);
        } else if (arg == "--order") {
            job.sortOrder = ParseChoice(arg, value(), OrderWords(), true, 0, 9);
        } else if (arg == "--condition") {
            // Setting a flag rather than replacing a value makes --condition repeatable; the same
            // condition given twice sets the same flag.
            job.conditions[static_cast<size_t>(ParseChoice(arg, value(), ConditionWords(), true, 1, 6))] = true;
        } else if (arg == "--proxy") {
            options.proxy = value();
            // A refused address appears in the message only through MaskedProxyAddress, not as
            // typed.
            if (!web::IsProxyAddress(options.proxy))
                throw UsageError{"--proxy expects an address such as http://proxy.example:8080 or "
                                 "socks5://127.0.0.1:1080, not \"" +
                                 web::MaskedProxyAddress(options.proxy) + "\""};
        } else if (arg == "--encoding") {
            options.csvEncoding = ParseChoice(arg, value(), EncodingWords(), false) == 1 ? engine::CsvEncoding::Utf8
                                                                                         : engine::CsvEncoding::Cp932;
        } else if (arg == "--detail") {
            job.withDetail = true;
        } else if (arg == "--closed") {
            job.closedSearch = true;
        } else if (arg == "--seller") {
            // The seller ID goes into typed beside the keyword, which RunSearch hands to the job
            // check.
            job.sellerMode = true;
            options.typed.sellerId = value();
        } else if (arg == "--max-items") {
            std::string refusal;
            // ParseMaxItems writes its own refusal text, which is thrown unchanged.
            const std::optional<int> maxItems = ParseMaxItems(value(), refusal);
            if (!maxItems)
                throw UsageError{refusal};
            job.maxItems = *maxItems;
        } else if (arg == "--images") {
            job.saveImages = true;
            job.imageDir = value();
        } else if (arg == "--list-categories") {
            options.listCategories = true;
            int id = 0;
            // The ID is optional: the next argument is taken only when it is all digits, so
            // "--list-categories --refresh" leaves listCategoryId empty and the check below
            // throws, while "--list-categories 12" consumes 12.
            if (i + 1 < args.size() && ParseInt(args[i + 1], id)) {
                options.listCategoryId = id;
                ++i;
            }
        } else if (arg == "--refresh") {
            options.refreshCategories = true;
        } else {
            // --build-categories has no branch here and would throw, so a command line holding it
            // has to be parsed by ParseBuildArguments instead.
            throw UsageError{"unknown argument \"" + arg + "\""};
        }
    }
    if (job.closedSearch) {
        // --closed excludes --seller and every filter option, wherever they stand on the line.
        if (job.sellerMode)
            throw UsageError{"--closed and --seller exclude each other"};
        if (!options.filters.empty()) {
            std::string names;
            // Names the filters in the order first given, e.g. "--closed does not take --buy,
            // --order: ...".
            for (const std::string& filter : options.filters)
                names += (names.empty() ? "" : ", ") + filter;
            throw UsageError{"--closed does not take " + names + ": the closed list has no such filter"};
        }
    }
    // --refresh alone, or with --list-categories but no ID, is refused.
    if (options.refreshCategories && !options.listCategoryId)
        throw UsageError{"--refresh needs --list-categories ID"};
    // Bounds without a price kind would be dropped without a word.
    if (options.haveBounds && job.priceKind == 0)
        throw UsageError{"--min and --max need --price-kind 1 or 2 (current or buy-now)"};
    return options;
}

bool IsBuildCategoriesCommand(int argc, char** argv)
{
    // True when --build-categories stands anywhere after the program name, whatever other
    // arguments come before it.
    return std::any_of(argv + 1, argv + argc,
                       [](const char* arg) { return std::strcmp(arg, "--build-categories") == 0; });
}

BuildRequest ParseBuildArguments(int argc, char** argv)
{
    BuildRequest request;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError{arg + " needs a value"};
            return args[++i];
        };
        // The command word itself needs no action and may stand anywhere, even after --layout.
        if (arg == "--build-categories") {
        } else if (arg == "--layout") {
            const std::string& layout = value();
            // Only the exact words today and 2020 are accepted; "Today" throws.
            if (layout == "today")
                request.layout = BuildRequest::Layout::Today;
            else if (layout == "2020")
                request.layout = BuildRequest::Layout::Y2020;
            else
                throw UsageError{"--layout expects today or 2020, not \"" + layout + "\""};
        } else if (arg == "--category") {
            // Here a category must be 1 or more, unlike the search's --category, which takes 0.
            request.topCategory = ParseRanged(arg, value(), 1, 99999999);
        } else {
            throw UsageError{"\"" + arg + "\" is not an option of --build-categories"};
        }
    }
    // Checked after the loop so that --category given before --layout 2020 is refused as well;
    // with the default Either layout a category is allowed.
    if (request.topCategory && request.layout == BuildRequest::Layout::Y2020)
        throw UsageError{"--category needs today's listings: the pages of 2020 rebuild every category at once"};
    return request;
}

} // namespace cli
