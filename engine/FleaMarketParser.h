// Reading a flea-market item's page (another layout than auction item pages).
#pragma once

#include <string>

#include "engine/RunState.h"

namespace engine {

void ParseFleaMarketItemPage(RunState& run, const std::string& url);

} // namespace engine
