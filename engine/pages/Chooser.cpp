// The table of markups. Each row serves one kind of page: its claim test (nothing: the markup's
// own reading says whether the page is its) and whether a claim is final (the page is the row's
// even when its reader cannot read it) or lets the next row try. A new markup is one folder under
// engine/pages/, one row here and one line in engine/CMakeLists.txt.
#include "engine/pages/Chooser.h"

#include <optional>

#include "engine/pages/cars/CarTable.h"
#include "engine/pages/line2020/Line2020Markup.h"
#include "engine/pages/today/TodayListingReader.h"
#include "engine/pages/today/TodayMarkup.h"
#include "engine/pages/today/TodayPage.h"

namespace engine {

namespace {

// The site's "nothing found" page: recognised, no items.
class NothingFoundPage final : public Markup
{
  public:
    ListReading ReadList(const PageText& /*page*/, const ListRequest& /*request*/) const override
    {
        ListReading reading;
        reading.recognised = true;
        reading.nothingFound = true;
        return reading;
    }
    ItemPageReading ReadItemPage(const PageText& /*page*/, PageKind /*kind*/, const ItemRecord& listing,
                                 const std::atomic<bool>& /*stop*/) const override
    {
        return ItemPageReading{false, listing, {}, 0, false};
    }
};

const Line2020Markup kLine2020;
const TodayMarkup kToday;
const NothingFoundPage kNothingFound;
const CarTableMarkup kCars;

// What the claim tests look at, each worked out once per page.
class PageFacts
{
  public:
    explicit PageFacts(const PageText& page) : page_(page) {}

    ResultLayout Layout()
    {
        if (!layout_)
            layout_ = DetectResultLayout(page_.text);
        return *layout_;
    }
    bool HasDocument() { return !FindNextData(page_.text).empty(); }
    bool HasCarTable() { return IsCarTable(page_.text); }

  private:
    const PageText& page_;
    std::optional<ResultLayout> layout_;
};

using Claim = bool (*)(PageFacts&);

template <ResultLayout layout> bool LayoutIs(PageFacts& facts)
{
    return facts.Layout() == layout;
}

bool HasDocument(PageFacts& facts)
{
    return facts.HasDocument();
}

bool HasCarTable(PageFacts& facts)
{
    return facts.HasCarTable();
}

struct Row
{
    PageKind kind;
    Claim claim; // nullptr: the markup's reading decides
    bool final;  // a claim decides the markup, read or not
    const Markup& markup;
};

// clang-format off
const Row kRows[] = {
    // kind                 claim                                  final  markup
    {PageKind::ResultList, LayoutIs<ResultLayout::LineMarkup>,   true,  kLine2020},
    {PageKind::ResultList, LayoutIs<ResultLayout::EmptyResult>,  true,  kNothingFound},
    {PageKind::ResultList, LayoutIs<ResultLayout::TodayCards>,   true,  kToday},
    // After the cards: a page holding cards and car blocks is read as cards.
    {PageKind::ResultList, HasCarTable,                          true,  kCars},
    {PageKind::SellerList, LayoutIs<ResultLayout::LineMarkup>,   true,  kLine2020},
    {PageKind::SellerList, HasDocument,                          false, kToday},
    {PageKind::SellerList, LayoutIs<ResultLayout::EmptyResult>,  true,  kNothingFound},
    {PageKind::ItemPage,   nullptr,                              false, kLine2020},
    {PageKind::ItemPage,   nullptr,                              false, kToday},
    {PageKind::FleaPage,   HasDocument,                          true,  kToday},
    {PageKind::FleaPage,   nullptr,                              false, kLine2020},
};
// clang-format on

bool Stopped(const std::atomic<bool>* stop)
{
    return stop != nullptr && stop->load(std::memory_order_relaxed);
}

// Asks the rows of kind in order; read(markup) reads the page with a row's markup.
template <typename Reading, typename Read>
Reading Choose(const PageText& page, PageKind kind, const std::atomic<bool>* stop, Reading none, Read read)
{
    PageFacts facts(page);
    for (const Row& row : kRows) {
        if (row.kind != kind || (row.claim != nullptr && !row.claim(facts)))
            continue;
        Reading reading = read(row.markup);
        // A stop ends the asking: what was read so far is the answer.
        if (reading.recognised || row.final || Stopped(stop))
            return reading;
    }
    return none;
}

} // namespace

ListReading ReadListPage(const PageText& page, const ListRequest& request)
{
    return Choose(page, request.kind, request.stop, ListReading{},
                  [&](const Markup& markup) { return markup.ReadList(page, request); });
}

ItemPageReading ReadItemPage(const PageText& page, PageKind kind, const ItemRecord& listing,
                             const std::atomic<bool>& stop)
{
    ItemPageReading none;
    none.record = listing;
    return Choose(page, kind, &stop, std::move(none),
                  [&](const Markup& markup) { return markup.ReadItemPage(page, kind, listing, stop); });
}

} // namespace engine
