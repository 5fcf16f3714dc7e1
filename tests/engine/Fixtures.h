// Small page fixtures (UTF-8 lines in the site's markup) and a run set up without a network.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "TestHost.h"
#include "engine/pages/line2020/ListingParser.h"
#include "engine/run/PageWalker.h"
#include "engine/run/RunState.h"
#include "engine/run/Worker.h"
#include "web/Text.h"

namespace enginetest {

// Fixed stamp handed out as the fetch time, so every row written in a test has known bytes.
inline constexpr const char* kStamp = "2024/05/01 09:07";

// One category search of a job, its label given in UTF-8.
inline std::optional<engine::SearchTarget> Search(const std::string& code, const std::string& labelUtf8)
{
    // Only the label is converted to code page 932; the code is kept as given.
    return engine::SearchTarget{code, web::Utf8ToCp932(labelUtf8)};
}

inline std::vector<std::string> SplitLines(const std::string& text)
{
    // Splits on '\n' through getline. A trailing newline gives no empty last line, empty text
    // gives no lines, and a CR stays at the end of its line.
    std::vector<std::string> lines;
    std::string current;
    std::istringstream stream(text);
    while (std::getline(stream, current))
        lines.push_back(current);
    return lines;
}

inline std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // Takes the first vector by value, so the caller's copy is left untouched, and appends the
    // second.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::string ReadFileBytes(const std::string& path)
{
    // Reads in binary so no bytes are translated; a file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One item block of a search result page, as the site marks it up.
inline std::string SearchItemBlock(const std::string& id, const std::string& title = "Canon EOS 5D レンズキット",
                                   const std::string& seller = "photo-market")
{
    // The id is put into the item link, data-auction-id, the image name and the bid link. The
    // title and seller are put in verbatim. The prices (4,770円 current, 9,770円 buy-now), the 12
    // bids and "2日" left are fixed, and the line breaks follow the site's markup.
    return "<li class=\"Product\">\n"
           "<div class=\"Product__image\">\n"
           "<a class=\"Product__imageLink\"\n"
           "href=\"https://page.auctions.yahoo.co.jp/jp/auction/" +
           id +
           "\"\n"
           "data-auction-id=\"" +
           id +
           "\"\n"
           "data-auction-img=\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/" +
           id +
           ".jpg?pri=l&amp;w=300\"\n"
           "data-auction-title=\"" +
           title +
           "\"\n"
           "data-auction-sellerid=\"" +
           seller +
           "\"\n"
           ">\n"
           "</a>\n"
           "</div>\n"
           "<div class=\"Product__detail\">\n"
           "<div class=\"Product__seller\">\n"
           "<a\n"
           "class=\"Product__sellerLink\"\n"
           "href=\"https://auctions.yahoo.co.jp/seller/" +
           seller + "\">" + seller +
           "</a>\n"
           "</div>\n"
           "<div class=\"Product__priceInfo\">\n"
           "<span class=\"Product__price\"><span class=\"Product__label\">現在</span>\n"
           "<span class=\"Product__priceValue u-textRed\">4,770円</span></span>\n"
           "<span class=\"Product__price\"><span class=\"Product__label\">即決</span> 9,770円</span>\n"
           "</div>\n"
           "<dl class=\"Product__otherInfo\">\n"
           "<dd class=\"Product__bid\"><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/" +
           id +
           "#bid\">\n"
           "12</a>\n"
           "</dd>\n"
           "<dt class=\"Product__timeLabel\">残り</dt>\n"
           "<span class=\"Product__time\">2日</span>\n"
           "</dl>\n"
           "<div class=\"Product__icons\"><span class=\"Product__icon Product__icon--free\">送料無料</span>"
           "<span class=\"Product__icon Product__icon--store\">ストア</span></div>\n"
           "<ul class=\"Product__categoryItems\">\n"
           "<li class=\"Product__categoryItem\"><a href=\"https://auctions.yahoo.co.jp/category/list/23632/\">\n"
           "家電、AV、カメラ</a>\n"
           "</li>\n"
           "<li class=\"Product__categoryItem\"><a href=\"https://auctions.yahoo.co.jp/category/list/2084/\">\n"
           "カメラ、光学機器</a>\n"
           "</li>\n"
           "</ul>\n"
           "</div>\n"
           "</li>\n";
}

// One item block of a seller's item list page.
inline std::string SellerItemBlock(const std::string& id)
{
    // Unlike the search block, this block has no data-auction-id. Its title holds an &amp; entity,
    // its prices sit in dt/dd pairs and its second category is wrapped in <b>.
    return "<li class=\"Product\">\n"
           "<div class=\"Product__image\">\n"
           "<a class=\"Product__imageLink\"\n"
           "href=\"https://page.auctions.yahoo.co.jp/jp/auction/" +
           id +
           "\"\n"
           "data-auction-img=\"https://auctions.c.yimg.jp/img/" +
           id +
           ".jpg?pri=l\"\n"
           "data-auction-title=\"ニコン F3 &amp; 50mm\"\n"
           ">\n"
           "</a>\n"
           "</div>\n"
           "<dl class=\"Product__otherInfo\">\n"
           "<dt class=\"Product__label\">現在</dt>\n"
           "<dd class=\"Product__price\">\n"
           "47,000円</dd>\n"
           "<dt class=\"Product__label\">即決</dt>\n"
           "<dd class=\"Product__price\">\n"
           "51,000円</dd>\n"
           "<dt class=\"Product__label\">残り</dt>\n"
           "<dd class=\"Product__time\">\n"
           "19時間</dd>\n"
           "<dt class=\"Product__bidLabel\">入札</dt>\n"
           "<dd class=\"Product__bid\"><a href=\"https://page.auctions.yahoo.co.jp/jp/auction/" +
           id +
           "#bid\">\n"
           "3</a>\n"
           "</dd>\n"
           "</dl>\n"
           "<ul class=\"Product__labelList\"><li class=\"Product__labelItem\">送料無料</li>"
           "<li class=\"Product__labelItem\">匿名配送</li></ul>\n"
           "<ul class=\"Product__categoryItems\">\n"
           "<li><a href=\"https://auctions.yahoo.co.jp/category/list/23632/\">\n"
           "家電、AV、カメラ</a>\n"
           "</li>\n"
           "<li><a href=\"https://auctions.yahoo.co.jp/category/list/2084/\">\n"
           "<b>フィルムカメラ</b></a>\n"
           "</li>\n"
           "</ul>\n"
           "</li>\n";
}

inline std::string PageHead(const std::string& countLine)
{
    // The count line goes inside the Tab div, and the Products__items list it opens is closed by
    // PageTail. A page is therefore PageHead, then item blocks, then PageTail.
    return "<!DOCTYPE html>\n<html lang=\"ja\">\n<head><meta charset=\"UTF-8\"><title>検索</title></head>\n<body>\n"
           "<div class=\"Tab\">\n" +
           countLine + "\n</div>\n<ul class=\"Products__items\">\n";
}

inline std::string PageTail()
{
    return "</ul>\n<footer class=\"Footer\">(C) LY Corporation</footer>\n</body>\n</html>\n";
}

// A temporary folder removed at the end of the test.
class TempDir
{
  public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lotscope-engine-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer in place, which is why the string's writable
        // data() is passed.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code error;
        // Takes an error code so a failed removal never throws from the destructor.
        std::filesystem::remove_all(path_, error);
    }
    // Copies are deleted so that two objects never remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    // Only joins the names with '/'; nothing is created on disk.
    std::string File(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A run whose state can be driven piece by piece, writing into a temporary CSV file.
struct RunFixture
{
    // Declared first, so the folder exists when the constructor body places files in it, and it is
    // destroyed last, after the run has let go of its CSV file.
    TempDir dir;
    engine::SearchJob job;
    RecordingHost host;
    engine::RunControl control;
    engine::EngineSettings settings;
    // Empty until Start; Csv and Field dereference it, so Start must come first. Job fields are
    // set before Start, as the tests do.
    std::unique_ptr<engine::RunState> run;

    RunFixture()
    {
        // No pause between pages, and the temporary page file kept inside the test folder.
        settings.pauseMilliseconds = 0;
        settings.tempPagePath = dir.File("tmp.dat");
        settings.fetchedAtStamp = [] { return std::string(kStamp); };
        settings.fetch.connectSeconds = 5;
        settings.fetch.stallSeconds = 5;
        job.outputPath = dir.File("out.csv");
    }

    // Creates the run state and opens its CSV file (without a header).
    engine::RunState& Start()
    {
        run = std::make_unique<engine::RunState>(job, host, control, settings);
        // The result of Open is not checked, and no header is written, so the file holds rows
        // only.
        run->outputFile.Open(job.outputPath);
        return *run;
    }

    std::string Csv()
    {
        // Closes the writer first so every written byte is on disk before the file is read back.
        run->outputFile.Close();
        return ReadFileBytes(job.outputPath);
    }

    // A field of the run's record as UTF-8.
    std::string Field(int field) const { return web::Cp932ToUtf8((*run).record[field]); }
};

// The readers scan views of lines; tests hold their lines as strings.
inline std::vector<std::string_view> Views(const std::vector<std::string>& lines)
{
    // The views point into the given strings, which must outlive them. Here they live for the
    // whole parse call.
    return std::vector<std::string_view>(lines.begin(), lines.end());
}

// One item block read and handled as the walk handles it: the listing reader, the stamp, then
// (unless the run is stopping) the end-of-item step.
inline void HandleSearchItem(engine::RunState& run, const std::vector<std::string>& lines, size_t start)
{
    // The stamp is taken before the block is parsed, as the walk does.
    const std::string stamp = run.FetchedAtStamp();
    engine::ItemRecord record = engine::ParseListingItem(Views(lines), start, run.control.stopRequested);
    // A stop raised during parsing throws the new record away, leaving run.record as it was and
    // writing no row.
    if (run.StopRequested())
        return;
    run.record = std::move(record);
    run.record[engine::FetchedAt] = stamp;
    engine::WriteItemRow(run, true);
}

inline void HandleSellerItem(engine::RunState& run, const std::vector<std::string>& lines, size_t start)
{
    const std::string stamp = run.FetchedAtStamp();
    engine::ItemRecord record =
        engine::ParseSellerListingItem(Views(lines), start, run.job.sellerId, run.control.stopRequested);
    if (run.StopRequested())
        return;
    run.record = std::move(record);
    run.record[engine::FetchedAt] = stamp;
    engine::WriteItemRow(run, false);
}

} // namespace enginetest
