// The shipping cost from the public items API's shipments answer.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/RunState.h"

namespace engine {

// Prefecture name (code page 932) of a JIS X 0401 code 1..47; empty for any other code.
std::string PrefectureName(int code);

// The shipments request of an item, composed without escaping.
std::string ShipmentsRequestUrl(const std::string& itemId, int prefCode, const std::string& appId);

// The price text (code page 932) of a shipments answer's lines, or empty when no usable price line
// comes before the end or the stop flag.
std::string ReadShipmentsPrice(const std::vector<std::string>& lines, const std::atomic<bool>& stopFlag);

// The "送料" text for a price text: "落札者負担" when empty, "1,200円 （東京都）" for a number above 0,
// anything else unchanged.
std::string ShippingCostText(const std::string& price, int prefCode);

// Fetches requestUrl into the page file and returns the price text of the answer (code page 932),
// or empty when no usable price line was met.
std::string QueryShippingCost(RunState& run, const std::string& requestUrl);

// The lookup step after the item page's scan: composes the request from the item ID, prefCode and
// appId and stores the result in "送料". Does nothing when the run is stopping, "送料" is already
// set, prefCode is not above 0 or appId is empty.
void LookupShippingCost(RunState& run, int prefCode, const std::string& appId);

} // namespace engine
