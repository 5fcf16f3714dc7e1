// Composition of the search addresses: result pages of keyword and category searches, and the
// seller page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/RunState.h"

namespace engine {

// The keyword as a query value: code page 932 text to UTF-8, then each byte kept (A-Z a-z 0-9
// ! $ ' ( ) * - . @ _), a blank as "+", any other byte as "%XX".
std::string EncodeQueryValue(std::string_view cp932Text);

// The address of one search; position is a tree position from subCategories, or none. Sets
// run.categoryLabel and, for a top-level category search, run.topCategoryCode. Empty when the
// tree has no node at the position (nothing to search).
std::string BuildSearchUrl(RunState& run, std::optional<int> position);

// The seller page's query, without the "?".
std::string BuildSellerQuery(RunState& run);

// "https://" + auction site + "/seller/" + sellerId + "?" + BuildSellerQuery.
std::string BuildSellerPageUrl(RunState& run);

} // namespace engine
