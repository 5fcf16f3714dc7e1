// The "ｶﾃ2" button: the sub-categories of every top category rebuilt from their category lists.
#pragma once

#include "app/RebuildButton.h"

class SubCategoryRebuild final : public RebuildButton
{
  public:
    using RebuildButton::RebuildButton;

  protected:
    void Rebuild(category::CategoryStore& store, const category::BuilderSettings& settings,
                 const category::BuilderCallbacks& callbacks) override
    {
        category::BuildSubCategories(store, settings, callbacks);
    }
};
