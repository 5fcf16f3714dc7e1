// Row height of the category tree: the tick box with three pixels above and below.
#include "app/SpacedRowDelegate.h"

#include <algorithm>

#include <QApplication>
#include <QStyle>
#include <QWidget>

QSize SpacedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int box = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
    size.setHeight(std::max(size.height(), box + 6));
    return size;
}
