// Host names of the auction site's endpoints.
#pragma once

namespace web::hosts {

inline constexpr const char* kAuctionSite = "auctions.yahoo.co.jp";
inline constexpr const char* kSellerList = "sellinglist.auctions.yahoo.co.jp";
inline constexpr const char* kItemPage = "page.auctions.yahoo.co.jp";
inline constexpr const char* kItemPageFragment = "page.auctions.yahoo";
// Item pages today stand on the auction site's own host under this path.
inline constexpr const char* kTodayItemPageFragment = "auctions.yahoo.co.jp/jp/auction/";
inline constexpr const char* kFleaMarket = "paypayfleamarket.yahoo.co.jp";
inline constexpr const char* kFleaMarketLabel = "paypayfleamarket";
inline constexpr const char* kFleaMarketFragment = "paypayfleamarket.yahoo";
inline constexpr const char* kItemImage = "auctions.c.yimg.jp";
// Today's result pages take their thumbnails from this host.
inline constexpr const char* kThumbnailImage = "auc-pctr.c.yimg.jp";
inline constexpr const char* kItemsApi = "auctions.yahooapis.jp";
inline constexpr const char* kCategoryList = "category.auctions.yahoo.co.jp";

} // namespace web::hosts
