// The ticked tree positions resolved into a run's searches and the top category's code.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "category/ChosenSearches.h"
#include "tests/support/TempFolder.h"
#include "web/Text.h"

namespace {

using category::ChosenSearches;
using category::TreeNode;

// The tree of one top category as the store's rows give it (names in code page 932, the codes
// with blanks around them as a careless store may hold them).
std::vector<TreeNode> Tree()
{
    return {
        {0, -1, web::Sjis(" 家電 "), " 2084 "}, // 0
        {1, 0, web::Sjis("テレビ "), "2085"},   // 1
        {1, 0, web::Sjis(" 冷蔵庫"), "2086"},   // 2
        {0, -1, web::Sjis("カメラ"), "2100"},   // 3
        {1, 3, web::Sjis("レンズ"), "2101"},    // 4
        {0, -1, web::Sjis("時計"), "2200"},     // 5
        {0, -1, web::Sjis("楽器"), "2300"},     // 6
    };
}

// The searches as "code label" (UTF-8), "-" for a step that searches nothing.
std::vector<std::string> Describe(const ChosenSearches& chosen)
{
    std::vector<std::string> described;
    for (const auto& search : chosen.searches)
        described.push_back(search ? search->code + " " + web::Cp932ToUtf8(search->label) : "-");
    return described;
}

class ChosenSearchesTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Create(dir.File("lt_data.db"), error)) << error;
        ASSERT_TRUE(store.CreateTables(error)) << error;
        ASSERT_EQ(
            sqlite3_exec(store.Handle(),
                         "INSERT INTO T01_Category1 VALUES (0, '（指定なし）', ''), (1, '家電、AV、カメラ', '23000');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
    }

    testsupport::TempFolder dir;
    category::CategoryStore store;
    std::string error;
};

TEST_F(ChosenSearchesTest, TicksBecomeTheSearchesInOrder)
{
    struct Case
    {
        const char* ticks;
        std::vector<std::string> searches;
    };
    const Case cases[] = {
        {"", {}},
        {",", {}},
        {"0,", {"2084 家電"}},
        {"1,4,", {"2085 家電 > テレビ", "2101 カメラ > レンズ"}},
        {"5,0,", {"2200 時計", "2084 家電"}},
        // Seven ticks: the first five, the rest dropped silently.
        {"0,1,2,3,4,5,6,",
         {"2084 家電", "2085 家電 > テレビ", "2086 家電 > 冷蔵庫", "2100 カメラ", "2101 カメラ > レンズ"}},
        // A position with no node, or a piece that is no position, keeps its place among the five.
        {"9,0,", {"-", "2084 家電"}},
        {"x,-1,+2, 3,0,5,6,", {"-", "-", "-", "-", "2084 家電"}},
        // A position given again is searched once, where it first stands, and takes no place.
        {"3,3,0,3,5,6,1,2,", {"2100 カメラ", "2084 家電", "2200 時計", "2300 楽器", "2085 家電 > テレビ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        ChosenSearches chosen;
        ASSERT_TRUE(category::ResolveChosenSearches(c.ticks, Tree(), store, 0, chosen, error)) << error;
        EXPECT_EQ(Describe(chosen), c.searches);
        EXPECT_EQ(chosen.topCategoryCode, "0");
    }
}

TEST_F(ChosenSearchesTest, TopCategoryCodeComesFromTheStore)
{
    struct Case
    {
        int topCategory;
        const char* code;
    };
    // 0 is no top category; 7 has no row in the store.
    for (const Case& c : {Case{0, "0"}, Case{1, "23000"}, Case{7, "0"}}) {
        SCOPED_TRACE(c.topCategory);
        ChosenSearches chosen;
        ASSERT_TRUE(category::ResolveChosenSearches("0,", Tree(), store, c.topCategory, chosen, error)) << error;
        EXPECT_EQ(chosen.topCategoryCode, c.code);
        EXPECT_EQ(Describe(chosen), std::vector<std::string>{"2084 家電"});
    }
}

TEST_F(ChosenSearchesTest, StoreThatCannotBeReadIsReportedWithTheCodeZero)
{
    category::CategoryStore closed;
    ChosenSearches chosen;
    EXPECT_FALSE(category::ResolveChosenSearches("4,", Tree(), closed, 1, chosen, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(chosen.topCategoryCode, "0");
    EXPECT_EQ(Describe(chosen), std::vector<std::string>{"2101 カメラ > レンズ"});
}

} // namespace
