/*
 * Collects, in one pass over a start tag's attributes, the values a today's result card reads, and
 * turns a class attribute into CardClass bits. CollectCardAttributes sorts each attribute name
 * into a slot by its prefixes: "class" and "href" directly, then "data-cl-params", then the
 * "data-auction-" fields. CardClassesOf splits a class value into tokens and sets one bit for each
 * known "Product__" name. The slots hold the views that ForEach hands over, not copies of the
 * text, so they are usable only while that text lives.
 */
#include "engine/pages/today/CardAttributes.h"

namespace engine::cards {

CardAttributes CollectCardAttributes(const html::Attributes& attributes)
{
    CardAttributes found;
    // Each name is narrowed prefix by prefix: "data-auction-sellerid" loses "data-" and then
    // "auction-" before "sellerid" is matched. A name that matches nothing leaves the slot null
    // and is ignored.
    attributes.ForEach([&found](std::string_view name, std::string_view value) {
        std::optional<std::string_view>* slot = nullptr;
        if (name == "class") {
            slot = &found.classes;
        } else if (name == "href") {
            slot = &found.href;
        } else if (name.substr(0, 5) == "data-") {
            const std::string_view key = name.substr(5);
            if (key == "cl-params") {
                slot = &found.clParams;
            } else if (key.substr(0, 8) == "auction-") {
                const std::string_view field = key.substr(8);
                if (field == "id")
                    slot = &found.id;
                else if (field == "title")
                    slot = &found.title;
                else if (field == "img")
                    slot = &found.image;
                else if (field == "isflea")
                    slot = &found.isFlea;
                else if (field == "auc-seller-id")
                    slot = &found.aucSellerId;
                else if (field == "sellerid")
                    slot = &found.sellerId;
                else if (field == "categoryidpath")
                    slot = &found.categoryPath;
            }
        }
        // The first occurrence wins: a repeated attribute later in the tag never replaces it. An
        // empty value still fills its slot, so the slot is engaged but holds an empty view.
        if (slot != nullptr && !*slot)
            *slot = value;
    });
    return found;
}

unsigned CardClassesOf(std::string_view classValue)
{
    constexpr std::string_view prefix = "Product__";
    unsigned classes = 0;
    size_t position = 0;
    // Any byte at or below a space (blank, tab, newline or another control byte) separates tokens.
    // For example, "Product__price  Product__bid x" gives kPriceClass | kBidClass, which is 4 + 32
    // = 36.
    while (position < classValue.size()) {
        while (position < classValue.size() && static_cast<unsigned char>(classValue[position]) <= ' ')
            ++position;
        size_t end = position;
        while (end < classValue.size() && static_cast<unsigned char>(classValue[end]) > ' ')
            ++end;
        const std::string_view token = classValue.substr(position, end - position);
        // A suffix must match in full: "Product__priceValue" sets only kPriceValueClass and not
        // kPriceClass. Unknown suffixes, and tokens without the prefix, add no bit.
        if (token.substr(0, prefix.size()) == prefix) {
            const std::string_view name = token.substr(prefix.size());
            if (name == "imageLink")
                classes |= kImageLinkClass;
            else if (name == "titleLink")
                classes |= kTitleLinkClass;
            else if (name == "price")
                classes |= kPriceClass;
            else if (name == "label")
                classes |= kLabelClass;
            else if (name == "priceValue")
                classes |= kPriceValueClass;
            else if (name == "bid")
                classes |= kBidClass;
            else if (name == "time")
                classes |= kTimeClass;
            else if (name == "icon")
                classes |= kIconClass;
        }
        // After a run of trailing blanks the token is empty and matches nothing, and position
        // reaches the end, so the loop stops.
        position = end;
    }
    return classes;
}

} // namespace engine::cards
