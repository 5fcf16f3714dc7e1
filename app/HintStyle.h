// The window's style for its help icons.
#pragma once

#include <QProxyStyle>

// Hints that appear at once and stay for a minute. The help icons keep their colours while their
// group box is locked for a run, as the design's images do.
class HintStyle : public QProxyStyle
{
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* option) const override
    {
        if (mode == QIcon::Disabled)
            return pixmap;
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    }
};
