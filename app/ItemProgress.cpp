// Progress by items of one run.
#include "app/ItemProgress.h"

#include <algorithm>

void ItemProgress::Start(int searches, int itemsWanted)
{
    searches_ = std::max(searches, 1);
    itemsWanted_ = std::max(itemsWanted, 1);
    started_ = 0;
    position_ = 0;
}

void ItemProgress::SearchStarted()
{
    if (started_ > 0)
        position_ = std::max(position_, std::min(started_, searches_) * itemsWanted_);
    started_ = std::min(started_ + 1, searches_);
}

void ItemProgress::ItemWritten()
{
    // Rows before the first search's start count towards the first search.
    const int end = std::max(started_, 1) * itemsWanted_;
    position_ = std::min(position_ + 1, end);
}
