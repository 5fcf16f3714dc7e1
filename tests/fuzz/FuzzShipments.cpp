// Fuzz target: the shipments answer reader and the "送料" text made from its price.
#include "engine/pages/shipments/ShippingCost.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const web::PageLines lines = fuzz::Lines(data, size);
    const std::atomic<bool> stop{false};
    const std::string price = engine::ReadShipmentsPrice(lines, stop);
    const int prefCode = size > 0 ? data[0] % 50 : 13;
    const std::string text = engine::ShippingCostText(price, prefCode);
    if (text.empty() || text.find_first_of("\r\n") != std::string::npos)
        __builtin_trap();
    return 0;
}
