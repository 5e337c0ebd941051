#pragma once

#include <QString>

namespace os {

QString desktopFolder();

// A desktop link named `title` to `target`; an existing link of that title is
// left as it is. Answers whether a link exists afterwards.
bool createDesktopShortcut(const QString& target, const QString& title,
                           const QString& folder = desktopFolder());

} // namespace os
