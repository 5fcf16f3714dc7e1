// The category builder for today's listings: one listing page per top category and one per child,
// read through the side bar reader, stored one top category at a time.
#include "category/TodayCategoryBuilder.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "category/CategorySideBar.h"
#include "web/Hosts.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace category {

namespace {

struct NamedCode
{
    std::string name; // code page 932
    std::string code;
};

struct ChildRows
{
    NamedCode child;
    std::vector<NamedCode> grandchildren;
};

bool IsCode(const std::string& code)
{
    return !code.empty() && code.find_first_not_of("0123456789") == std::string::npos;
}

// The children worth storing: none that names the page's own category or an ancestor (a link back
// up would make the tree hold a category under itself), and each code once.
std::vector<NamedCode> Followable(const std::vector<SideBarChild>& children, std::set<std::string> seen)
{
    std::vector<NamedCode> kept;
    for (const SideBarChild& child : children) {
        if (seen.insert(child.code).second)
            kept.push_back({web::Utf8ToCp932(child.name), child.code});
    }
    return kept;
}

class TodayBuild
{
  public:
    TodayBuild(CategoryStore& store, const BuilderSettings& settings, const TodayBuildOptions& options,
               const TodayBuildCallbacks& callbacks)
        : store_(store), settings_(settings), options_(options), callbacks_(callbacks), fetch_(settings.fetch)
    {
        // The rebuild's downloads share their connections.
        if (fetch_.session == nullptr)
            fetch_.session = &session_;
    }

    TodayBuildResult Run()
    {
        std::vector<std::string> names;
        std::vector<std::string> codes;
        std::string error;
        if (!store_.TopCategoryNames(names, error) || !store_.TopCategoryCodes(codes, error) ||
            names.size() != codes.size())
            return Fail(TodayBuildStatus::Failed, error.empty() ? "カテゴリデータベースが読めません。" : error);

        // ID 0 stands for "no category" and has no page; the IDs of the others are their positions.
        int first = 1;
        int last = static_cast<int>(codes.size()) - 1;
        if (options_.topCategoryId) {
            if (*options_.topCategoryId < 1 || *options_.topCategoryId > last)
                return Fail(TodayBuildStatus::Failed,
                            "there is no top category with the ID " + std::to_string(*options_.topCategoryId));
            first = last = *options_.topCategoryId;
        }
        pagesPlanned_ = std::max(0, last - first + 1);
        for (int id = first; id <= last; ++id) {
            const size_t at = static_cast<size_t>(id);
            if (!RebuildTopCategory(id, names[at], codes[at]))
                return std::move(result_);
        }
        result_.status = TodayBuildStatus::Completed;
        return std::move(result_);
    }

  private:
    enum class PageRead
    {
        Read,
        Unreadable,
        Stopped, // the result holds the reason (stopped or unreachable)
    };

    TodayBuildResult Fail(TodayBuildStatus status, const std::string& error)
    {
        result_.status = status;
        result_.error = error;
        return std::move(result_);
    }

    bool Stop(TodayBuildStatus status, const std::string& error)
    {
        result_.status = status;
        result_.error = error;
        return false;
    }

    // Downloads the listing of code and reads its side bar.
    PageRead ReadPage(const std::string& code, const std::string& categoryUtf8, std::vector<SideBarChild>& children)
    {
        if (options_.stop && options_.stop->load()) {
            Stop(TodayBuildStatus::Stopped, "stopped");
            return PageRead::Stopped;
        }
        const std::string address = CategoryListAddress(code);
        std::optional<std::vector<SideBarChild>> sideBar;
        if (IsCode(code)) {
            // The page of the previous address must never pass for this one.
            web::RemoveFile(settings_.pagePath);
            const web::FetchedPage page = web::FetchPage(address, settings_.pagePath, fetch_,
                                                         web::AddressKind::Category, settings_.pauseMilliseconds);
            if (page.result.status == web::FetchStatus::Cancelled) {
                // The stop flag ended the download itself.
                Stop(TodayBuildStatus::Stopped, "stopped");
                return PageRead::Stopped;
            }
            if (!page.result.Stored()) {
                Stop(TodayBuildStatus::Unreachable, "ページを取得できませんでした: " + address);
                return PageRead::Stopped;
            }
            ++result_.pagesRead;
            sideBar = ReadCategorySideBar(page.lines.Text());
        }
        ++pagesDone_;
        if (callbacks_.progress)
            callbacks_.progress(pagesDone_, pagesPlanned_, categoryUtf8);
        if (!sideBar) {
            result_.unreadPages.push_back(address);
            if (callbacks_.pageUnread)
                callbacks_.pageUnread(address, categoryUtf8);
            return PageRead::Unreadable;
        }
        children = std::move(*sideBar);
        return PageRead::Read;
    }

    // The third-level rows the store holds under each second-level code of one top category.
    bool OldThirdLevel(int id, std::map<std::string, std::vector<NamedCode>>& rows)
    {
        std::vector<TreeRow> tree;
        std::string error;
        if (!store_.TreeRows(id, tree, error))
            return Stop(TodayBuildStatus::Failed, error);
        for (const TreeRow& row : tree) {
            if (!row.ct3Name.empty() || !row.ct3Code.empty())
                rows[row.ct2Code].push_back({row.ct3Name, row.ct3Code});
        }
        return true;
    }

    bool RebuildTopCategory(int id, const std::string& name, const std::string& code)
    {
        const std::string nameUtf8 = web::Cp932ToUtf8(name);
        std::vector<SideBarChild> sideBar;
        switch (ReadPage(code, nameUtf8, sideBar)) {
        case PageRead::Stopped:
            return false;
        case PageRead::Unreadable:
            return true;
        case PageRead::Read:
            break;
        }
        const std::vector<NamedCode> children = Followable(sideBar, {code});
        // Every top category of the site has children: a side bar that lists none was not understood,
        // and the category keeps what it had rather than losing its tree.
        if (children.empty()) {
            const std::string address = CategoryListAddress(code);
            result_.unreadPages.push_back(address);
            if (callbacks_.pageUnread)
                callbacks_.pageUnread(address, nameUtf8);
            return true;
        }
        pagesPlanned_ += static_cast<int>(children.size());

        std::map<std::string, std::vector<NamedCode>> oldThird;
        if (!OldThirdLevel(id, oldThird))
            return false;
        std::vector<ChildRows> rows;
        for (const NamedCode& child : children) {
            ChildRows childRows{child, {}};
            std::vector<SideBarChild> grandchildren;
            switch (ReadPage(child.code, nameUtf8 + " > " + web::Cp932ToUtf8(child.name), grandchildren)) {
            case PageRead::Stopped:
                return false;
            case PageRead::Unreadable:
                childRows.grandchildren = oldThird[child.code];
                break;
            case PageRead::Read:
                childRows.grandchildren = Followable(grandchildren, {code, child.code});
                break;
            }
            rows.push_back(std::move(childRows));
        }
        return Store(id, nameUtf8, rows);
    }

    // Replaces the top category's rows in one transaction; on a refused statement nothing changes.
    bool Store(int id, const std::string& nameUtf8, const std::vector<ChildRows>& rows)
    {
        std::string error;
        const std::string ct1 = std::to_string(id);
        bool ok = store_.Execute("BEGIN", error);
        if (!ok)
            return Stop(TodayBuildStatus::Failed, error);
        ok = store_.Execute("DELETE FROM T02_Category2 WHERE CT1_ID = " + ct1, error) &&
             store_.Execute("DELETE FROM T03_Category3 WHERE CT1_ID = " + ct1, error);
        int second = 0;
        int third = 0;
        for (size_t c = 0; ok && c < rows.size(); ++c) {
            const int ct2Id = static_cast<int>(c) + 1;
            ok = store_.InsertSecondCategory(id, ct2Id, rows[c].child.name, rows[c].child.code, error);
            ++second;
            const std::vector<NamedCode>& grandchildren = rows[c].grandchildren;
            for (size_t g = 0; ok && g < grandchildren.size(); ++g) {
                ok = store_.InsertThirdCategory(id, ct2Id, static_cast<int>(g) + 1, grandchildren[g].name,
                                                grandchildren[g].code, error);
                ++third;
            }
        }
        if (ok)
            ok = store_.Execute("COMMIT", error);
        if (!ok) {
            std::string ignored;
            store_.Execute("ROLLBACK", ignored);
            return Stop(TodayBuildStatus::Failed, error);
        }
        result_.secondRows += second;
        result_.thirdRows += third;
        if (callbacks_.topCategoryStored)
            callbacks_.topCategoryStored(nameUtf8, second, third);
        return true;
    }

    CategoryStore& store_;
    const BuilderSettings& settings_;
    const TodayBuildOptions& options_;
    const TodayBuildCallbacks& callbacks_;
    web::Session session_;
    web::FetchOptions fetch_;
    TodayBuildResult result_;
    int pagesDone_ = 0;
    int pagesPlanned_ = 0;
};

} // namespace

std::string CategoryListAddress(const std::string& code)
{
    return std::string("https://") + web::hosts::kAuctionSite + "/category/list/" + code + "/";
}

TodayBuildResult BuildTodayCategories(CategoryStore& store, const BuilderSettings& settings,
                                      const TodayBuildOptions& options, const TodayBuildCallbacks& callbacks)
{
    return TodayBuild(store, settings, options, callbacks).Run();
}

} // namespace category
