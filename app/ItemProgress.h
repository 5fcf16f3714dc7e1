// The progress bar of a run counted in items: its range is the searches times the items a search
// wants, it advances per row written and jumps to the end of a search's share when the next search
// starts, so that a run of one search moves too. Plain C++.
#pragma once

class ItemProgress
{
  public:
    // A run of searches searches (at least one is counted) wanting up to itemsWanted items each.
    void Start(int searches, int itemsWanted);
    // The next search starts: the shares of the searches before it are full.
    void SearchStarted();
    // A row was written: one step, never past the end of the current search's share.
    void ItemWritten();

    int Maximum() const { return searches_ * itemsWanted_; }
    int Position() const { return position_; }

  private:
    int searches_ = 1;
    int itemsWanted_ = 1;
    int started_ = 0;
    int position_ = 0;
};
