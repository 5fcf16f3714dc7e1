// The numeric price edit.
#include "app/TMyEdit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

TMyEdit::TMyEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(8);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Typed and pasted text alike: ASCII digits only.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), this));
    setAttribute(Qt::WA_InputMethodEnabled, false);
}
