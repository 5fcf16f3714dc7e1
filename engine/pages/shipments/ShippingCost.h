// The shipping cost from the public items API's shipments answer.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "web/PageFile.h"

namespace engine {

// Prefecture name (code page 932) of a JIS X 0401 code 1..47; empty for any other code.
std::string PrefectureName(int code);

// The shipments request of an item, composed without escaping.
std::string ShipmentsRequestUrl(const std::string& itemId, int prefCode, const std::string& appId);

// The price text (code page 932) of a shipments answer's lines, or empty when no usable price line
// comes before the end or the stop flag.
std::string ReadShipmentsPrice(web::LineSpan lines, const std::atomic<bool>& stopFlag);

// The "送料" text for a price text: "落札者負担" when empty, "1,200円 （東京都）" for a number above 0,
// anything else unchanged.
std::string ShippingCostText(const std::string& price, int prefCode);

} // namespace engine
