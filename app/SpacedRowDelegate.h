// The rows of the category tree, tall enough that the tick boxes of neighbouring rows never touch.
#pragma once

#include <QStyledItemDelegate>

class SpacedRowDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
