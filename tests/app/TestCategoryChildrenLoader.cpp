// The loader of a category's children off the window's thread, against the loopback site: the
// answer arrives on the window's thread, a newer request wins over an older one, and destroying the
// loader in the middle of a stalled download stops it.
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/CategoryChildrenLoader.h"
#include "tests/testsite/TestSite.h"
#include "web/Text.h"

Q_DECLARE_METATYPE(ChildrenRequest)
Q_DECLARE_METATYPE(category::ChildrenFetch)

namespace {

constexpr const char* kHost = "auctions.yahoo.co.jp";

std::string ListingPage(const std::string& current, const std::string& code, const std::string& name)
{
    return "<div class=\"Filter\" data-name=\"category\"><ul class=\"Filter__items\"><li class=\"Filter__item\">"
           "<span class=\"Filter__link u-textBold\">" +
           current +
           "</span><ul class=\"Filter__items\"><li class=\"Filter__item\"><a class=\"Filter__link\" "
           "href=\"https://auctions.yahoo.co.jp/category/list/" +
           code + "/\" data-cl-params=\"_cl_position:1;\">" + name + "</a></li></ul></li></ul></div>";
}

} // namespace

class TestCategoryChildrenLoader : public QObject
{
    Q_OBJECT
  private slots:
    void init()
    {
        site = std::make_unique<testsite::TestSite>();
        QVERIFY(site->Start());
        site->ExportEnvironment();
        web::FetchOptions fetch;
        fetch.connectSeconds = 5;
        fetch.stallSeconds = 60;
        fetch.totalSeconds = 60;
        loader = std::make_unique<CategoryChildrenLoader>(QFile::encodeName(folder.path()).toStdString() + "/tmp-",
                                                          fetch, 0);
    }

    void cleanup()
    {
        loader.reset();
        site.reset();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList()); // no page file left
    }

    void answersOnTheWindowThread()
    {
        site->SetPage(kHost, "/category/list/22152/", {ListingPage("音楽", "22200", "邦楽")});
        QSignalSpy spy(loader.get(), &CategoryChildrenLoader::loaded);
        std::thread::id answeredOn;
        category::ChildrenFetch answer;
        connect(loader.get(), &CategoryChildrenLoader::loaded, this,
                [&](const ChildrenRequest&, const category::ChildrenFetch& fetch) {
                    answeredOn = std::this_thread::get_id();
                    answer = fetch;
                });
        ChildrenRequest request;
        request.topCategory = 3;
        request.code = "22152";
        loader->Load(request);
        QVERIFY(loader->Busy());
        QVERIFY(spy.wait(10000));
        QVERIFY(!loader->Busy());
        QCOMPARE(answeredOn, std::this_thread::get_id());
        QCOMPARE(answer.status, category::ChildrenStatus::Read);
        QCOMPARE(answer.children.size(), size_t{1});
        QCOMPARE(answer.children[0].code, std::string("22200"));
        QCOMPARE(answer.children[0].name, web::Sjis("邦楽"));
    }

    // The first request is held back by the site; the second is asked for meanwhile and is the only
    // one answered, even once the first download comes back.
    void secondOfTwoQuickRequestsWins()
    {
        site->SetPage(kHost, "/category/list/22152/", {ListingPage("音楽", "22200", "邦楽")});
        site->SetPage(kHost, "/category/list/23000/", {ListingPage("ファッション", "23010", "メンズ")});
        site->SetDelay(kHost, "/category/list/22152/", 1500);
        std::vector<std::string> answered;
        connect(loader.get(), &CategoryChildrenLoader::loaded, this,
                [&](const ChildrenRequest& request, const category::ChildrenFetch& fetch) {
                    answered.push_back(request.code + ":" +
                                       (fetch.children.empty() ? std::string() : fetch.children[0].code));
                });
        ChildrenRequest first;
        first.code = "22152";
        ChildrenRequest second;
        second.code = "23000";
        loader->Load(first);
        QTRY_VERIFY_WITH_TIMEOUT(!site->Requests().empty(), 10000);
        loader->Load(second);
        QTRY_VERIFY_WITH_TIMEOUT(!answered.empty(), 10000);
        QTest::qWait(1800); // past the held-back answer of the first request
        QCOMPARE(answered, std::vector<std::string>{"23000:23010"});
    }

    // A stalled download (the stall limit is a minute) ends when the loader goes: its destructor
    // returns, with nothing answered.
    void destroyingTheLoaderStopsAStalledDownload()
    {
        site->SetPage(
            kHost, "/category/list/22152/",
            {ListingPage("音楽", "22200", "邦楽"), 200, "text/html; charset=UTF-8", testsite::Misbehaviour::Stall});
        int answers = 0;
        connect(loader.get(), &CategoryChildrenLoader::loaded, this, [&] { ++answers; });
        ChildrenRequest request;
        request.code = "22152";
        loader->Load(request);
        QTRY_VERIFY_WITH_TIMEOUT(!site->Requests().empty(), 10000);
        loader.reset();
        QCoreApplication::processEvents();
        QCOMPARE(answers, 0);
    }

  private:
    QTemporaryDir folder;
    std::unique_ptr<testsite::TestSite> site;
    std::unique_ptr<CategoryChildrenLoader> loader;
};

QTEST_MAIN(TestCategoryChildrenLoader)
#include "TestCategoryChildrenLoader.moc"
