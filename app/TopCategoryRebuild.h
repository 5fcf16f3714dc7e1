// The "ｶﾃ1" button: the top categories rebuilt from the site's top page.
#pragma once

#include "app/RebuildButton.h"

class TopCategoryRebuild final : public RebuildButton
{
  public:
    using RebuildButton::RebuildButton;

  protected:
    void Rebuild(category::CategoryStore& store, const category::BuilderSettings& settings,
                 const category::BuilderCallbacks& callbacks) override
    {
        category::BuildTopCategories(store, settings, callbacks);
    }
};
