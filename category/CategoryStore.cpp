// The category database on SQLite: opening and checking the file, the window's and the worker's
// queries, and the builder's statements. The file holds UTF-8; the program sees code page 932.
#include "category/CategoryStore.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include "web/Text.h"

namespace category {

namespace {

// Gives each prepared statement an owner, so every early return in Prepare, Query, Insert and Open
// finalizes it; a null statement is passed to sqlite3_finalize harmlessly.
struct StatementFinalizer
{
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Open checks these in order against sqlite_master and names the first one missing in its error.
constexpr const char* kTableNames[] = {"T01_Category1", "T02_Category2", "T03_Category3"};

// One statement per table that names every column, so that a table with a missing column is found too.
constexpr const char* kColumnChecks[] = {
    "SELECT ID, CT1_Name, CT1_Code FROM T01_Category1 LIMIT 0",
    "SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 LIMIT 0",
    "SELECT CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code FROM T03_Category3 LIMIT 0",
};

// Several statements in one string, so it must run through Execute (sqlite3_exec runs them in
// turn); IF NOT EXISTS makes a second run do nothing, and a table already there keeps its own
// columns even when they differ from these.
constexpr const char* kCreateTables = "CREATE TABLE IF NOT EXISTS T01_Category1 ("
                                      "ID INTEGER PRIMARY KEY, CT1_Name TEXT, CT1_Code TEXT);"
                                      "CREATE TABLE IF NOT EXISTS T02_Category2 ("
                                      "CT1_ID INTEGER NOT NULL, CT2_ID INTEGER NOT NULL, CT2_Name TEXT, CT2_Code TEXT, "
                                      "PRIMARY KEY (CT1_ID, CT2_ID));"
                                      "CREATE TABLE IF NOT EXISTS T03_Category3 ("
                                      "CT1_ID INTEGER NOT NULL, CT2_ID INTEGER NOT NULL, CT3_ID INTEGER NOT NULL, "
                                      "CT3_Name TEXT, CT3_Code TEXT, PRIMARY KEY (CT1_ID, CT2_ID, CT3_ID));";

// The text stops at "= " so that TreeRows can append the top-level ID and then kTreeOrder; the
// LEFT JOIN keeps a second-level row that has no third-level rows, with NULL CT3 columns that
// ColumnText reads as empty.
constexpr const char* kTreeQuery =
    "SELECT T02_Category2.CT2_Name, T03_Category3.CT3_Name, T02_Category2.CT2_Code, T03_Category3.CT3_Code "
    "FROM T02_Category2 LEFT JOIN T03_Category3 ON (T02_Category2.CT2_ID = T03_Category3.CT2_ID) AND "
    "(T02_Category2.CT1_ID = T03_Category3.CT1_ID) WHERE T02_Category2.CT1_ID = ";
// Ordering by CT2_ID keeps each second-level category's rows together, which BuildCategoryTree
// needs because it starts a new node whenever the second-level name changes.
constexpr const char* kTreeOrder = " ORDER BY T02_Category2.CT1_ID, T02_Category2.CT2_ID, T03_Category3.CT3_ID";

// Returned by every query and statement while db_ is null: before any Open or Create, or after a
// failed one, since both reset db_ first.
const char* const kNotOpen = "カテゴリデータベースが開かれていません。";

// Must be called straight after the failing call: sqlite3_errmsg reports the connection's latest
// error, which a later call would replace.
std::string Failure(sqlite3* db, const std::string& sql)
{
    return std::string("カテゴリデータベースの操作に失敗しました: ") + sqlite3_errmsg(db) + "\n" + sql;
}

// The statement is reset even on failure, so an earlier statement it held is finalized; SQLite
// returns SQLITE_OK with a null statement for SQL that is empty or only comments, and that counts
// as a failure here.
bool Prepare(sqlite3* db, const std::string& sql, Statement& statement, std::string& error)
{
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    statement.reset(raw);
    if (rc != SQLITE_OK || !statement) {
        error = Failure(db, sql);
        return false;
    }
    return true;
}

// The result column of that name; -1 when the statement has none.
int ColumnIndex(sqlite3_stmt* statement, std::string_view name)
{
    // Linear search in result order; the first column with the name wins.
    for (int i = 0, n = sqlite3_column_count(statement); i < n; ++i) {
        const char* columnName = sqlite3_column_name(statement, i);
        if (columnName && name == columnName)
            return i;
    }
    return -1;
}

// A field as text; NULL reads as the empty text.
std::string ColumnText(sqlite3_stmt* statement, int index)
{
    // The byte count is read after the text so that it measures the same converted value, and a
    // value holding a NUL byte keeps its full length.
    const unsigned char* text = sqlite3_column_text(statement, index);
    if (!text)
        return {};
    return std::string(reinterpret_cast<const char*>(text),
                       static_cast<size_t>(sqlite3_column_bytes(statement, index)));
}

// Runs a SELECT and hands every row to onRow with the indexes of the named columns.
template <typename OnRow>
bool Query(sqlite3* db, const std::string& sql, std::initializer_list<std::string_view> columns, OnRow onRow,
           std::string& error)
{
    // Every named column is looked up before the first step, so a missing column fails before
    // onRow sees any row; at[i] matches the i-th name in columns. On a step error, rows already
    // handed to onRow stay with the caller.
    Statement statement;
    if (!Prepare(db, sql, statement, error))
        return false;
    std::vector<int> indexes;
    for (std::string_view column : columns) {
        int index = ColumnIndex(statement.get(), column);
        if (index < 0) {
            error = "カテゴリデータベースの結果に列 " + std::string(column) + " がありません。\n" + sql;
            return false;
        }
        indexes.push_back(index);
    }
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW)
        onRow(statement.get(), indexes);
    if (rc != SQLITE_DONE) {
        error = Failure(db, sql);
        return false;
    }
    return true;
}

// SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is destroyed when this
// returns.
bool BindText(sqlite3_stmt* statement, int index, const std::string& cp932)
{
    std::string utf8 = web::Cp932ToUtf8(cp932);
    return sqlite3_bind_text(statement, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Runs an INSERT whose leading parameters are the integers and whose last two are name and code.
bool Insert(sqlite3* db, const std::string& sql, std::initializer_list<int> numbers, const std::string& name,
            const std::string& code, std::string& error)
{
    // Checked here because the Insert methods pass db_ without testing it. Parameters are numbered
    // from 1: InsertSecondCategory binds ct1Id to ?1, ct2Id to ?2, name to ?3 and code to ?4; the
    // first failed bind skips the rest and the step, and a duplicate primary key fails the step.
    if (!db) {
        error = kNotOpen;
        return false;
    }
    Statement statement;
    if (!Prepare(db, sql, statement, error))
        return false;
    int index = 1;
    bool bound = true;
    for (int number : numbers)
        bound = bound && sqlite3_bind_int(statement.get(), index++, number) == SQLITE_OK;
    bound = bound && BindText(statement.get(), index++, name);
    bound = bound && BindText(statement.get(), index, code);
    if (!bound || sqlite3_step(statement.get()) != SQLITE_DONE) {
        error = Failure(db, sql);
        return false;
    }
    return true;
}

// Lets Open report a missing path or a directory with its own message before SQLite tries the
// file.
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// With sqlite3_close_v2 a connection that still has unfinalized statements is closed once they are
// finalized, instead of the call failing.
void CategoryStore::Closer::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

CategoryStore::CategoryStore() = default;
CategoryStore::~CategoryStore() = default;
CategoryStore::CategoryStore(CategoryStore&&) noexcept = default;
CategoryStore& CategoryStore::operator=(CategoryStore&&) noexcept = default;

// db_ is reset first, so a failed Open leaves the store closed even if it was open before; the
// local db closes the file on each early return and moves into db_ only after every check passes.
bool CategoryStore::Open(const std::string& path, std::string& error)
{
    db_.reset();
    if (!IsRegularFile(path)) {
        error = "カテゴリデータベースが見つかりません: " + path;
        return false;
    }
    sqlite3* raw = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is not created.
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) {
        error = "カテゴリデータベースを開けません: " + path + " (" + (db ? sqlite3_errmsg(db.get()) : "out of memory") +
                ")";
        return false;
    }
    // SQLite reads the file only now: a file that is not a database fails here.
    for (const char* table : kTableNames) {
        Statement statement;
        std::string sql = "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1";
        std::string ignored;
        // Prepare's own message is dropped for one naming the path.
        if (!Prepare(db.get(), sql, statement, ignored)) {
            error = "カテゴリデータベースを読めません: " + path + " (" + sqlite3_errmsg(db.get()) + ")";
            return false;
        }
        // SQLITE_STATIC is enough: the table names are string literals.
        sqlite3_bind_text(statement.get(), 1, table, -1, SQLITE_STATIC);
        rc = sqlite3_step(statement.get());
        // No row means sqlite_master lists no table of that name.
        if (rc == SQLITE_DONE) {
            error = "カテゴリデータベースにテーブル " + std::string(table) + " がありません: " + path;
            return false;
        }
        if (rc != SQLITE_ROW) {
            error = "カテゴリデータベースを読めません: " + path + " (" + sqlite3_errmsg(db.get()) + ")";
            return false;
        }
    }
    // LIMIT 0 and no step: preparing alone fails when a table lacks a named column.
    for (const char* check : kColumnChecks) {
        Statement statement;
        std::string ignored;
        if (!Prepare(db.get(), check, statement, ignored)) {
            error = "カテゴリデータベースのテーブルが正しくありません: " + path + " (" + sqlite3_errmsg(db.get()) + ")";
            return false;
        }
    }
    db_ = std::move(db);
    return true;
}

// An existing file is opened as it is; nothing checks that it is a database, so a non-database
// file fails only at its first statement.
bool CategoryStore::Create(const std::string& path, std::string& error)
{
    db_.reset();
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, Closer> db(raw);
    if (rc != SQLITE_OK) {
        error = "カテゴリデータベースを作成できません: " + path + " (" +
                (db ? sqlite3_errmsg(db.get()) : "out of memory") + ")";
        return false;
    }
    db_ = std::move(db);
    return true;
}

bool CategoryStore::CreateTables(std::string& error)
{
    return Execute(kCreateTables, error);
}

bool CategoryStore::IsOpen() const
{
    return db_ != nullptr;
}

// Names come in ID order; on failure names holds the rows read so far.
bool CategoryStore::TopCategoryNames(std::vector<std::string>& names, std::string& error)
{
    names.clear();
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    return Query(
        db_.get(), "SELECT CT1_Name FROM T01_Category1 ORDER BY ID", {"CT1_Name"},
        [&](sqlite3_stmt* row, const std::vector<int>& at) {
            names.push_back(web::Utf8ToCp932(ColumnText(row, at[0])));
        },
        error);
}

bool CategoryStore::TreeRows(int topCategoryId, std::vector<TreeRow>& rows, std::string& error)
{
    rows.clear();
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    // The ID is appended as decimal text: 3 gives "... WHERE T02_Category2.CT1_ID = 3 ORDER BY
    // ...".
    std::string sql = kTreeQuery + std::to_string(topCategoryId) + kTreeOrder;
    return Query(
        db_.get(), sql, {"CT2_Name", "CT3_Name", "CT2_Code", "CT3_Code"},
        [&](sqlite3_stmt* row, const std::vector<int>& at) {
            rows.push_back({web::Utf8ToCp932(ColumnText(row, at[0])), web::Utf8ToCp932(ColumnText(row, at[1])),
                            web::Utf8ToCp932(ColumnText(row, at[2])), web::Utf8ToCp932(ColumnText(row, at[3]))});
        },
        error);
}

bool CategoryStore::TopCategoryCode(int topCategoryId, std::string& code, std::string& error)
{
    // Stays "0" when no row matches or the query fails before a row; only the first row is taken.
    code = "0";
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    bool first = true;
    return Query(
        db_.get(), "SELECT CT1_Code FROM T01_Category1 WHERE ID = " + std::to_string(topCategoryId), {"CT1_Code"},
        [&](sqlite3_stmt* row, const std::vector<int>& at) {
            if (first)
                code = web::Utf8ToCp932(ColumnText(row, at[0]));
            first = false;
        },
        error);
}

// emplace never replaces a key, and the tables are read top level first, so a code found in T01
// and again in T03 keeps the T01 name. Codes stay UTF-8 and trimmed; names are converted then
// trimmed; a code of "0" is left out.
bool CategoryStore::CategoryNames(std::map<std::string, std::string>& names, std::string& error)
{
    names.clear();
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    // A code stored on two levels keeps the name of the higher one.
    static const char* const kQueries[][3] = {
        {"SELECT CT1_Code, CT1_Name FROM T01_Category1 ORDER BY ID", "CT1_Code", "CT1_Name"},
        {"SELECT CT2_Code, CT2_Name FROM T02_Category2 ORDER BY CT1_ID, CT2_ID", "CT2_Code", "CT2_Name"},
        {"SELECT CT3_Code, CT3_Name FROM T03_Category3 ORDER BY CT1_ID, CT2_ID, CT3_ID", "CT3_Code", "CT3_Name"},
    };
    for (const auto& query : kQueries) {
        const bool ok = Query(
            db_.get(), query[0], {query[1], query[2]},
            [&](sqlite3_stmt* row, const std::vector<int>& at) {
                const std::string code = web::Trim(ColumnText(row, at[0]));
                const std::string name = web::Trim(web::Utf8ToCp932(ColumnText(row, at[1])));
                if (!code.empty() && code != "0" && !name.empty())
                    names.emplace(code, name);
            },
            error);
        if (!ok)
            return false;
    }
    return true;
}

bool CategoryStore::Execute(const std::string& sql, std::string& error)
{
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    char* message = nullptr;
    // Statements before the failing one stay applied; SQLite allocates message, which must be
    // freed with sqlite3_free, and it may be null, hence the errmsg fallback.
    if (sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        error = std::string("カテゴリデータベースの操作に失敗しました: ") +
                (message ? message : sqlite3_errmsg(db_.get())) + "\n" + sql;
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool CategoryStore::TopCategoryCodes(std::vector<std::string>& codes, std::string& error)
{
    codes.clear();
    if (!db_) {
        error = kNotOpen;
        return false;
    }
    return Query(
        db_.get(), "SELECT CT1_Code FROM T01_Category1 ORDER BY ID", {"CT1_Code"},
        [&](sqlite3_stmt* row, const std::vector<int>& at) {
            // Codes come in ID order, the same order as TopCategoryNames.
            codes.push_back(web::Utf8ToCp932(ColumnText(row, at[0])));
        },
        error);
}

bool CategoryStore::InsertTopCategory(int id, const std::string& name, const std::string& code, std::string& error)
{
    return Insert(db_.get(), "INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (?1,?2, ?3)", {id}, name, code,
                  error);
}

bool CategoryStore::InsertSecondCategory(int ct1Id, int ct2Id, const std::string& name, const std::string& code,
                                         std::string& error)
{
    return Insert(db_.get(), "INSERT INTO T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code) VALUES (?1, ?2, ?3, ?4)",
                  {ct1Id, ct2Id}, name, code, error);
}

bool CategoryStore::InsertThirdCategory(int ct1Id, int ct2Id, int ct3Id, const std::string& name,
                                        const std::string& code, std::string& error)
{
    return Insert(db_.get(),
                  "INSERT INTO T03_Category3 (CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code) VALUES (?1, ?2, ?3, ?4, ?5)",
                  {ct1Id, ct2Id, ct3Id}, name, code, error);
}

// The store still owns the handle; it becomes invalid after Open, Create, a move or destruction.
sqlite3* CategoryStore::Handle() const
{
    return db_.get();
}

} // namespace category
