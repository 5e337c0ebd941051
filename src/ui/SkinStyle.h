#pragma once

#include <QProxyStyle>

namespace ui {

// The look of every skinned control: Fusion, under which the skin's palette
// colours hold (a native style would ignore them), with the password
// character the skin gives an edit box.
class SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    SkinStyle();

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;
};

} // namespace ui
