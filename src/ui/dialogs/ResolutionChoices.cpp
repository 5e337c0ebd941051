/*
 * Turns display modes into the "1920x1080" style texts of the resolution list and back into sizes.
 * displayModesOrScreenSize() gathers the modes, resolutionItems() filters and sorts them, and
 * resolutionIndexFor() picks the entry to select. Both the list and the lookup build their text
 * with itemText(), so an exact string match is enough to find a size.
 */
#include "ui/dialogs/ResolutionChoices.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace ui {

namespace {

QString itemText(int width, int height) {
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

} // namespace

// Modes 1920x1080, 640x480, 1024x768 and 1920x1080 again give "1024x768", "1920x1080": the repeat
// is dropped and 640 is not above the limit.
QStringList resolutionItems(const std::vector<os::DisplayMode>& modes) {
    std::vector<os::DisplayMode> kept;
    for (const os::DisplayMode& mode : modes) {
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const os::DisplayMode& k) {
            return k.width == mode.width && k.height == mode.height;
        });
        if (mode.width > 640 && !seen)
            kept.push_back(mode);
    }
    std::sort(kept.begin(), kept.end(), [](const os::DisplayMode& a, const os::DisplayMode& b) {
        return a.width != b.width ? a.width < b.width : a.height < b.height;
    });
    QStringList items;
    for (const os::DisplayMode& mode : kept)
        items.append(itemText(mode.width, mode.height));
    if (items.isEmpty())
        items = {QStringLiteral("800x600"), QStringLiteral("1024x768")};
    return items;
}

int resolutionIndexFor(const QStringList& items, int width, int height) {
    if (items.isEmpty())
        return -1;
    if (const qsizetype current = items.indexOf(itemText(width, height)); current >= 0)
        return static_cast<int>(current);
    // indexOf() gives -1 when "1024x768" is absent, and the maximum with 0 turns that into the
    // first item.
    return static_cast<int>(std::max<qsizetype>(items.indexOf(QStringLiteral("1024x768")), 0));
}

std::vector<os::DisplayMode> displayModesOrScreenSize() {
    std::vector<os::DisplayMode> modes = os::primaryDisplayModes();
    if (modes.empty())
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            // Qt reports the size in logical pixels. A 1536x864 screen at ratio 1.25 becomes
            // 1920x1080, rounded to whole pixels.
            const QSize size = screen->size() * screen->devicePixelRatio();
            modes.push_back({size.width(), size.height()});
        }
    return modes;
}

std::optional<QSize> parseResolution(const QString& item) {
    const QStringList parts = item.split(QLatin1Char('x'));
    // "800x600x2" has three parts and stops here; "800x" has two, but its empty height fails
    // toInt().
    if (parts.size() != 2)
        return std::nullopt;
    bool widthOk = false, heightOk = false;
    const int width = parts[0].toInt(&widthOk);
    const int height = parts[1].toInt(&heightOk);
    if (!widthOk || !heightOk)
        return std::nullopt;
    return QSize(width, height);
}

} // namespace ui
