// The shipping cost from the public items API's shipments answer.
#pragma once

#include <string>

#include "engine/RunState.h"

namespace engine {

// Prefecture name (code page 932) of a JIS X 0401 code 1..47; empty for any other code.
std::string PrefectureName(int code);

// Fetches requestUrl into the page file and returns the price text of the answer (code page 932),
// or empty when no usable price line was met.
std::string QueryShippingCost(RunState& run, const std::string& requestUrl);

// The lookup step after the item page's scan: composes the request from the item ID, prefCode and
// appId and stores the result in "送料".
void LookupShippingCost(RunState& run, int prefCode, const std::string& appId);

} // namespace engine
