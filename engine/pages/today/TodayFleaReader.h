// Reading a flea-market item page of today's layout (a Next.js page): the images, 商品の状態, 発送元
// and 発送日までの日数 from the embedded document, else the images from the share image.
#pragma once

#include <string_view>

#include "engine/ItemRecord.h"

namespace engine {

struct TodayFleaPage
{
    bool fromDocument = false; // the embedded document held the item
    bool recognised = false;   // the document or at least the page's share image (og:image) was read
};

// Fills 画像URL1..10, 商品の状態, 発送元 and 発送日までの日数 of record where the page gives them;
// every other field stays as it was.
TodayFleaPage ReadTodayFleaPage(std::string_view page, ItemRecord& record);

} // namespace engine
