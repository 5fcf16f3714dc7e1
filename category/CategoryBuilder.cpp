// The developer commands that rebuild the category tables: the top level from the site's top page,
// the second and third levels from the category list page of every top-level code.
#include "category/CategoryBuilder.h"

#include <sqlite3.h>

#include <vector>

#include "web/Hosts.h"
#include "web/PageFile.h"
#include "web/Text.h"

namespace category {

namespace {

// The top page's category headings come after its first 500 lines.
constexpr size_t kTopPageFirstLine = 500;

std::string KindOf(std::string_view line)
{
    return web::Trim(line).substr(0, 3);
}

// One command's run: the callbacks, the result and one transaction around all its statements, so
// that thousands of INSERTs do not each wait for the disk. A command that stops on an error still
// commits what it stored before.
class Command
{
  public:
    Command(CategoryStore& store, const BuilderSettings& settings, const BuilderCallbacks& callbacks)
        : store_(store), settings_(settings), callbacks_(callbacks), fetch_(settings.fetch)
    {
        // The rebuild's downloads share their connections.
        if (fetch_.session == nullptr)
            fetch_.session = &session_;
    }
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    bool Begin()
    {
        std::string error;
        if (!store_.Execute("BEGIN", error))
            return Fail(error);
        inTransaction_ = true;
        return true;
    }

    bool Execute(const std::string& sql)
    {
        std::string error;
        return store_.Execute(sql, error) || Fail(error);
    }

    // Downloads address into the page file and loads its lines; false (and the command stopped) when
    // the address could not be read.
    // With failedStatus, an answer of 400 or above is a failed page too.
    bool LoadPage(const std::string& address, web::PageLines& lines, bool failedStatus = false)
    {
        // The page of the previous address must never pass for this one.
        web::RemoveFile(settings_.pagePath);
        web::FetchedPage page = web::FetchPage(address, settings_.pagePath, fetch_, web::AddressKind::Category,
                                               settings_.pauseMilliseconds);
        if (!page.result.Stored())
            return Fail("ページを取得できませんでした: " + address);
        if (failedStatus && page.result.httpStatus >= 400) {
            result_.nothingListed = true;
            result_.topPageStatus = page.result.httpStatus;
            return Fail("ページを取得できませんでした: " + address + " (HTTP " +
                        std::to_string(page.result.httpStatus) + ")");
        }
        lines = std::move(page.lines);
        return true;
    }

    void NothingListed() { result_.nothingListed = true; }

    // A failed command undoes its statements instead of committing those made before the error.
    void UndoOnError() { undoOnError_ = true; }

    void CountRow() { ++result_.rowsStored; }

    // Counts a stored row, or stops the command with the store's error.
    bool Stored(bool ok, const std::string& error)
    {
        if (!ok)
            return Fail(error);
        CountRow();
        return true;
    }

    void Status(const std::string& text) const
    {
        if (callbacks_.showStatus)
            callbacks_.showStatus(text);
    }

    void ProcessEvents() const
    {
        if (callbacks_.processEvents)
            callbacks_.processEvents();
    }

    bool Fail(const std::string& error)
    {
        if (result_.error.empty())
            result_.error = error;
        return false;
    }

    // Commits, shows "終了" or the error, empties the status.
    BuildResult Finish()
    {
        // SQLite ends a transaction by itself after some errors (a full disk, for one).
        if (inTransaction_ && store_.Handle() && !sqlite3_get_autocommit(store_.Handle())) {
            std::string error;
            if (undoOnError_ && !result_.error.empty()) {
                store_.Execute("ROLLBACK", error);
            } else if (!store_.Execute("COMMIT", error)) {
                Fail(error);
                store_.Execute("ROLLBACK", error); // leave the connection usable
            }
        }
        inTransaction_ = false;
        result_.ok = result_.error.empty();
        if (callbacks_.showMessage)
            callbacks_.showMessage(result_.ok ? "終了" : result_.error);
        Status("");
        return result_;
    }

  private:
    CategoryStore& store_;
    const BuilderSettings& settings_;
    const BuilderCallbacks& callbacks_;
    web::Session session_;
    web::FetchOptions fetch_;
    BuildResult result_;
    bool inTransaction_ = false;
    bool undoOnError_ = false;
};

} // namespace

std::string CodeOfLink(std::string_view link, bool questionMarkRule, bool& missingPiece)
{
    missingPiece = false;
    std::string_view text = link;
    if (size_t colon = web::FindText(text, ":"); colon != std::string::npos)
        text = text.substr(colon + 1);
    if (size_t quote = web::FindText(text, "\""); quote != std::string::npos)
        text = text.substr(0, quote);

    std::vector<std::string> pieces;
    web::SplitText(text, "/", pieces);
    if (pieces.empty())
        return {};
    const std::string& last = pieces.back();
    size_t dash = web::FindText(last, "-");
    if (dash == std::string::npos)
        return {};
    std::string code = last.substr(0, dash);
    if (questionMarkRule && web::ContainsText(code, "?")) {
        if (pieces.size() < 2) {
            missingPiece = true;
            return {};
        }
        code = pieces[pieces.size() - 2];
    }
    return code;
}

BuildResult BuildTopCategories(CategoryStore& store, const BuilderSettings& settings, const BuilderCallbacks& callbacks)
{
    Command command(store, settings, callbacks);
    // The table is emptied only in the transaction: a top page that gives nothing leaves it whole.
    command.UndoOnError();
    if (!command.Begin() || !command.Execute("DELETE FROM T01_Category1") ||
        !command.Execute("INSERT INTO T01_Category1 (ID, CT1_Name, CT1_Code) VALUES (0, '（指定なし）', '')"))
        return command.Finish();
    command.CountRow();

    const std::string address = std::string("http://") + web::hosts::kAuctionSite + "/";
    web::PageLines lines;
    if (!command.LoadPage(address, lines, true))
        return command.Finish();

    int found = 0;
    for (size_t index = kTopPageFirstLine; index < lines.size(); ++index) {
        const std::string_view line = lines[index];
        if (KindOf(line) != "<h3" || line.find("http:") == std::string::npos)
            continue;
        command.Status(std::to_string(found + 1) + "件");
        bool missingPiece = false;
        std::string code = CodeOfLink(web::Utf8ToCp932(web::Trim(line)), false, missingPiece);
        if (code.empty())
            continue;
        ++found;
        std::string error;
        if (!command.Stored(store.InsertTopCategory(found, web::CleanLine(line), code, error), error))
            break;
    }
    if (found == 0) {
        command.NothingListed();
        command.Fail("トップページにカテゴリがありません: " + address);
    }
    return command.Finish();
}

BuildResult BuildSubCategories(CategoryStore& store, const BuilderSettings& settings, const BuilderCallbacks& callbacks)
{
    Command command(store, settings, callbacks);
    if (!command.Begin() || !command.Execute("DELETE FROM T02_Category2") ||
        !command.Execute("DELETE FROM T03_Category3"))
        return command.Finish();

    std::vector<std::string> topCodes;
    std::string error;
    if (!store.TopCategoryCodes(topCodes, error)) {
        command.Fail(error);
        return command.Finish();
    }

    static const std::string at = web::Sjis("@");
    for (size_t position = 0; position < topCodes.size(); ++position) {
        const int ct1Id = static_cast<int>(position);
        command.Status(std::to_string(position + 1) + "件");
        const std::string address =
            std::string("http://") + web::hosts::kCategoryList + "/jp/" + topCodes[position] + "-catlist.html";
        web::PageLines lines;
        if (!command.LoadPage(address, lines))
            return command.Finish();

        int secondCounter = 0;
        int thirdCounter = 0;
        for (size_t c = 0; c < lines.size(); ++c) {
            if (KindOf(lines[c]) != "<dd")
                continue;
            // An entry's link and name lines follow it; a page that ends before them was cut off.
            if (c + 1 >= lines.size() || (KindOf(lines[c + 1]) == "<a " && c + 2 >= lines.size())) {
                command.Fail("カテゴリ一覧ページが項目の途中で終わっています: " + address + " (" +
                             std::to_string(c + 1) + "行目)");
                return command.Finish();
            }
            if (KindOf(lines[c + 1]) != "<a ")
                continue;
            const bool secondLevel = lines[c].find("<h2>") != std::string::npos;
            bool missingPiece = false;
            std::string code = CodeOfLink(web::Utf8ToCp932(web::Trim(lines[c + 1])), true, missingPiece);
            if (missingPiece) {
                command.Fail("カテゴリのリンクからコードを取り出せません: " + address + " (" + std::to_string(c + 2) +
                             "行目)");
                return command.Finish();
            }
            if (code.empty())
                continue;
            // A third-level entry before the page's first second-level row has no parent to go under.
            if (!secondLevel && secondCounter == 0)
                continue;
            std::string name = web::ReplaceAll(web::CleanLine(lines[c + 2]), at, "", false);
            bool ok;
            if (secondLevel) {
                ++secondCounter;
                thirdCounter = 0;
                ok = store.InsertSecondCategory(ct1Id, secondCounter, name, code, error);
            } else {
                ++thirdCounter;
                ok = store.InsertThirdCategory(ct1Id, secondCounter, thirdCounter, name, code, error);
            }
            if (!command.Stored(ok, error))
                return command.Finish();
        }
        command.ProcessEvents();
    }
    return command.Finish();
}

} // namespace category
