// The numeric edit of the price bounds: digits only, at most 8 of them, right-aligned.
#pragma once

#include <QLineEdit>

class TMyEdit : public QLineEdit
{
    Q_OBJECT
  public:
    explicit TMyEdit(QWidget* parent = nullptr);
};
