// The job checks before a run: order, messages and the normalisations they leave behind.
#include <gtest/gtest.h>

#include <functional>

#include "engine/run/JobCheck.h"
#include "web/Text.h"

namespace {

// Folder test handed to the checks: only "/img" and "/img/" exist, so "/nope" is missing.
bool FolderExists(const std::string& path)
{
    return path == "/img" || path == "/img/";
}

engine::SearchJob KeywordJob()
{
    // A job with only a keyword passes every check, so each case changes only what it tests.
    engine::SearchJob job;
    job.keyword = "camera";
    return job;
}

// failedStep numbers the check that refused. The cases show the order: seller ID (1), keyword (2),
// price range (3), the exclusions in conditions[5] and [6] (6), image folder (7). When two checks
// would refuse, the lower step's message wins. Values that are only whitespace count as empty: "
// \t" as seller ID, "  " as keyword, " " as price bound or image folder.
TEST(JobCheckTest, RefusalsInOrderWithTheirMessages)
{
    struct Case
    {
        const char* name;
        std::function<void(engine::SearchJob&)> setUp;
        int failedStep; // 0: accepted
        const char* message;
    };
    const Case cases[] = {
        {"keyword only", [](engine::SearchJob&) {}, 0, ""},
        {"seller mode without ID",
         [](engine::SearchJob& j) {
             j.sellerMode = true;
             j.sellerId = " \t";
         },
         1, "出品者IDが入力がされていません。"},
        {"seller mode skips keyword and price",
         [](engine::SearchJob& j) {
             // Seller mode skips the keyword and price checks, so an empty keyword and a price
             // kind without bounds both pass.
             j.sellerMode = true;
             j.sellerId = "abc";
             j.keyword.clear();
             j.priceKind = 1;
         },
         0, ""},
        {"seller mode still checks the exclusions",
         [](engine::SearchJob& j) {
             j.sellerMode = true;
             j.sellerId = "abc";
             j.conditions[5] = j.conditions[6] = true;
         },
         6, "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。"},
        {"no category and blank keyword", [](engine::SearchJob& j) { j.keyword = "  "; }, 2,
         "分類が未指定の場合は、キーワードを入力してください。"},
        {"top category without keyword",
         [](engine::SearchJob& j) {
             j.keyword.clear();
             // A top category removes the need for a keyword.
             j.topCategory = 3;
         },
         0, ""},
        {"price kind without bounds",
         [](engine::SearchJob& j) {
             j.priceKind = 2;
             j.priceMin = " ";
         },
         3, "価格範囲の入力がされていません。"},
        {"one bound is enough",
         [](engine::SearchJob& j) {
             j.priceKind = 1;
             j.priceMin = "5000";
         },
         0, ""},
        {"keyword refused before price",
         [](engine::SearchJob& j) {
             j.keyword.clear();
             j.priceKind = 1;
         },
         2, "分類が未指定の場合は、キーワードを入力してください。"},
        {"images without folder",
         [](engine::SearchJob& j) {
             j.saveImages = true;
             j.imageDir = " ";
         },
         7, "商品画像の保存先が指定されていません。"},
        {"images into a missing folder",
         [](engine::SearchJob& j) {
             j.saveImages = true;
             j.imageDir = "/nope";
         },
         7, "指定された商品画像保存フォルダが見つかりません。"},
        {"exclusions before the folder",
         [](engine::SearchJob& j) {
             j.conditions[5] = j.conditions[6] = true;
             j.saveImages = true;
         },
         6, "絞り込み設定でヤフオクとPayPayフリマ両方を除く事はできません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SearchJob job = KeywordJob();
        c.setUp(job);
        const engine::JobCheckResult result = engine::CheckSearchJob(job, FolderExists);
        // ok must agree with failedStep: the job is accepted exactly when no step refused.
        EXPECT_EQ(result.ok, c.failedStep == 0);
        EXPECT_EQ(result.failedStep, c.failedStep);
        EXPECT_EQ(result.message, c.message);
    }
}

// Both conditions[5] and [6] are set, so every case is refused at step 6. The bounds are still
// normalised, which shows the swap happens at an earlier step.
TEST(JobCheckTest, PriceBoundsSwappedEvenWhenALaterCheckRefuses)
{
    struct Case
    {
        const char* min;
        const char* max;
        const char* newMin;
        const char* newMax;
    };
    // Bounds are trimmed and put in order: " 3000 " and "1000" become "1000" and "3000". "abc"
    // counts as 0, and 0 > -5, so min becomes "-5" and max "0". An empty max stays empty and is
    // not swapped with "5000".
    const Case cases[] = {
        {"3000", "1000", "1000", "3000"}, {" 3000 ", "1000", "1000", "3000"},
        {"1000", "3000", "1000", "3000"}, {"abc", "-5", "-5", "0"}, // not a number counts as 0
        {"5000", "", "5000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.min) + " / " + c.max);
        engine::SearchJob job = KeywordJob();
        job.priceMin = c.min;
        job.priceMax = c.max;
        job.conditions[5] = job.conditions[6] = true; // refused after the swap
        EXPECT_FALSE(engine::CheckSearchJob(job, FolderExists).ok);
        EXPECT_EQ(job.priceMin, c.newMin);
        EXPECT_EQ(job.priceMax, c.newMax);
    }
}

TEST(JobCheckTest, ImageFolderGetsItsClosingSlash)
{
    engine::SearchJob job = KeywordJob();
    job.saveImages = true;
    // Surrounding blanks are trimmed and one slash is appended; a folder already ending in '/'
    // keeps a single slash.
    job.imageDir = " /img ";
    ASSERT_TRUE(engine::CheckSearchJob(job, FolderExists).ok);
    EXPECT_EQ(job.imageDir, "/img/");

    job.imageDir = "/img/";
    ASSERT_TRUE(engine::CheckSearchJob(job, FolderExists).ok);
    EXPECT_EQ(job.imageDir, "/img/");
}

} // namespace

namespace {

// The keyword and the seller ID in their typed form: what code page 932 cannot hold, or what is not
// UTF-8, is refused; what it can hold goes into the job converted exactly.
TEST(JobCheckTest, TypedTextThatTheSearchCannotCarryIsRefused)
{
    struct Case
    {
        const char* name;
        bool sellerMode;
        std::string keyword;
        std::string sellerId;
        int failedStep; // 0: accepted
        const char* message;
    };
    const char* const kKeyword = "キーワードに使用できない文字が含まれています。";
    const char* const kSeller = "出品者IDに使用できない文字が含まれています。";
    // Typed text arrives as UTF-8 beside the job. The keyword is refused at step 2, and the seller
    // ID at step 1, for a character code page 932 lacks (emoji, hangul) or for bytes that are not
    // valid UTF-8. The wave dash and circled digit of the plain keyword are accepted. The seller
    // ID is read only in seller mode, and one that is blank after trimming keeps the older
    // empty-ID message.
    const std::vector<Case> cases{
        {"plain keyword", false, "  カメラ ～ ①", "", 0, ""},
        {"emoji in the keyword", false, "カメラ😀", "", 2, kKeyword},
        {"hangul in the keyword", false, "카메라", "", 2, kKeyword},
        {"invalid UTF-8 in the keyword", false, "cam\xff", "", 2, kKeyword},
        {"cut sequence at the end", false, "cam\xe3\x82", "", 2, kKeyword},
        {"surrogate encoded in UTF-8", false, "a\xed\xa0\x80", "", 2, kKeyword},
        {"seller with emoji", true, "", "shop😀", 1, kSeller},
        {"seller with invalid UTF-8", true, "", "shop\xc0\xaf", 1, kSeller},
        {"empty seller is the older refusal", true, "", "  ", 1, "出品者IDが入力がされていません。"},
        {"seller mode still checks its keyword", true, "😀", "shop", 2, kKeyword},
        {"seller outside seller mode is not read", false, "カメラ", "😀", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SearchJob job;
        job.sellerMode = c.sellerMode;
        // This overload fills job.keyword from the typed text, so each job starts empty here.
        const engine::JobCheckResult result = engine::CheckSearchJob(job, {c.keyword, c.sellerId}, FolderExists);
        EXPECT_EQ(result.ok, c.failedStep == 0);
        EXPECT_EQ(result.failedStep, c.failedStep);
        EXPECT_EQ(result.message, c.message);
    }

    engine::SearchJob job;
    // The leading blanks and the closing tab are trimmed. The keyword is stored as code page 932
    // bytes and converts back to the same UTF-8 text.
    ASSERT_TRUE(engine::CheckSearchJob(job, {"  カメラ ～ ①\t", ""}, FolderExists).ok);
    EXPECT_EQ(job.keyword, web::Sjis("カメラ ～ ①"));
    EXPECT_EQ(web::Cp932ToUtf8(job.keyword), "カメラ ～ ①");
}

} // namespace
