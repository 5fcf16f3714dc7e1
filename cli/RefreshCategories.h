// --list-categories ID --refresh: one top category's children read again from its listing page.
#pragma once

#include <string>

#include "category/CategoryStore.h"

// Downloads the listing of top category topCategory once (its page file in baseFolder's db/, the
// pause after it, through proxy when not empty), reads the children its side bar lists and stores
// them with today's date. Returns the exit status: 0 stored, 2 no such top category or the store
// refused, 3 the site could not be reached or answered with an error, 5 the page has no category
// side bar to read. Whatever fails, the store keeps the rows it had; the reason goes to stderr.
int RefreshTopCategory(category::CategoryStore& store, int topCategory, const std::string& baseFolder,
                       const std::string& proxy);
