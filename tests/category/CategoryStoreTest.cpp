// The category store: opening and checking a file, the three queries, and the text conversion at its edge.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "category/CategoryStore.h"
#include "tests/support/TempFolder.h"

using testsupport::TempFolder;

namespace category {
// Lets gtest print a TreeRow in failure messages, fields in the order the tree query returns them.
void PrintTo(const TreeRow& row, std::ostream* out)
{
    *out << "{" << row.ct2Name << ", " << row.ct3Name << ", " << row.ct2Code << ", " << row.ct3Code << "}";
}
} // namespace category

using category::CategoryStore;
using category::TreeRow;

namespace {

// Code page 932 bytes written out, so that the expectations do not lean on the converter under test.
// 髙 is the IBM extension form 0xFB 0xFC, the one Windows and iconv write for U+9AD9.
const std::string kCp932Kanji = "\xFB\xFC\x8B\xB4\x81\x60\x87\x40"; // 髙橋～①
// The same text as UTF-8, the form the file holds.
const std::string kUtf8Kanji = "髙橋～①";

void Exec(sqlite3* db, const std::string& sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // On failure the message shows SQLite's error and the statement that failed.
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << "\n" << sql;
}

// Reads the first column of each row as text, with NULL shown as <NULL>; a failed prepare leaves
// the statement null, so no rows are read.
std::vector<std::string> Column(sqlite3* db, const std::string& sql)
{
    std::vector<std::string> values;
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        values.push_back(text ? reinterpret_cast<const char*>(text) : "<NULL>");
    }
    sqlite3_finalize(statement);
    return values;
}

class CategoryStoreTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Every test starts from a new file in its own folder, with the tables created.
        ASSERT_TRUE(store.Create(path, error)) << error;
        ASSERT_TRUE(store.CreateTables(error)) << error;
    }

    // Rows as the file holds them (UTF-8), with the IDs scrambled against their order.
    void FillTree()
    {
        // Under top 1, A (CT2_ID 1) has A1 and A2, B (2) has none and C (3) has C1; under top 2, X
        // has X1, and Y1 sits at CT2_ID 2 with no second-level row of its own.
        Exec(store.Handle(), "INSERT INTO T01_Category1 VALUES (1, 'Top one', '23336'), (0, '（指定なし）', ''),"
                             " (2, 'Top two', '23632');"
                             "INSERT INTO T02_Category2 VALUES (1, 3, 'C', 'c3'), (1, 1, 'A', 'a'), (1, 2, 'B', 'b'),"
                             " (2, 1, 'X', 'x');"
                             "INSERT INTO T03_Category3 VALUES (1, 1, 2, 'A2', 'a2'), (1, 3, 1, 'C1', 'c31'),"
                             " (1, 1, 1, 'A1', 'a1'), (2, 1, 1, 'X1', 'x1'), (2, 2, 1, 'Y1', 'y1');");
    }

    TempFolder dir;
    std::string path = dir.File("lt_data.db");
    CategoryStore store;
    std::string error;
};

TEST_F(CategoryStoreTest, TreeRowsListChildrenInOrderAndChildlessParentsOnce)
{
    FillTree();
    std::vector<TreeRow> rows;
    ASSERT_TRUE(store.TreeRows(1, rows, error)) << error;
    // B has no children: one row with empty third-level values. Y1 (CT1_ID 2, CT2_ID 2) must not
    // join under B (CT1_ID 1, CT2_ID 2).
    std::vector<TreeRow> expected = {
        {"A", "A1", "a", "a1"},
        {"A", "A2", "a", "a2"},
        {"B", "", "b", ""},
        {"C", "C1", "c3", "c31"},
    };
    // A2 was inserted before A1 and C before A and B, so this order can only come from the query's
    // ORDER BY.
    EXPECT_EQ(rows, expected);

    ASSERT_TRUE(store.TreeRows(2, rows, error)) << error;
    // Y1 has no second-level row under top 2, and the query starts from the second level, so Y1
    // does not appear.
    EXPECT_EQ(rows, (std::vector<TreeRow>{{"X", "X1", "x", "x1"}}));

    ASSERT_TRUE(store.TreeRows(0, rows, error)) << error;
    // Top 0 has no second-level rows, so the result is empty.
    EXPECT_TRUE(rows.empty());
}

TEST_F(CategoryStoreTest, NullFieldsReadAsEmptyText)
{
    Exec(store.Handle(), "INSERT INTO T02_Category2 VALUES (4, 1, 'N', NULL)");
    std::vector<TreeRow> rows;
    ASSERT_TRUE(store.TreeRows(4, rows, error)) << error;
    // A NULL code reads as empty text, and with no third-level rows the third-level fields are
    // empty as well.
    EXPECT_EQ(rows, (std::vector<TreeRow>{{"N", "", "", ""}}));
}

TEST_F(CategoryStoreTest, TopCategoryCodeIsZeroWhenTheIdHasNoRow)
{
    FillTree();
    struct Case
    {
        int id;
        std::string code;
    };
    // Top 0 has a row with an empty code, so it gives empty text; ids 3 and -1 have no row and
    // give "0".
    for (const Case& c : {Case{0, ""}, Case{1, "23336"}, Case{2, "23632"}, Case{3, "0"}, Case{-1, "0"}}) {
        SCOPED_TRACE(c.id);
        // Preset so the check shows that TopCategoryCode overwrites the value in every case.
        std::string code = "stale";
        ASSERT_TRUE(store.TopCategoryCode(c.id, code, error)) << error;
        EXPECT_EQ(code, c.code);
    }
}

TEST_F(CategoryStoreTest, StatementsAreIssuedAsWritten)
{
    FillTree();
    std::vector<std::string> issued;
    // With SQLITE_TRACE_STMT the callback's last argument is the unexpanded SQL text, so the
    // expected list shows the ids written into the statements as literals.
    sqlite3_trace_v2(
        store.Handle(), SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void* text) {
            static_cast<std::vector<std::string>*>(context)->push_back(static_cast<const char*>(text));
            return 0;
        },
        &issued);
    std::vector<std::string> names;
    std::vector<TreeRow> rows;
    std::string code;
    ASSERT_TRUE(store.TopCategoryNames(names, error));
    // Top 17 has no rows, but the query is still issued and expected.
    ASSERT_TRUE(store.TreeRows(17, rows, error));
    ASSERT_TRUE(store.TopCategoryCode(2, code, error));
    std::vector<std::string> expected = {
        "SELECT CT1_Name FROM T01_Category1 ORDER BY ID",
        "SELECT T02_Category2.CT2_Name, T03_Category3.CT3_Name, T02_Category2.CT2_Code, T03_Category3.CT3_Code "
        "FROM T02_Category2 LEFT JOIN T03_Category3 ON (T02_Category2.CT2_ID = T03_Category3.CT2_ID) AND "
        "(T02_Category2.CT1_ID = T03_Category3.CT1_ID) WHERE T02_Category2.CT1_ID = 17 ORDER BY "
        "T02_Category2.CT1_ID, T02_Category2.CT2_ID, T03_Category3.CT3_ID",
        "SELECT CT1_Code FROM T01_Category1 WHERE ID = 2",
    };
    EXPECT_EQ(issued, expected);
}

TEST_F(CategoryStoreTest, NamesAreUtf8InTheFileAndCodePage932InTheProgram)
{
    // The store takes code page 932 bytes and writes UTF-8, as the checks on the file's own
    // columns below show.
    ASSERT_TRUE(store.InsertTopCategory(1, kCp932Kanji, "23336", error)) << error;
    ASSERT_TRUE(store.InsertTopCategory(0, "Bob's 'best'", "", error)) << error; // stored whole, quotes and all
    ASSERT_TRUE(store.InsertSecondCategory(1, 1, kCp932Kanji, "2084039759", error)) << error;
    ASSERT_TRUE(store.InsertThirdCategory(1, 1, 1, kCp932Kanji + "'", "777", error)) << error;

    EXPECT_EQ(Column(store.Handle(), "SELECT CT1_Name FROM T01_Category1 ORDER BY ID"),
              (std::vector<std::string>{"Bob's 'best'", kUtf8Kanji}));
    EXPECT_EQ(Column(store.Handle(), "SELECT CT3_Name FROM T03_Category3"),
              (std::vector<std::string>{kUtf8Kanji + "'"}));

    std::vector<std::string> names;
    ASSERT_TRUE(store.TopCategoryNames(names, error)) << error;
    // Names come back in code page 932, ordered by ID, so top 0 comes before top 1.
    EXPECT_EQ(names, (std::vector<std::string>{"Bob's 'best'", kCp932Kanji}));
    std::vector<TreeRow> rows;
    ASSERT_TRUE(store.TreeRows(1, rows, error)) << error;
    EXPECT_EQ(rows, (std::vector<TreeRow>{{kCp932Kanji, kCp932Kanji + "'", "2084039759", "777"}}));
    std::vector<std::string> codes;
    ASSERT_TRUE(store.TopCategoryCodes(codes, error)) << error;
    // Top 0 gives its empty code and comes first, again in ID order.
    EXPECT_EQ(codes, (std::vector<std::string>{"", "23336"}));
}

TEST_F(CategoryStoreTest, ARejectedInsertReportsTheDatabaseError)
{
    ASSERT_TRUE(store.InsertSecondCategory(1, 1, "A", "a", error)) << error;
    // Cleared so the text checked below can only come from the refused insert.
    error.clear();
    // Same CT1_ID and CT2_ID as the row above, and the message must name the UNIQUE constraint
    // that refused it.
    EXPECT_FALSE(store.InsertSecondCategory(1, 1, "A again", "a", error));
    EXPECT_NE(error.find("UNIQUE"), std::string::npos) << error;
}

TEST_F(CategoryStoreTest, ReopenedFileKeepsItsRows)
{
    FillTree();
    // A second store opens the same file while the first one is still open.
    CategoryStore reopened;
    ASSERT_TRUE(reopened.Open(path, error)) << error;
    std::vector<std::string> names;
    ASSERT_TRUE(reopened.TopCategoryNames(names, error)) << error;
    EXPECT_EQ(names.size(), 3u);
    // The UTF-8 name in the file comes back as code page 932 bytes.
    EXPECT_EQ(names[0], "\x81\x69\x8E\x77\x92\xE8\x82\xC8\x82\xB5\x81\x6A"); // （指定なし）
}

// Files that Open must refuse, each with a message that says what is wrong.
struct BadFile
{
    const char* name;
    // Prepares whatever should stand at the path before Open is tried.
    std::function<void(const std::string& path)> make;
    const char* expectedText; // part of the error
};

// Builds a database that holds only the tables in sql; the tables have no column types, since the
// checks only look at names.
void MakeDatabase(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

TEST(CategoryStoreOpen, RefusesFilesThatAreNotACategoryStore)
{
    // A missing file and a folder give the same message. An empty file opens as an empty database,
    // so it is refused for lacking its first table; the other cases name the missing table or
    // column.
    const BadFile cases[] = {
        {"missing file", [](const std::string&) {}, "見つかりません"},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }, "見つかりません"},
        {"not a database",
         [](const std::string& path) { std::ofstream(path) << "This is a text file, not a database at all.\n"; },
         "読めません"},
        {"empty file", [](const std::string& path) { std::ofstream{path}; }, "T01_Category1"},
        {"second table missing",
         [](const std::string& path) {
             MakeDatabase(path, "CREATE TABLE T01_Category1 (ID, CT1_Name, CT1_Code);"
                                "CREATE TABLE T03_Category3 (CT1_ID, CT2_ID, CT3_ID, CT3_Name, CT3_Code);");
         },
         "T02_Category2"},
        {"column missing",
         [](const std::string& path) {
             MakeDatabase(path, "CREATE TABLE T01_Category1 (ID, CT1_Name, CT1_Code);"
                                "CREATE TABLE T02_Category2 (CT1_ID, CT2_ID, CT2_Name, CT2_Code);"
                                "CREATE TABLE T03_Category3 (CT1_ID, CT2_ID, CT3_ID, CT3_Name);");
         },
         "CT3_Code"},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder per case, so no case sees another's file.
        TempFolder dir;
        const std::string path = dir.File("lt_data.db");
        c.make(path);
        CategoryStore store;
        std::string error;
        EXPECT_FALSE(store.Open(path, error));
        // A refused file must not leave the store open.
        EXPECT_FALSE(store.IsOpen());
        EXPECT_NE(error.find(c.expectedText), std::string::npos) << error;
        // Every message also names the file's path.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        if (std::string(c.name) == "missing file") {
            EXPECT_FALSE(std::filesystem::exists(path)) << "Open must not create a file";
        }
    }
}

TEST(CategoryStoreOpen, QueriesOnAStoreThatIsNotOpenFailWithAMessage)
{
    CategoryStore store;
    std::string error;
    std::vector<std::string> names;
    std::vector<TreeRow> rows;
    std::string code;
    // The store was never opened, and every call must fail instead of reading anything.
    EXPECT_FALSE(store.TopCategoryNames(names, error));
    EXPECT_FALSE(store.TreeRows(1, rows, error));
    EXPECT_FALSE(store.TopCategoryCode(1, code, error));
    EXPECT_FALSE(store.InsertTopCategory(1, "a", "1", error));
    // Only the last call's error is checked, and it must carry some text.
    EXPECT_FALSE(error.empty());
}

} // namespace
