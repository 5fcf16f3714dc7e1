// The 落札相場 window: chart, figures, table and its two buttons, all built from the run's summary.
#include "app/ClosedPricesWindow.h"

#include <algorithm>
#include <cmath>

#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "app/Dialogs.h"

namespace {

// The thumbnail's side in pixels; it also sets the table's icon size, the row height (plus 4) and
// the image column's width (plus 8).
constexpr int kThumbnailSize = 48;
// The sort key of an item; a row without a number sorts before every number.
constexpr int kSortRole = Qt::UserRole;
// Holds the item page's address on the title cell; it moves with the item when the table is
// sorted, so OpenItemPage finds the row's own address.
constexpr int kAddressRole = Qt::UserRole + 1;

// An item that sorts by its number where it has one, else by its text.
class SortedItem : public QTableWidgetItem
{
  public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(kSortRole);
        const QVariant theirs = other.data(kSortRole);
        // Numbers are compared only when both items have a sort key; the image, title and end-time
        // items have none and compare by text.
        if (mine.isValid() && theirs.isValid())
            return mine.toLongLong() < theirs.toLongLong();
        return QTableWidgetItem::operator<(other);
    }
};

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

QString Yen(long long amount)
{
    // Digits are grouped by the Japanese locale and 円 is added: 1234567 gives "1,234,567円".
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(static_cast<qlonglong>(amount)) + QStringLiteral("円");
}

SortedItem* NumberItem(const std::optional<long long>& value, const QString& text)
{
    auto* item = new SortedItem(text);
    // A missing value is stored as -1, so it sorts before every price or bid count, including 0.
    item->setData(kSortRole, value ? static_cast<qlonglong>(*value) : -1LL);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// A tick interval of about five steps over max, in whole units.
qreal CountInterval(int max)
{
    // For example, max 23 gives (23 + 4) / 5 = 5, a tick every 5; max 0 gives 1.
    return std::max(1, (max + 4) / 5);
}

} // namespace

ClosedPricesWindow::ClosedPricesWindow(engine::ClosedSummary summary, Dialogs& dialogs, QWidget* parent)
    : QDialog(parent), summary_(std::move(summary)), dialogs_(dialogs)
{
    setObjectName(QStringLiteral("ClosedPricesWindow"));
    setWindowTitle(QStringLiteral("落札相場"));
    resize(900, 760);

    auto* figures = new QLabel(Utf8(engine::FiguresLine(summary_.figures)), this);
    figures->setObjectName(QStringLiteral("lblFigures"));
    figures->setWordWrap(true);
    figures->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* openCsv = buttons->addButton(QStringLiteral("CSVを開く"), QDialogButtonBox::ActionRole);
    openCsv->setObjectName(QStringLiteral("btnOpenCsv"));
    // The button works only when the run wrote a CSV.
    openCsv->setEnabled(!summary_.csvPath.empty());
    QPushButton* close = buttons->addButton(QStringLiteral("閉じる"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("btnClose"));
    connect(openCsv, &QPushButton::clicked, this, [this] { dialogs_.OpenDocument(Utf8(summary_.csvPath)); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    // The stretch factors 3 and 4 share the spare height between the chart and the table.
    layout->addWidget(BuildChart(), 3);
    layout->addWidget(figures);
    layout->addWidget(BuildTable(), 4);
    layout->addWidget(buttons);
}

QChartView* ClosedPricesWindow::BuildChart()
{
    // Rows without a price are left out of the distribution.
    std::vector<long long> prices;
    for (const engine::ClosedSummaryRow& row : summary_.rows) {
        if (row.price)
            prices.push_back(*row.price);
    }
    const std::vector<engine::PriceBin> bins = engine::PriceHistogram(prices);

    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("落札価格の分布"));
    chart->legend()->hide();

    auto* upper = new QLineSeries;
    upper->setObjectName(QStringLiteral("histogram"));
    // The price axis is labelled at the bins' edges in yen, digits grouped by three (a value axis
    // formats its numbers printf-style, without grouping).
    auto* xAxis = new QCategoryAxis;
    xAxis->setObjectName(QStringLiteral("priceAxis"));
    xAxis->setTitleText(QStringLiteral("落札価格"));
    xAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    auto* yAxis = new QValueAxis;
    yAxis->setObjectName(QStringLiteral("countAxis"));
    yAxis->setTitleText(QStringLiteral("件数"));
    yAxis->setLabelFormat(QStringLiteral("%d"));
    int highest = 0;
    if (!bins.empty()) {
        const double first = static_cast<double>(bins.front().from);
        // Every bin is drawn as wide as the first one, whose edges are both inclusive: from 1000
        // to 1999 gives width 1000.
        double width = static_cast<double>(bins.front().to) - first + 1;
        double start = first;
        // One bin of one price: a bar around it, the price its only label.
        const bool onePrice = bins.size() == 1 && bins.front().from == bins.front().to;
        if (onePrice) {
            // For example, a single price of 5000 gives width 500, a bar from 4750 to 5250 and an
            // axis from 4500 to 5500.
            width = std::max(1.0, std::floor(first / 10));
            start = first - width / 2;
        }
        // The outline starts at zero, steps up to each bin's count across its width and ends back
        // at zero, and the area series fills below it.
        upper->append(start, 0);
        for (size_t i = 0; i < bins.size(); ++i) {
            const double from = start + width * static_cast<double>(i);
            upper->append(from, bins[i].count);
            upper->append(from + width, bins[i].count);
            highest = std::max(highest, bins[i].count);
        }
        const double end = start + width * static_cast<double>(bins.size());
        upper->append(end, 0);
        if (onePrice) {
            xAxis->setRange(first - width, first + width);
            xAxis->setStartValue(first - width);
            xAxis->append(Yen(bins.front().from), first);
        } else {
            xAxis->setRange(start, end);
            // The first edge is labelled as the end of a category too narrow to see.
            xAxis->setStartValue(start - width / 1000);
            // At most about eight labels: 20 bins give step 3 and labels at edges 0, 3, ... 18,
            // and since 20 / 3 = 6 is over 5 they are slanted.
            const size_t step = (bins.size() + 7) / 8;
            for (size_t i = 0; i <= bins.size(); i += step)
                xAxis->append(
                    Yen(bins.front().from + static_cast<long long>(i) * (bins.front().to - bins.front().from + 1)),
                    start + width * static_cast<double>(i));
            xAxis->setLabelsAngle(bins.size() / step > 5 ? -45 : 0);
        }
    }
    const qreal interval = CountInterval(highest);
    yAxis->setTickType(QValueAxis::TicksDynamic);
    yAxis->setTickAnchor(0);
    yAxis->setTickInterval(interval);
    // The top is rounded up to a whole number of intervals, at least one: highest 23 with interval
    // 5 gives 25; an empty chart gives 0 to 1.
    yAxis->setRange(0, interval * std::max(1.0, std::ceil(highest / interval)));

    auto* area = new QAreaSeries(upper);
    // The area series does not own its boundary line.
    upper->setParent(area);
    area->setObjectName(QStringLiteral("histogramArea"));
    area->setBrush(QColor(0x4a, 0x86, 0xc8, 0xb0));
    area->setPen(QPen(QColor(0x1f, 0x4e, 0x79), 1.5));
    chart->addSeries(area);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    area->attachAxis(xAxis);
    area->attachAxis(yAxis);

    auto* view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("chartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(260);
    return view;
}

QTableWidget* ClosedPricesWindow::BuildTable()
{
    // Kept in table_ so OpenItemPage can read the clicked row.
    table_ = new QTableWidget(static_cast<int>(summary_.rows.size()), ColumnCount, this);
    table_->setObjectName(QStringLiteral("tblRows"));
    table_->setHorizontalHeaderLabels({QStringLiteral("画像"), QStringLiteral("商品名"), QStringLiteral("落札価格"),
                                       QStringLiteral("入札数"), QStringLiteral("終了日時")});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    table_->verticalHeader()->setDefaultSectionSize(kThumbnailSize + 4);
    table_->verticalHeader()->hide();
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (int row = 0; row < table_->rowCount(); ++row) {
        const engine::ClosedSummaryRow& item = summary_.rows[static_cast<size_t>(row)];
        auto* thumbnail = new SortedItem;
        // A missing or unreadable image leaves the cell without a picture.
        if (!item.imagePath.empty() && QFileInfo::exists(Utf8(item.imagePath))) {
            QPixmap image(Utf8(item.imagePath));
            if (!image.isNull())
                thumbnail->setData(Qt::DecorationRole, image.scaled(kThumbnailSize, kThumbnailSize, Qt::KeepAspectRatio,
                                                                    Qt::SmoothTransformation));
        }
        auto* title = new SortedItem(Utf8(item.title));
        title->setData(kAddressRole, Utf8(item.pageUrl));
        title->setToolTip(Utf8(item.pageUrl));
        table_->setItem(row, ThumbnailColumn, thumbnail);
        table_->setItem(row, TitleColumn, title);
        table_->setItem(row, PriceColumn, NumberItem(item.price, item.price ? Yen(*item.price) : QString()));
        table_->setItem(
            row, BidsColumn,
            NumberItem(item.bids, item.bids ? japanese.toString(static_cast<qlonglong>(*item.bids)) : QString()));
        table_->setItem(row, EndTimeColumn, new SortedItem(Utf8(item.endTime)));
    }
    // Sorting is turned on only after every cell is filled, so rows are not moved while they are
    // filled by index.
    table_->setSortingEnabled(true);
    // The site's own order stays until a header is clicked.
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Section -1 shows no indicator, so no column looks sorted at first.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->horizontalHeader()->setSectionResizeMode(TitleColumn, QHeaderView::Stretch);
    table_->resizeColumnToContents(PriceColumn);
    table_->resizeColumnToContents(EndTimeColumn);
    table_->setColumnWidth(ThumbnailColumn, kThumbnailSize + 8);
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { OpenItemPage(row); });
    return table_;
}

void ClosedPricesWindow::OpenItemPage(int row)
{
    // row is the row as currently shown, sorted or not, and its own title cell holds its address.
    const QTableWidgetItem* title = table_->item(row, TitleColumn);
    if (title == nullptr)
        return;
    const QString address = title->data(kAddressRole).toString();
    if (!address.isEmpty())
        dialogs_.OpenAddress(address);
}
