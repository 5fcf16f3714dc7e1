// Composition of the search addresses: result pages of keyword and category searches, and the
// seller page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/run/SearchJob.h"

namespace engine {

// The keyword as a query value: code page 932 text to UTF-8, then each byte kept (A-Z a-z 0-9
// ! $ ' ( ) * - . @ _), a blank as "+", any other byte as "%XX".
std::string EncodeQueryValue(std::string_view cp932Text);

// One search of a run: its address and the name of its category in the status line.
struct SearchAddress
{
    std::string address;
    std::string categoryLabel; // code page 932
};

// The address of one search of job: over target's category, or, without one, over job's top
// category (job.topCategoryCode) or over every category.
SearchAddress BuildSearchUrl(const SearchJob& job, const std::optional<SearchTarget>& target);

// The seller page's query, without the "?".
std::string BuildSellerQuery(const SearchJob& job);

// "https://" + auction site + "/seller/" + sellerId + "?" + BuildSellerQuery.
std::string BuildSellerPageUrl(const SearchJob& job);

} // namespace engine
