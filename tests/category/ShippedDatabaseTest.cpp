// The category database that the build ships beside the executables: exactly the cited rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "category/CategoryStore.h"

namespace {

// One row of T01_Category1 as read back; the defaulted equality compares all three fields, so
// EXPECT_EQ on whole vectors flags a change in any of them.
struct TopRow
{
    int id;
    std::string name;
    std::string code;
    bool operator==(const TopRow&) const = default;
};

// One row of T02_Category2: ct1Id is the owning top category's ID and ct2Id the row's number under
// that top category.
struct SecondRow
{
    int ct1Id;
    int ct2Id;
    std::string name;
    std::string code;
    bool operator==(const SecondRow&) const = default;
};

// gtest finds these overloads by argument-dependent lookup and uses them in failure messages, so a
// mismatching vector prints readable rows rather than bytes.
void PrintTo(const TopRow& row, std::ostream* out)
{
    *out << row.id << " " << row.name << " " << row.code;
}

void PrintTo(const SecondRow& row, std::ostream* out)
{
    *out << row.ct1Id << "/" << row.ct2Id << " " << row.name << " " << row.code;
}

// Expected rows in ID order, to match the query's ORDER BY ID; ID 0 is the row with an empty code,
// and the list's size also feeds the INSERT count in EveryRowNamesItsSource.
const std::vector<TopRow> kTopRows = {
    {0, "（指定なし）", ""},
    {1, "コンピュータ", "23336"},
    {2, "家電、AV、カメラ", "23632"},
    {3, "音楽", "22152"},
    {4, "本、雑誌", "21600"},
    {5, "映画、ビデオ", "21964"},
    {6, "おもちゃ、ゲーム", "25464"},
    {7, "ホビー、カルチャー", "24242"},
    {8, "アンティーク、コレクション", "20000"},
    {9, "スポーツ、レジャー", "24698"},
    {10, "自動車、オートバイ", "26318"},
    {11, "ファッション", "23000"},
    {12, "アクセサリー、時計", "23140"},
    {13, "ビューティー、ヘルスケア", "42177"},
    {14, "食品、飲料", "23976"},
    {15, "住まい、インテリア", "24198"},
    {16, "ペット、生き物", "2084055844"},
    {17, "事務、店舗用品", "22896"},
    {18, "花、園芸", "26086"},
    {19, "チケット、金券、宿泊予約", "2084043920"},
    {20, "ベビー用品", "24202"},
    {21, "タレントグッズ", "2084032594"},
    {22, "コミック、アニメグッズ", "20060"},
    {23, "不動産", "2084060731"},
    {24, "チャリティー", "2084217893"},
    {25, "その他", "26084"},
};

// Sorted by top ID, then second ID, as the query orders them; only top IDs 1, 2, 6 and 12 have
// children, and the 13 rows under ID 1 are what OpensAsACategoryStore expects from TreeRows(1).
const std::vector<SecondRow> kSecondRows = {
    {1, 1, "パソコン", "2084039759"},
    {1, 2, "タブレット", "2084292086"},
    {1, 3, "電子ブックリーダー", "2084288672"},
    {1, 4, "周辺機器", "2084039561"},
    {1, 5, "ソフトウエア", "23568"},
    {1, 6, "サプライ", "2084039461"},
    {1, 7, "パーツ", "2084039480"},
    {1, 8, "サーバー", "2084049588"},
    {1, 9, "ワークステーション", "23560"},
    {1, 10, "PDA", "23557"},
    {1, 11, "ポケットコンピュータ", "2084039460"},
    {1, 12, "ドメイン名", "27751"},
    {1, 13, "その他", "23564"},
    {2, 1, "携帯電話、スマートフォン", "23960"},
    {6, 1, "ゲーム", "27727"},
    {6, 2, "フィギュア", "25888"},
    {6, 3, "ぬいぐるみ", "40494"},
    {6, 4, "その他", "26082"},
    {12, 1, "ブランド腕時計", "23260"},
    {12, 2, "メンズ腕時計", "23264"},
    {12, 3, "時計用ベルト、バンド", "2084024555"},
};

class ShippedDatabase : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Read-only, so no test can alter the shipped file; the path comes from the build and is
        // streamed into the failure message to show which file could not be opened.
        ASSERT_EQ(sqlite3_open_v2(LOTSCOPE_SHIPPED_DB, &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
            << LOTSCOPE_SHIPPED_DB;
    }
    // sqlite3_close accepts a null handle, so TearDown needs no check when SetUp failed before
    // assigning db.
    void TearDown() override { sqlite3_close(db); }

    // Every row of a query, each column as text (NULL as "<NULL>").
    std::vector<std::vector<std::string>> Rows(const char* sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        // A failed prepare leaves statement null: the loop below then never steps, finalize on
        // null does nothing, and the caller gets no rows, so its comparison fails alongside this
        // message.
        EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        // Stepping ends on SQLITE_DONE or on any error, so an error mid-query gives a shorter
        // list, not an exception.
        while (statement && sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const unsigned char* text = sqlite3_column_text(statement, i);
                // sqlite3_column_text turns integers into decimal text, which is why callers parse
                // IDs with std::stoi; NULL becomes "<NULL>" so it cannot pass for the empty code
                // of ID 0.
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<NULL>");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        return rows;
    }

    sqlite3* db = nullptr;
};

TEST_F(ShippedDatabase, HoldsTheSourcedTopLevelRows)
{
    std::vector<TopRow> rows;
    // std::stoi throws on a non-numeric ID, which ends the test with an exception instead of a row
    // mismatch.
    for (const auto& row : Rows("SELECT ID, CT1_Name, CT1_Code FROM T01_Category1 ORDER BY ID"))
        rows.push_back({std::stoi(row[0]), row[1], row[2]});
    EXPECT_EQ(rows, kTopRows);
}

TEST_F(ShippedDatabase, HoldsTheSourcedSecondLevelRowsAndNoThirdLevel)
{
    std::vector<SecondRow> rows;
    for (const auto& row : Rows("SELECT CT1_ID, CT2_ID, CT2_Name, CT2_Code FROM T02_Category2 ORDER BY CT1_ID, CT2_ID"))
        rows.push_back({std::stoi(row[0]), std::stoi(row[1]), row[2], row[3]});
    EXPECT_EQ(rows, kSecondRows);
    // COUNT(*) always returns one row of one column, so the expected shape is {{"0"}}: the table
    // exists and holds nothing.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM T03_Category3"), (std::vector<std::vector<std::string>>{{"0"}}));
}

// A row without its source cannot be checked again, so the SQL file never takes one.
TEST(ShippedDatabaseSource, EveryRowNamesItsSource)
{
    std::ifstream sql(LOTSCOPE_CATEGORY_SQL);
    // The SQL path also comes from the build; without the file there is nothing to count, so the
    // test stops here.
    ASSERT_TRUE(sql) << LOTSCOPE_CATEGORY_SQL;
    int inserts = 0;
    for (std::string line; std::getline(sql, line);) {
        // rfind at position 0 is a prefix test: only lines starting with INSERT INTO count, each
        // expected to add one row.
        if (line.rfind("INSERT INTO", 0) != 0)
            continue;
        ++inserts;
        // The marker must follow the statement's closing parenthesis on the same line; it is 14
        // characters long, so size > source + 20 requires at least 7 characters of source text
        // after it.
        const size_t source = line.find("); -- source: ");
        EXPECT_TRUE(source != std::string::npos && line.size() > source + 20) << line;
    }
    // One INSERT line per expected row: 26 top rows plus 21 second rows gives 47.
    EXPECT_EQ(inserts, static_cast<int>(kTopRows.size() + kSecondRows.size()));
}

TEST_F(ShippedDatabase, OpensAsACategoryStore)
{
    category::CategoryStore store;
    std::string error;
    // Opening through CategoryStore checks that the shipped file also satisfies the store's own
    // Open, not just raw SQL.
    ASSERT_TRUE(store.Open(LOTSCOPE_SHIPPED_DB, error)) << error;
    std::vector<category::TreeRow> tree;
    // The test expects TreeRows(1) to give the 13 second-level rows of ID 1 in ct2 order, first
    // and last codes matching kSecondRows.
    ASSERT_TRUE(store.TreeRows(1, tree, error)) << error;
    ASSERT_EQ(tree.size(), 13u);
    EXPECT_EQ(tree.front().ct2Code, "2084039759");
    EXPECT_EQ(tree.back().ct2Code, "23564");
    std::string code;
    ASSERT_TRUE(store.TopCategoryCode(6, code, error)) << error;
    // The expected value is kTopRows' code for ID 6.
    EXPECT_EQ(code, "25464");
}

} // namespace
