// What a run leaves at its output path and beside it: the paths it refuses before any download,
// the older file it keeps or replaces, a full disk, the page file of its own, and the item IDs that
// may become image names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "Fixtures.h"
#include "engine/output/OutputFile.h"
#include "engine/pages/line2020/ListingParser.h"
#include "engine/run/PageWalker.h"
#include "engine/run/Worker.h"
#include "tests/testsite/TestSite.h"
#include "web/Fetch.h"
#include "web/PageFile.h"

namespace {

namespace fs = std::filesystem;
using namespace enginetest;

// SetUp sets the keyword to "x", and every run in this file expects its one search page under this
// host and target.
const std::string kSite = "auctions.yahoo.co.jp";
const std::string kTarget = "/search/search?&va=x&s1=score2&mode=2";

// The count span announces count items (2 gives "2件") and count item blocks follow, with IDs x1 to
// xcount, so the announced and present items agree; SearchPage(0) announces 0件 and holds no block,
// which the tests treat as nothing found.
std::string SearchPage(int count)
{
    std::string page =
        PageHead("<span class=\"SearchMode__subText Tab__subText\">" + std::to_string(count) + "件</span>");
    for (int i = 1; i <= count; ++i)
        page += SearchItemBlock("x" + std::to_string(i));
    return page + PageTail();
}

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    // Only the folder's own entries are listed, so "db" counts as one name whatever it holds.
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorting makes the result comparable with a fixed expected vector; directory iteration order
    // is not fixed.
    std::sort(names.begin(), names.end());
    return names;
}

// A tmpfs mounted for the test's time; Mounted() is false where the test may not mount one.
class SmallDisk
{
  public:
    // The mount point is created first because mount needs an existing folder. A failing mount,
    // such as one without the privilege, leaves mounted_ false instead of throwing, and the tests
    // skip on that.
    SmallDisk(const std::string& folder, const char* options) : folder_(folder)
    {
        fs::create_directories(folder_);
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options) == 0;
    }
    // Only a mount this object made is undone. MNT_DETACH lets the unmount go through even while a
    // file on the disk is still open.
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Remounts the same tmpfs read-only in place, so files written before stay readable while no
    // file can be created or replaced there; returns whether the remount took.
    bool MakeReadOnly() { return ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

  private:
    std::string folder_;
    bool mounted_ = false;
};

class OutputRunTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { web::InitNetwork(); }

    // Every test starts with a running site, a two-item page for keyword "x", and a page file
    // inside an existing "db" folder. A page folder that does not exist ends the run in
    // OutputError, as PageFolderThatCannotBeWrittenIsAnOutputError shows.
    void SetUp() override
    {
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        site.SetPage(kSite, kTarget, {SearchPage(2)});
        fixture.job.keyword = "x";
        fixture.settings.tempPagePath = fixture.dir.File("db/tmp.dat");
        // "db" is also the one name the folder-listing checks expect beside the output.
        fs::create_directories(fixture.dir.File("db"));
    }

    // The path is stored in the job so one fixture can run against a different output each time;
    // Execute's result is returned directly.
    engine::RunResult Run(const std::string& output)
    {
        fixture.job.outputPath = output;
        return engine::Execute(fixture.job, fixture.host, fixture.control, fixture.settings);
    }

    // The exact bytes a Done run over SearchPage(2) leaves: the header as SimpleHeader returns it,
    // CRLF, then the x1 and x2 rows converted from UTF-8 to CP932.
    std::string TwoRows() const
    {
        return engine::SimpleHeader() + "\r\n" + web::Utf8ToCp932(SimpleRowFor("x1") + SimpleRowFor("x2"));
    }

    // Only the ID and the image and page URLs built from it vary between rows; the last field is
    // kStamp, so every row expectation depends on the run writing that stamp.
    static std::string SimpleRowFor(const std::string& id)
    {
        return "\"" + id +
               "\",\"Canon EOS 5D レンズキット\",\"家電、AV、カメラ ＞ カメラ、光学機器\",\"4,770円\",\" 9,770円\","
               "\"送料無料、ストア\",\"12\",\"2日\",\"photo-market\",\"https://auctions.yahoo.co.jp/seller/"
               "photo-market\","
               "\"https://auctions.c.yimg.jp/images.auctions.yahoo.co.jp/image/" +
               id + ".jpg\",\"https://page.auctions.yahoo.co.jp/jp/auction/" + id + "\",\"" + kStamp + "\"\r\n";
    }

    testsite::TestSite site;
    RunFixture fixture;
};

// Every kind of output path: what the run makes of it and what is left there afterwards.
TEST_F(OutputRunTest, OutputPathsTable)
{
    // Every case puts its path in this one folder, and the scan after each run walks all of it,
    // including files left by earlier cases.
    const std::string d = fixture.dir.Path();
    struct Case
    {
        const char* name;
        std::string path;
        std::function<bool()> prepare; // false: the test may not make this kind of file here
        engine::RunEnd end;
        // Runs after the run and checks what is left at the path or beside it.
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"regular file", d + "/old.csv", [&] { return bool(std::ofstream(d + "/old.csv") << "old"); },
         engine::RunEnd::Done, [&] { EXPECT_EQ(ReadFileBytes(d + "/old.csv"), TwoRows()); }},
        {"missing file", d + "/new.csv", [] { return true; }, engine::RunEnd::Done,
         [&] { EXPECT_EQ(ReadFileBytes(d + "/new.csv"), TwoRows()); }},
        {"empty folder", d + "/empty.csv", [&] { return fs::create_directory(d + "/empty.csv"); },
         engine::RunEnd::OutputError, [&] { EXPECT_TRUE(fs::is_empty(d + "/empty.csv")); }},
        {"folder with files", d + "/full.csv",
         [&] { return fs::create_directory(d + "/full.csv") && bool(std::ofstream(d + "/full.csv/keep") << "k"); },
         engine::RunEnd::OutputError, [&] { EXPECT_EQ(ReadFileBytes(d + "/full.csv/keep"), "k"); }},
        {"named pipe", d + "/pipe.csv", [&] { return ::mkfifo((d + "/pipe.csv").c_str(), 0600) == 0; },
         engine::RunEnd::OutputError, [&] { EXPECT_TRUE(fs::is_fifo(d + "/pipe.csv")); }},
        {"device node", d + "/null.csv",
         [&] { return ::mknod((d + "/null.csv").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         engine::RunEnd::OutputError, [&] { EXPECT_TRUE(fs::is_character_file(d + "/null.csv")); }},
        {"link to a file", d + "/link.csv",
         [&] {
             // The link points into a folder of its own, so the check can list that folder and see
             // that the target was rewritten in place with no second file beside it.
             fs::create_directory(d + "/real");
             std::ofstream(d + "/real/target.csv") << "old";
             fs::create_symlink(d + "/real/target.csv", d + "/link.csv");
             return true;
         },
         engine::RunEnd::Done,
         [&] {
             EXPECT_TRUE(fs::is_symlink(d + "/link.csv"));
             EXPECT_EQ(ReadFileBytes(d + "/real/target.csv"), TwoRows());
             EXPECT_EQ(Names(d + "/real"), std::vector<std::string>{"target.csv"});
         }},
        {"dangling link", d + "/dangling.csv",
         [&] {
             // The target is never created: the run must refuse it, not create nowhere.csv through
             // the link.
             fs::create_symlink(d + "/nowhere.csv", d + "/dangling.csv");
             return true;
         },
         engine::RunEnd::OutputError,
         [&] {
             EXPECT_TRUE(fs::is_symlink(d + "/dangling.csv"));
             EXPECT_FALSE(fs::exists(d + "/nowhere.csv"));
         }},
        {"missing parent folder", d + "/gone/out.csv", [] { return true; }, engine::RunEnd::OutputError,
         [&] { EXPECT_FALSE(fs::exists(d + "/gone")); }},
        // The user keeps it from being replaced, also from a run as root.
        {"read-only file", d + "/readonly.csv",
         [&] {
             std::ofstream(d + "/readonly.csv") << "old";
             // A failing chmod makes prepare return false, and the case is skipped.
             return ::chmod((d + "/readonly.csv").c_str(), 0444) == 0;
         },
         engine::RunEnd::OutputError, [&] { EXPECT_EQ(ReadFileBytes(d + "/readonly.csv"), "old"); }},
        // A name the file system takes, 250 bytes: its temporary name is shortened to fit.
        {"250-byte name", d + "/" + std::string(246, 'n') + ".csv", [] { return true; }, engine::RunEnd::Done,
         [&] { EXPECT_EQ(ReadFileBytes(d + "/" + std::string(246, 'n') + ".csv"), TwoRows()); }},
        // The longest name, in characters of three bytes: never cut inside one.
        {"255-byte name of Japanese",
         d + "/" +
             [] {
                 std::string name;
                 // 84 characters of three bytes each in UTF-8 make 252 bytes, and "csv" adds 3 for
                 // 255. There is no dot, and the check is empty, so only the outcome and the
                 // absence of leftovers are tested.
                 for (int i = 0; i < 84; ++i)
                     name += "名";
                 return name + "csv";
             }(),
         [] { return true; }, engine::RunEnd::Done, [] {}},
    };
    // All cases share one fixture and one site, so the request log, host calls and stop flag are
    // reset before each run, while files from earlier cases stay in d.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A kind of file that cannot be made here skips only its own case.
        if (!c.prepare()) {
            std::printf("[ SKIPPED  ] %s: cannot be made here\n", c.name);
            continue;
        }
        site.ClearRequests();
        fixture.host.calls.clear();
        fixture.control.stopRequested = false;
        const engine::RunResult result = Run(c.path);
        // Comparing the names prints a readable outcome when the check fails.
        EXPECT_STREQ(engine::RunEndName(result.end), engine::RunEndName(c.end));
        if (c.end == engine::RunEnd::OutputError) {
            // Refused before anything was downloaded, naming the path.
            EXPECT_TRUE(site.Requests().empty());
            // The refused path is reported as given.
            EXPECT_EQ(result.path, c.path);
            EXPECT_FALSE(result.message.empty());
        }
        c.check();
        // No temporary file and no page file is left anywhere.
        for (const auto& entry : fs::recursive_directory_iterator(d)) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find(".part"), std::string::npos) << name;
            EXPECT_EQ(name.find("tmp-"), std::string::npos) << name;
        }
    }
}

TEST_F(OutputRunTest, OlderFileStaysWhenTheRunHasNoRows)
{
    const std::string older = fixture.dir.File("out.csv");
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        engine::RunEnd end;
    };
    // "site unreachable" stops the site and nothing restarts it, so it must stay the last case.
    const std::vector<Case> cases{
        {"nothing found", [&] { site.SetPage(kSite, kTarget, {SearchPage(0)}); }, engine::RunEnd::NothingFound},
        {"site unreachable", [&] { site.Stop(); }, engine::RunEnd::SiteUnreachable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The older file is rewritten before each case, so each run meets the same bytes.
        std::ofstream(older) << "11,000 bytes of last week's rows";
        c.arrange();
        const engine::RunResult result = Run(older);
        EXPECT_STREQ(engine::RunEndName(result.end), engine::RunEndName(c.end));
        EXPECT_EQ(ReadFileBytes(older), "11,000 bytes of last week's rows");
        // No rows were written, so the run reports no path for them.
        EXPECT_TRUE(result.rowsPath.empty());
        // Exactly these two names: no temporary file is left beside the kept file.
        EXPECT_EQ(Names(fixture.dir.Path()), (std::vector<std::string>{"db", "out.csv"}));
    }
}

// A run that failed without writing a row leaves no file where there was none: a header alone
// would look like an honest empty result.
TEST_F(OutputRunTest, WithoutAnOlderFileAFailedRunLeavesNoFile)
{
    const std::string output = fixture.dir.File("out.csv");
    struct Case
    {
        const char* name;
        std::function<void()> arrange;
        engine::RunEnd end;
    };
    const std::vector<Case> cases{
        {"site unreachable", [&] { site.Stop(); }, engine::RunEnd::SiteUnreachable},
        {"server error",
         [&] {
             // A 503 answer with body "busy" is a server error, not an unreachable site.
             site.SetPage(kSite, kTarget, {"busy", 503});
         },
         engine::RunEnd::SiteError},
        {"unknown layout", [&] { site.SetPage(kSite, kTarget, {"<html><body>maintenance</body></html>"}); },
         engine::RunEnd::LayoutNotRecognised},
        {"cancelled before the first row",
         [&] { fixture.host.onCall = [this](const std::string&) { fixture.control.stopRequested = true; }; },
         engine::RunEnd::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from scratch: an earlier case may have stopped the site or left onCall
        // set. In the cancel case, onCall sets the stop flag at the first host call, before any
        // row.
        site.Stop();
        ASSERT_TRUE(site.Start());
        site.ExportEnvironment();
        site.SetPage(kSite, kTarget, {SearchPage(2)});
        fixture.host.onCall = nullptr;
        fixture.control.stopRequested = false;
        c.arrange();
        const engine::RunResult result = Run(output);
        EXPECT_STREQ(engine::RunEndName(result.end), engine::RunEndName(c.end));
        EXPECT_FALSE(fs::exists(output));
        // Only the page folder remains: no header-only file and no temporary file.
        EXPECT_EQ(Names(fixture.dir.Path()), std::vector<std::string>{"db"});
    }
}

// Unlike the failures above, NothingFound is an answer from the site, so with no older file the
// header line and its CRLF are written alone.
TEST_F(OutputRunTest, WithoutAnOlderFileNothingFoundLeavesTheHeader)
{
    site.SetPage(kSite, kTarget, {SearchPage(0)});
    const engine::RunResult result = Run(fixture.dir.File("out.csv"));
    EXPECT_EQ(result.end, engine::RunEnd::NothingFound);
    EXPECT_EQ(ReadFileBytes(fixture.dir.File("out.csv")), engine::SimpleHeader() + "\r\n");
}

TEST_F(OutputRunTest, CancelledRunWithRowsReplacesTheOlderFile)
{
    const std::string older = fixture.dir.File("out.csv");
    std::ofstream(older) << "old";
    // Cancelled while the first item is shown: its row is still written, the second is not.
    fixture.host.onCall = [this](const std::string& call) {
        // "1/約2件" appears in the status for the first of the two items; stopping there still
        // writes x1's row, and because the run has a row it replaces the older file.
        if (call.find("1/約2件") != std::string::npos)
            fixture.control.stopRequested = true;
    };
    const engine::RunResult result = Run(older);
    EXPECT_EQ(result.end, engine::RunEnd::Cancelled);
    EXPECT_EQ(ReadFileBytes(older), engine::SimpleHeader() + "\r\n" + web::Utf8ToCp932(SimpleRowFor("x1")));
}

TEST_F(OutputRunTest, ReplacedFileKeepsItsPermissionsAndOwner)
{
    const std::string older = fixture.dir.File("out.csv");
    std::ofstream(older) << "old";
    ::chmod(older.c_str(), 0640);
    // Another user's file, replaced by a run as root: it stays that user's.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Only root can give the file another owner and group; the ownership checks below run only
        // in that case.
        ASSERT_EQ(::chown(older.c_str(), 1000, 1000), 0);
    }
    ASSERT_EQ(Run(older).end, engine::RunEnd::Done);
    // Zero-initialised, so no field is read uninitialised if the ASSERT on stat fails.
    struct stat info
    {
    };
    ASSERT_EQ(::stat(older.c_str(), &info), 0);
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits, so this also catches
    // extra special bits on the replacement.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(ReadFileBytes(older), TwoRows());
    if (root) {
        EXPECT_EQ(info.st_uid, 1000u);
        EXPECT_EQ(info.st_gid, 1000u);
    }
}

TEST_F(OutputRunTest, LeftoverOfAKilledRunIsNeitherReusedNorTouched)
{
    // Both names carry the same suffix that a run's own temporary and page files might use; this
    // run must pick names of its own and read neither.
    const std::string leftover = fixture.dir.File("out.csv.AbC123.part");
    std::ofstream(leftover) << "rows of a killed run";
    const std::string page = fixture.dir.File("db/tmp-1-AbC123.dat");
    std::ofstream(page) << SearchPage(1); // a page of a killed run: never read as this run's page
    ASSERT_EQ(Run(fixture.dir.File("out.csv")).end, engine::RunEnd::Done);
    // Two rows from the site's two items, not the one-item page left in db.
    EXPECT_EQ(ReadFileBytes(fixture.dir.File("out.csv")), TwoRows());
    EXPECT_EQ(ReadFileBytes(leftover), "rows of a killed run");
    // The run removes only its own page file, so the leftover page is the sole entry in db.
    EXPECT_EQ(Names(fixture.dir.File("db")), std::vector<std::string>{"tmp-1-AbC123.dat"});
}

TEST_F(OutputRunTest, FullDiskEndsInAnOutputErrorAndKeepsTheOlderFile)
{
    const std::string disk = fixture.dir.File("disk");
    // An 8 kB tmpfs, mounted only for this test.
    SmallDisk small(disk, "size=8k");
    if (!small.Mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here; CsvWriterTest covers the failing write";
    const std::string older = disk + "/out.csv";
    std::ofstream(older) << "old";
    site.SetPage(kSite, kTarget, {SearchPage(20)}); // about 8 kB of rows: more than the disk holds

    const engine::RunResult result = Run(older);

    EXPECT_EQ(result.end, engine::RunEnd::OutputError);
    EXPECT_EQ(result.path, older);
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(ReadFileBytes(older), "old");
    // The rows before the failure stay, in the temporary file beside it.
    ASSERT_FALSE(result.rowsPath.empty());
    // The rows are kept beside the output, on the same full disk.
    EXPECT_EQ(fs::path(result.rowsPath).parent_path(), fs::path(disk));
    const std::string kept = ReadFileBytes(result.rowsPath);
    const std::string expectedStart = engine::SimpleHeader() + "\r\n" + web::Utf8ToCp932(SimpleRowFor("x1"));
    // The kept file starts with the header and x1's row.
    EXPECT_EQ(kept.substr(0, expectedStart.size()), expectedStart);
    // Shorter than twenty x1-sized rows, so writing stopped partway through the page.
    EXPECT_LT(kept.size(), web::Utf8ToCp932(SimpleRowFor("x1")).size() * 20);
    // The run stopped at the failure: no later item page or image was asked for.
    EXPECT_EQ(site.Requests().size(), 1u);
}

TEST_F(OutputRunTest, FolderThatCannotBeWrittenIsRefused)
{
    const std::string disk = fixture.dir.File("ro");
    SmallDisk small(disk, "size=64k");
    if (!small.Mounted())
        GTEST_SKIP() << "a tmpfs cannot be mounted here";
    std::ofstream(disk + "/out.csv") << "old";
    ASSERT_TRUE(small.MakeReadOnly());
    // CheckOutputPath already reports CannotReplace on its own, before any run; the run then
    // refuses without a single request.
    EXPECT_EQ(engine::CheckOutputPath(disk + "/out.csv").problem, engine::OutputPathProblem::CannotReplace);
    const engine::RunResult result = Run(disk + "/out.csv");
    EXPECT_EQ(result.end, engine::RunEnd::OutputError);
    EXPECT_TRUE(site.Requests().empty());
    EXPECT_EQ(ReadFileBytes(disk + "/out.csv"), "old");
}

TEST_F(OutputRunTest, PageFolderThatCannotBeWrittenIsAnOutputError)
{
    // "nodb" is never created, so the page file cannot be written.
    fixture.settings.tempPagePath = fixture.dir.File("nodb/tmp.dat");
    const engine::RunResult result = Run(fixture.dir.File("out.csv"));
    EXPECT_EQ(result.end, engine::RunEnd::OutputError);
    // The reported path is the page file's, not the output's.
    EXPECT_EQ(result.path, fixture.settings.tempPagePath);
    EXPECT_TRUE(site.Requests().empty());
    EXPECT_FALSE(fs::exists(fixture.dir.File("out.csv")));
}

// Item IDs and image names: only letters, digits, "_" and "-" name a file; the row is written
// whatever the ID, and an item without an ID gives neither a row nor an image.
TEST_F(OutputRunTest, OnlySafeItemIdsNameImages)
{
    const std::string images = fixture.dir.File("img");
    fs::create_directories(images + "/sub");
    struct Case
    {
        std::string id;
        bool imageSaved;
    };
    // "a.jpg" is refused for its dot and "é1" for a letter outside ASCII; the 65-character ID
    // shows that length alone can refuse a name.
    const std::vector<Case> cases{
        {"x1", true},   {"Ab_9-z", true}, {"..", false}, {"sub/x", false},
        {"a b", false}, {"a.jpg", false}, {"é1", false}, {std::string(65, 'a'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(engine::IsImageNameSafe(c.id), c.imageSaved);
    }

    // All three records below point at this one image, so a request count of 1 shows only one
    // image was fetched.
    site.SetPage("auctions.c.yimg.jp", "/img/a.jpg", {"JPEG", 200, "image/jpeg"});
    fixture.job.saveImages = true;
    fixture.job.imageDir = images + "/";
    fixture.job.outputPath = fixture.dir.File("out.csv");
    // Start gives a run state without Execute, so WriteItemRow can be called directly with chosen
    // records.
    engine::RunState& run = fixture.Start();
    // "../evil" gives a row but no image, "" gives neither, and "good_1" gives both.
    for (const std::string id : {"../evil", "", "good_1"}) {
        run.record.Clear();
        run.record[engine::AuctionId] = id;
        run.record[engine::Image1] = "https://auctions.c.yimg.jp/img/a.jpg";
        engine::WriteItemRow(run, true);
    }
    const std::string csv = fixture.Csv();
    EXPECT_NE(csv.find("\"../evil\","), std::string::npos);
    EXPECT_NE(csv.find("\"good_1\","), std::string::npos);
    // Two line ends: the empty ID added no row.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);
    // "sub" is untouched and only good_1.jpg was added.
    EXPECT_EQ(Names(images), (std::vector<std::string>{"good_1.jpg", "sub"}));
    // Joined unchecked, images + "/" + "../evil" + ".jpg" would resolve to dir/evil.jpg, one
    // folder above img.
    EXPECT_FALSE(fs::exists(fixture.dir.File("evil.jpg")));
    EXPECT_EQ(site.Requests().size(), 1u);
}

} // namespace
