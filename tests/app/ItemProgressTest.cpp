// The progress bar counted in items: range, steps per row, jumps per search, and its limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ItemProgress.h"

namespace {

// Events: 'S' a search starts, 'I' a row is written. The positions after each event.
std::vector<int> Positions(ItemProgress& progress, const std::string& events)
{
    // One position is recorded after each event, so the result has one entry per character of
    // events.
    std::vector<int> positions;
    for (char event : events) {
        // Every character other than 'S' counts as a written row.
        if (event == 'S')
            progress.SearchStarted();
        else
            progress.ItemWritten();
        positions.push_back(progress.Position());
    }
    return positions;
}

TEST(ItemProgress, AdvancesPerRowAndPerSearch)
{
    const struct
    {
        const char* name;
        int searches;
        int wanted;
        std::string events;
        // The expected maximum is searches times wanted, with a zero of either counted as one: 0
        // searches with 20 wanted give 20, and 2 searches with 0 wanted give 2.
        int maximum;
        std::vector<int> positions;
    } cases[] = {
        {"one search moves with its rows", 1, 20, "SIII", 20, {0, 1, 2, 3}},
        {"a search's share is full when the next starts", 3, 4, "SIS", 12, {0, 1, 4}},
        {"a search without rows still takes its share", 3, 4, "SSSII", 12, {0, 4, 8, 9, 10}},
        {"rows beyond a search's share wait for the next", 2, 2, "SIIIS", 4, {0, 1, 2, 2, 2}},
        {"rows before the first search count for it", 2, 3, "IIS", 6, {1, 2, 2}},
        {"more searches than announced never pass the end", 1, 2, "SISSI", 2, {0, 1, 2, 2, 2}},
        {"no search counts as one", 0, 20, "SI", 20, {0, 1}},
        {"no items wanted counts as one", 2, 0, "SIS", 2, {0, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ItemProgress progress;
        progress.Start(c.searches, c.wanted);
        EXPECT_EQ(progress.Maximum(), c.maximum);
        EXPECT_EQ(progress.Position(), 0);
        // For 2 searches of 2 and "SIIIS", the third row stays at 2, the end of the first share,
        // and the second search starts there, giving 0, 1, 2, 2, 2.
        EXPECT_EQ(Positions(progress, c.events), c.positions);
    }
}

TEST(ItemProgress, StartBeginsAgain)
{
    ItemProgress progress;
    progress.Start(1, 5);
    Positions(progress, "SIIII");
    // After a run to 4 of 5, Start with 2 searches of 5 puts the position back to 0 and sets the
    // maximum to 10.
    progress.Start(2, 5);
    EXPECT_EQ(progress.Position(), 0);
    EXPECT_EQ(progress.Maximum(), 10);
}

} // namespace
