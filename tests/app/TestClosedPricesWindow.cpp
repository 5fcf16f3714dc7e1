// The 落札相場 window over a hand-made summary: the figures and the histogram shown, the table's
// order after clicks on a header, a double click opening the item's page, thumbnails, and the two
// buttons.
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>

#include "ScriptedDialogs.h"
#include "app/ClosedPricesWindow.h"

namespace {

// Builds one summary row whose page address is the auction address plus the id, the address the
// double-click test expects to be opened.
engine::ClosedSummaryRow Row(const char* id, const char* title, std::optional<long long> price,
                             std::optional<long long> bids, const char* end)
{
    engine::ClosedSummaryRow row;
    row.auctionId = id;
    row.title = title;
    row.price = price;
    row.bids = bids;
    row.endTime = end;
    row.pageUrl = std::string("https://auctions.yahoo.co.jp/jp/auction/") + id;
    return row;
}

// Five rows in the site's order; one without a price.
engine::ClosedSummary Summary()
{
    engine::ClosedSummary summary;
    summary.rows = {
        Row("k1", "Nikon F3 アイレベル", 12000, 5, "2026.08.01（土）22:17"),
        Row("k2", "Canon AE-1 プログラム", 3000, 0, "2026.07.30（木）21:00"),
        Row("k3", "OLYMPUS PEN-F ジャンク", std::nullopt, 2, "2026.08.02（日）09:30"),
        Row("k4", "Leica M6 ブラック", 42000, 31, "2026.07.31（金）23:59"),
        Row("k5", "MINOLTA α-7", 8000, 12, "2026.08.01（土）08:05"),
    };
    summary.figures = engine::FiguresOfSummary(summary.rows);
    // The CSV path is never written to; the button test expects it handed to OpenDocument as it
    // stands.
    summary.csvPath = "/tmp/closed/落札相場.csv";
    return summary;
}

QStringList Titles(const QTableWidget& table)
{
    QStringList titles;
    for (int row = 0; row < table.rowCount(); ++row)
        titles << table.item(row, ClosedPricesWindow::TitleColumn)->text();
    return titles;
}

void ClickHeader(QTableWidget& table, int column)
{
    QHeaderView* header = table.horizontalHeader();
    // Clicks the middle of the column's header section in viewport coordinates, so the click lands
    // on that column even if the header is scrolled.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

class TestClosedPricesWindow : public QObject
{
    Q_OBJECT

  private slots:
    void figuresAndHistogramShown();
    void tableOrderAfterHeaderClicks_data();
    void tableOrderAfterHeaderClicks();
    void doubleClickOpensTheItemPageOfTheSortedRow();
    void thumbnailsOfSavedImages();
    void buttonsOpenTheCsvAndClose();
};

void TestClosedPricesWindow::figuresAndHistogramShown()
{
    ScriptedDialogs dialogs;
    ClosedPricesWindow window(Summary(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("落札相場"));
    const auto* figures = window.findChild<QLabel*>(QStringLiteral("lblFigures"));
    QVERIFY(figures != nullptr);
    // Only the four priced rows count, sorted as 3,000, 8,000, 12,000 and 42,000: 65,000 over 4
    // gives 16,250, the median is (8,000 + 12,000) / 2 = 10,000, and the quartiles match
    // interpolating at positions 0.75 and 2.25, 3,000 + 0.75 × 5,000 = 6,750 and 12,000 + 0.25 ×
    // 30,000 = 19,500.
    QCOMPARE(figures->text(), QStringLiteral("落札相場: 4件 最低 3,000円 / 第1四分位 6,750円 / 中央値 10,000円 / "
                                             "平均 16,250円 / 第3四分位 19,500円 / 最高 42,000円"));

    const auto* view = window.findChild<QChartView*>(QStringLiteral("chartView"));
    QVERIFY(view != nullptr);
    const QList<QAbstractSeries*> series = view->chart()->series();
    // A single area series is expected, so the histogram is drawn as one outline and not as one
    // bar per bin.
    QCOMPARE(series.size(), 1);
    const auto* area = qobject_cast<QAreaSeries*>(series.front());
    QVERIFY(area != nullptr);
    // 4 prices: Sturges' 3 bins over 39,000 yen make 13,001, rounded to 20,000: 0-19,999 (three),
    // 20,000-39,999 (none), 40,000-59,999 (one). The outline goes up and down each bar.
    const QList<QPointF> outline = area->upperSeries()->points();
    const QList<QPointF> expected = {{0, 0},     {0, 3},     {20000, 3}, {20000, 0},
                                     {40000, 0}, {40000, 1}, {60000, 1}, {60000, 0}};
    QCOMPARE(outline, expected);
    const auto axes = view->chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    auto* priceAxis = qobject_cast<QCategoryAxis*>(axes.front());
    QVERIFY(priceAxis != nullptr);
    const QStringList edges = {QStringLiteral("0円"), QStringLiteral("20,000円"), QStringLiteral("40,000円"),
                               QStringLiteral("60,000円")};
    // The category axis labels each bin edge, and its range runs from the first edge to the last,
    // 0 to 60,000.
    QCOMPARE(priceAxis->categoriesLabels(), edges);
    QCOMPARE(priceAxis->min(), 0.0);
    QCOMPARE(priceAxis->max(), 60000.0);
}

void TestClosedPricesWindow::tableOrderAfterHeaderClicks_data()
{
    // One row per sortable column, each with the titles expected after a first click, which sorts
    // ascending.
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");
    const QString f3 = QStringLiteral("Nikon F3 アイレベル");
    const QString ae1 = QStringLiteral("Canon AE-1 プログラム");
    const QString pen = QStringLiteral("OLYMPUS PEN-F ジャンク");
    const QString m6 = QStringLiteral("Leica M6 ブラック");
    const QString a7 = QStringLiteral("MINOLTA α-7");
    // Prices as numbers (3,000 before 12,000), the row without one first.
    QTest::newRow("落札価格") << int(ClosedPricesWindow::PriceColumn) << QStringList{pen, ae1, a7, f3, m6};
    // Bids sort as numbers too: 5 before 12 before 31, which a text sort would not give.
    QTest::newRow("入札数") << int(ClosedPricesWindow::BidsColumn) << QStringList{ae1, pen, f3, a7, m6};
    // End times sort from the earliest end to the latest, and on the same day 08:05 comes before
    // 22:17.
    QTest::newRow("終了日時") << int(ClosedPricesWindow::EndTimeColumn) << QStringList{ae1, m6, a7, f3, pen};
    // Titles sort by their text: Canon, Leica, MINOLTA, Nikon, OLYMPUS.
    QTest::newRow("商品名") << int(ClosedPricesWindow::TitleColumn) << QStringList{ae1, m6, a7, f3, pen};
}

void TestClosedPricesWindow::tableOrderAfterHeaderClicks()
{
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    ScriptedDialogs dialogs;
    ClosedPricesWindow window(Summary(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tblRows"));
    QVERIFY(table != nullptr);
    QCOMPARE(Titles(*table).first(), QStringLiteral("Nikon F3 アイレベル")); // the site's order at first

    ClickHeader(*table, column);
    QCOMPARE(Titles(*table), ascending);
    ClickHeader(*table, column);
    // A second click on the same header reverses the whole order, so in price order the row
    // without a price comes last.
    QStringList descending(ascending.rbegin(), ascending.rend());
    QCOMPARE(Titles(*table), descending);
}

void TestClosedPricesWindow::doubleClickOpensTheItemPageOfTheSortedRow()
{
    ScriptedDialogs dialogs;
    ClosedPricesWindow window(Summary(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tblRows"));
    ClickHeader(*table, ClosedPricesWindow::PriceColumn);
    ClickHeader(*table, ClosedPricesWindow::PriceColumn); // highest first: Leica M6
    const QRect cell = table->visualItemRect(table->item(0, ClosedPricesWindow::PriceColumn));
    // An item view takes a double click on the item its press chose.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The address is the pageUrl of k4, the Leica row now on top, and it goes to OpenAddress;
    // nothing goes to OpenDocument.
    QCOMPARE(dialogs.openedAddresses, QStringList{QStringLiteral("https://auctions.yahoo.co.jp/jp/auction/k4")});
    QVERIFY(dialogs.opened.isEmpty());
}

void TestClosedPricesWindow::thumbnailsOfSavedImages()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString imagePath = folder.filePath(QStringLiteral("k2.jpg"));
    // A plain 120 × 90 image saved as JPEG under the name of k2, the second row.
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(imagePath, "JPG"));
    engine::ClosedSummary summary = Summary();
    summary.rows[1].imagePath = imagePath.toStdString();
    summary.rows[2].imagePath = folder.filePath(QStringLiteral("missing.jpg")).toStdString();
    ScriptedDialogs dialogs;
    // The window is never shown here: the thumbnails are expected to be in the table as soon as it
    // is constructed.
    ClosedPricesWindow window(summary, dialogs);
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("tblRows"));
    const QVariant thumbnail = table->item(1, ClosedPricesWindow::ThumbnailColumn)->data(Qt::DecorationRole);
    QVERIFY(thumbnail.canConvert<QPixmap>());
    // The 120 × 90 image is expected at 48 × 36, the same 4:3 shape at a smaller size.
    QCOMPARE(thumbnail.value<QPixmap>().size(), QSize(48, 36));
    QVERIFY(!table->item(0, ClosedPricesWindow::ThumbnailColumn)->data(Qt::DecorationRole).isValid());
    // Row 0 has no image path and row 2 names a file that does not exist; neither is expected to
    // get a decoration.
    QVERIFY(!table->item(2, ClosedPricesWindow::ThumbnailColumn)->data(Qt::DecorationRole).isValid());
}

void TestClosedPricesWindow::buttonsOpenTheCsvAndClose()
{
    ScriptedDialogs dialogs;
    ClosedPricesWindow window(Summary(), dialogs);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* openCsv = window.findChild<QPushButton*>(QStringLiteral("btnOpenCsv"));
    auto* close = window.findChild<QPushButton*>(QStringLiteral("btnClose"));
    QVERIFY(openCsv != nullptr && close != nullptr);
    QTest::mouseClick(openCsv, Qt::LeftButton);
    // Opening the CSV hands csvPath to OpenDocument and leaves the window open; only the close
    // button hides it.
    QCOMPARE(dialogs.opened, QStringList{QStringLiteral("/tmp/closed/落札相場.csv")});
    QVERIFY(window.isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestClosedPricesWindow)
#include "TestClosedPricesWindow.moc"
