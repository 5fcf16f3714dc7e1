// What the reader of today's result cards looks for in one start tag: the data attributes and
// the link of a card, and the card's class names, each found in one pass over the tag.
#pragma once

#include <optional>
#include <string_view>

#include "engine/pages/today/HtmlFragment.h"

namespace engine::cards {

// The attributes a card reads on any element, each by its first occurrence in the tag.
struct CardAttributes
{
    std::optional<std::string_view> id, title, image, isFlea, aucSellerId, sellerId, categoryPath, clParams;
    std::optional<std::string_view> classes, href;
};

// One pass over the tag's attributes (a card's tags carry a dozen; looking each name up alone
// went over them some fifteen times).
CardAttributes CollectCardAttributes(const html::Attributes& attributes);

// The card's classes an element names, as bits.
enum CardClass : unsigned
{
    kImageLinkClass = 1u << 0,
    kTitleLinkClass = 1u << 1,
    kPriceClass = 1u << 2,
    kLabelClass = 1u << 3,
    kPriceValueClass = 1u << 4,
    kBidClass = 1u << 5,
    kTimeClass = 1u << 6,
    kIconClass = 1u << 7,
};

// The CardClass bits of a class value, from one pass over it (split at blanks as html::HasClass
// splits it).
unsigned CardClassesOf(std::string_view classValue);

} // namespace engine::cards
