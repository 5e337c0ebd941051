#include "ui/ControlRegistry.h"

#include "ui/ActionButtons.h"
#include "ui/CheckImageButton.h"
#include "ui/Edits.h"
#include "ui/ImageButton.h"
#include "ui/Labels.h"
#include "ui/Lists.h"
#include "ui/OtherControls.h"
#include "ui/URLButton.h"
#include "ui/WebBrowser.h"

#include <QHash>
#include <functional>

namespace ui {

namespace {

using Factory = std::function<SkinControl*(QWidget*)>;

template <typename Control> Factory make() {
    return [](QWidget* parent) -> SkinControl* { return new Control(parent); };
}

const QHash<QByteArray, Factory>& factories() {
    static const QHash<QByteArray, Factory> table = {
        {"TuImageButton", make<TuImageButton>()},
        {"TuStartBtton", make<TuStartBtton>()},
        {"TuCloseButton", make<TuCloseButton>()},
        {"TuMinimizeButton", make<TuMinimizeButton>()},
        {"TuConfigButton", make<TuConfigButton>()},
        {"TuRegisterButton", make<TuRegisterButton>()},
        {"TuChangePassButton", make<TuChangePassButton>()},
        {"TuGetBackPassButton", make<TuGetBackPassButton>()},
        {"TuRepairButton", make<TuRepairButton>()},
        {"TuPhoneRepairButton", make<TuPhoneRepairButton>()},
        {"TuResolutionButton", make<TuResolutionButton>()},
        {"Tu360Btton", make<Tu360Btton>()},
        {"TuQQBtton", make<TuQQBtton>()},
        {"TuWeiXinBtton", make<TuWeiXinBtton>()},
        {"TuURLButton", make<TuURLButton>()},
        {"TCheckImageButton", make<TCheckImageButton>()},
        {"TLoginExchange", make<TLoginExchange>()},
        {"TuEdit", make<TuEdit>()},
        {"TuIDEdit", make<TuIDEdit>()},
        {"TuPWEdit", make<TuPWEdit>()},
        {"TuLable", make<TuLable>()},
        {"TuInfLable", make<TuInfLable>()},
        {"TuImage", make<TuImage>()},
        {"TuTreeView", make<TuTreeView>()},
        {"TuServerCombobox", make<TuServerCombobox>()},
        {"TuResolutionCombobox", make<TuResolutionCombobox>()},
        {"TuCurProgressBar", make<TuCurProgressBar>()},
        {"TuAllProgressBar", make<TuAllProgressBar>()},
        {"TuPhoneBtn", make<TuPhoneBtn>()},
        {"TuWebBrowser", make<TuWebBrowser>()},
    };
    return table;
}

} // namespace

SkinControl* createControl(const QByteArray& className, QWidget* parent) {
    const auto found = factories().constFind(className);
    return found == factories().cend() ? nullptr : (*found)(parent);
}

} // namespace ui
