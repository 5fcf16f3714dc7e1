// A category's children on demand: the download and side bar read (any thread), and the store's
// statements that keep them with the date they were read (the store's thread).
#include "category/CategoryChildren.h"

#include <sqlite3.h>

#include <ctime>
#include <memory>
#include <set>

#include "category/CategorySideBar.h"
#include "category/TodayCategoryBuilder.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace category {

namespace {

// With this deleter, each Statement finalizes its handle when it leaves scope, which covers every
// early return.
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// MarkRead creates the table on first use. The code is the primary key, so each code keeps one
// read date.
constexpr const char* kCreateReadTable =
    "CREATE TABLE IF NOT EXISTS T04_ChildrenRead (CT_Code TEXT PRIMARY KEY, ReadDate TEXT NOT NULL)";

bool IsCode(const std::string& code)
{
    // Accepts 1 to 20 digits only: "2084" passes, while "", "a12" and a 21-digit code fail.
    return !code.empty() && code.size() <= 20 && code.find_first_not_of("0123456789") == std::string::npos;
}

bool Prepare(sqlite3* db, const char* sql, Statement& statement, std::string& error)
{
    if (!db) {
        error = "カテゴリデータベースが開かれていません。";
        return false;
    }
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    // The handle is taken even when preparing fails, so any statement SQLite returned is still
    // finalized.
    statement.reset(raw);
    if (rc != SQLITE_OK || !statement) {
        // The message names both SQLite's error and the statement that failed.
        error = std::string("カテゴリデータベースの操作に失敗しました: ") + sqlite3_errmsg(db) + "\n" + sql;
        return false;
    }
    return true;
}

bool BindUtf8(sqlite3_stmt* statement, int index, const std::string& text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go after binding. The
    // explicit length means no terminator is read.
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

bool MarkRead(CategoryStore& store, const std::string& code, const std::string& readDate, std::string& error)
{
    if (!store.Execute(kCreateReadTable, error))
        return false;
    Statement statement;
    // INSERT OR REPLACE overwrites an earlier date for the same code, so a reread moves its date
    // forward.
    if (!Prepare(store.Handle(), "INSERT OR REPLACE INTO T04_ChildrenRead (CT_Code, ReadDate) VALUES (?1, ?2)",
                 statement, error))
        return false;
    if (!BindUtf8(statement.get(), 1, code) || !BindUtf8(statement.get(), 2, readDate) ||
        sqlite3_step(statement.get()) != SQLITE_DONE) {
        error = std::string("カテゴリデータベースの操作に失敗しました: ") + sqlite3_errmsg(store.Handle());
        return false;
    }
    return true;
}

// Runs the statements of change between BEGIN and COMMIT; a failure rolls back, so the store stays
// as it was.
template <typename Change> bool InTransaction(CategoryStore& store, std::string& error, Change change)
{
    if (!store.Execute("BEGIN", error))
        return false;
    if (change() && store.Execute("COMMIT", error))
        return true;
    // The rollback's own error is discarded, so error keeps the reason the change or the commit
    // failed.
    std::string ignored;
    store.Execute("ROLLBACK", ignored);
    return false;
}

// The CT2_ID of secondCode under topId; 0 when there is none.
bool SecondLevelId(CategoryStore& store, int topId, const std::string& secondCode, int& ct2Id, std::string& error)
{
    // Zeroed first, so a query that finds no row leaves 0.
    ct2Id = 0;
    Statement statement;
    if (!Prepare(store.Handle(),
                 "SELECT CT2_ID FROM T02_Category2 WHERE CT1_ID = ?1 AND CT2_Code = ?2 ORDER BY CT2_ID LIMIT 1",
                 statement, error))
        return false;
    sqlite3_bind_int(statement.get(), 1, topId);
    BindUtf8(statement.get(), 2, web::Cp932ToUtf8(secondCode));
    const int rc = sqlite3_step(statement.get());
    // SQLITE_DONE means no row matched, and the id stays 0; any other code is an error.
    if (rc == SQLITE_ROW)
        ct2Id = sqlite3_column_int(statement.get(), 0);
    else if (rc != SQLITE_DONE) {
        error = std::string("カテゴリデータベースの操作に失敗しました: ") + sqlite3_errmsg(store.Handle());
        return false;
    }
    return true;
}

} // namespace

ChildrenFetch FetchCategoryChildren(const std::string& code, const std::vector<std::string>& excluded,
                                    bool childrenRequired, const ChildrenFetchSettings& settings)
{
    ChildrenFetch fetch;
    // The address is set before any check, so every outcome reports the page it concerns.
    fetch.address = CategoryListAddress(code);
    // Only a code of digits makes an address of the site's listings: anything else has no page.
    if (!IsCode(code)) {
        fetch.status = ChildrenStatus::NoSideBar;
        return fetch;
    }
    if (settings.fetch.stopFlag && settings.fetch.stopFlag->load()) {
        fetch.status = ChildrenStatus::Stopped;
        return fetch;
    }
    web::FetchedPage page = web::FetchPage(fetch.address, settings.pagePath, settings.fetch,
                                           web::AddressKind::SearchPage, settings.pauseMilliseconds);
    // The lines are already in memory, so the file is removed at once and does not outlive this
    // call.
    web::RemoveFile(settings.pagePath);
    switch (page.result.status) {
    case web::FetchStatus::Stored:
        break;
    case web::FetchStatus::Cancelled:
        fetch.status = ChildrenStatus::Stopped;
        return fetch;
    case web::FetchStatus::HttpError:
        fetch.status = ChildrenStatus::SiteError;
        fetch.httpStatus = page.result.httpStatus;
        return fetch;
    default:
        // The stop flag may have cut the transfer short in another way (a pause, a closed connection).
        fetch.status = settings.fetch.stopFlag && settings.fetch.stopFlag->load() ? ChildrenStatus::Stopped
                                                                                  : ChildrenStatus::Unreachable;
        return fetch;
    }
    // Checked again, so a stop raised during the download or the pause ends as Stopped instead of
    // reading the page.
    if (settings.fetch.stopFlag && settings.fetch.stopFlag->load()) {
        fetch.status = ChildrenStatus::Stopped;
        return fetch;
    }
    const std::optional<std::vector<SideBarChild>> sideBar = ReadCategorySideBar(page.lines.Text());
    if (!sideBar) {
        fetch.status = ChildrenStatus::NoSideBar;
        return fetch;
    }
    // A link back to the category or up to an ancestor would put a category under itself.
    std::set<std::string> seen(excluded.begin(), excluded.end());
    seen.insert(code);
    for (const SideBarChild& child : *sideBar) {
        // Children past kMaxChildren are dropped; the first ones in side bar order stay.
        if (fetch.children.size() >= kMaxChildren)
            break;
        if (IsCode(child.code) && seen.insert(child.code).second)
            fetch.children.push_back({child.code, web::Utf8ToCp932(child.name)});
    }
    // Only with childrenRequired does an empty list count as NoSideBar; otherwise it is a
    // successful read with no children.
    fetch.status = childrenRequired && fetch.children.empty() ? ChildrenStatus::NoSideBar : ChildrenStatus::Read;
    return fetch;
}

bool ChildrenReadDates(CategoryStore& store, std::map<std::string, std::string>& dates, std::string& error)
{
    // Cleared first, so a missing table or a failed query leaves no stale dates.
    dates.clear();
    Statement exists;
    if (!Prepare(store.Handle(), "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'T04_ChildrenRead'",
                 exists, error))
        return false;
    // A store without the table has never read any children, which counts as success with an empty
    // map.
    if (sqlite3_step(exists.get()) != SQLITE_ROW)
        return true;
    Statement statement;
    if (!Prepare(store.Handle(), "SELECT CT_Code, ReadDate FROM T04_ChildrenRead", statement, error))
        return false;
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        const auto* code = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        const auto* date = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1));
        // A row with a null code is skipped, and a null date is kept as "".
        if (code)
            dates[code] = date ? date : "";
    }
    if (rc != SQLITE_DONE) {
        error = std::string("カテゴリデータベースの操作に失敗しました: ") + sqlite3_errmsg(store.Handle());
        return false;
    }
    return true;
}

bool StoreSecondLevel(CategoryStore& store, int topId, const std::string& topCode,
                      const std::vector<CategoryChild>& children, const std::string& readDate, std::string& error)
{
    std::vector<TreeRow> rows;
    // The old rows are read before the transaction, so the third-level rows can follow their
    // second-level code after the deletes.
    if (!store.TreeRows(topId, rows, error))
        return false;
    std::map<std::string, std::vector<CategoryChild>> oldThird;
    for (const TreeRow& row : rows) {
        // Rows that carry no third-level name or code hold only a second-level entry and are not
        // kept.
        if (!row.ct3Name.empty() || !row.ct3Code.empty())
            oldThird[row.ct2Code].push_back({row.ct3Code, row.ct3Name});
    }
    const std::string ct1 = std::to_string(topId);
    return InTransaction(store, error, [&] {
        if (!store.Execute("DELETE FROM T02_Category2 WHERE CT1_ID = " + ct1, error) ||
            !store.Execute("DELETE FROM T03_Category3 WHERE CT1_ID = " + ct1, error))
            return false;
        for (size_t c = 0; c < children.size(); ++c) {
            // New CT2_IDs follow the children's order. For example, children [B, A], where A had
            // three third-level rows, give B id 1 and A id 2, and A's rows are renumbered 1 to 3
            // under id 2.
            const int ct2Id = static_cast<int>(c) + 1;
            if (!store.InsertSecondCategory(topId, ct2Id, children[c].name, children[c].code, error))
                return false;
            // A child with no earlier rows gets an empty list from operator[], so no third-level
            // rows are inserted for it.
            const std::vector<CategoryChild>& kept = oldThird[children[c].code];
            for (size_t g = 0; g < kept.size(); ++g) {
                if (!store.InsertThirdCategory(topId, ct2Id, static_cast<int>(g) + 1, kept[g].name, kept[g].code,
                                               error))
                    return false;
            }
        }
        // The read date is written inside the same transaction, so it is stored only together with
        // the rows.
        return MarkRead(store, topCode, readDate, error);
    });
}

bool StoreThirdLevel(CategoryStore& store, int topId, const std::string& secondCode,
                     const std::vector<CategoryChild>& children, const std::string& readDate, std::string& error)
{
    int ct2Id = 0;
    // The lookup runs before the transaction, and an unknown second-level code fails without
    // touching the store.
    if (!SecondLevelId(store, topId, secondCode, ct2Id, error))
        return false;
    if (ct2Id == 0) {
        error = "カテゴリ " + secondCode + " がありません。";
        return false;
    }
    // Both ids are integers written as digits, so the clause needs no quoting.
    const std::string where = " WHERE CT1_ID = " + std::to_string(topId) + " AND CT2_ID = " + std::to_string(ct2Id);
    return InTransaction(store, error, [&] {
        if (!store.Execute("DELETE FROM T03_Category3" + where, error))
            return false;
        for (size_t g = 0; g < children.size(); ++g) {
            if (!store.InsertThirdCategory(topId, ct2Id, static_cast<int>(g) + 1, children[g].name, children[g].code,
                                           error))
                return false;
        }
        return MarkRead(store, secondCode, readDate, error);
    });
}

std::string LocalDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct rather than a shared one.
    localtime_r(&now, &local);
    char text[16];
    // The date takes 10 characters, well within the 16-byte buffer; strftime returns the count
    // written.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text, length);
}

} // namespace category
