#pragma once

#include "runlog/Print.h"

#include <QString>

namespace update {

enum class DownloadBar { Current, All };

// What the package downloader shows, as the controller offers it: the info
// label, the two progress bars and the server tree. Called on the UI thread
// only. A skin may lack a label or a bar; Has* tells.
class IDownloadView {
public:
    virtual ~IDownloadView() = default;
    virtual bool HasInfoLabel() const = 0;
    virtual bool HasBar(DownloadBar bar) const = 0;

    virtual void SetInfoLabel(const QString& text) = 0;
    // Lime for mtNormal, yellow for mtWaringin.
    virtual void SetInfoLabelColour(runlog::TMessageType colour) = 0;
    // Sizes are 64-bit; a view whose bars count in int scales them.
    virtual void SetBar(DownloadBar bar, qint64 minimum, qint64 position, qint64 maximum) = 0;
    virtual qint64 BarMaximum(DownloadBar bar) const = 0;
    virtual void SetBarToolTip(DownloadBar bar, const QString& text) = 0;
    virtual void EnableServerTree(bool enabled) = 0;
};

} // namespace update
