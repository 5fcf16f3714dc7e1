// The 落札相場 window: what a closed search's items sold for, as a histogram of 落札価格, the figures
// of the run's report line and the rows in a sortable table. Shown after a closed run with rows.
#pragma once

#include <QDialog>

#include "engine/output/ClosedSummary.h"

class Dialogs;
class QChartView;
class QLabel;
class QTableWidget;

class ClosedPricesWindow : public QDialog
{
    Q_OBJECT

  public:
    // The table's columns, left to right.
    enum Column
    {
        ThumbnailColumn,
        TitleColumn,
        PriceColumn,
        BidsColumn,
        EndTimeColumn,
        ColumnCount
    };

    // Double clicks and the CSV button go through dialogs (the desktop's browser and opener).
    ClosedPricesWindow(engine::ClosedSummary summary, Dialogs& dialogs, QWidget* parent = nullptr);

  private:
    QChartView* BuildChart();
    QTableWidget* BuildTable();
    void OpenItemPage(int row);

    engine::ClosedSummary summary_;
    Dialogs& dialogs_;
    QTableWidget* table_ = nullptr;
};
