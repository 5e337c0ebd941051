#pragma once

#include "catalogue/ServerConfiguration.h"

#include <QHash>
#include <QString>

namespace update {

enum class OnDemandState { Normal, Downloading, Downloaded };

// An update item kept for fetching when it is needed.
struct OnDemandItem {
    QString FileName; // upper-cased
    OnDemandState State = OnDemandState::Normal;
    QString Url;
    QString Path;
    bool Zip = false;
    bool MiniServer = false;
    catalogue::DownloadKind DownKind = catalogue::DownloadKind::Http;
};

// The on-demand registry: items by their upper-cased file name, the first
// record of a name winning.
class OnDemandItems {
public:
    // False when the name is recorded already.
    bool AddFile(const QString& FileName, const QString& Url, catalogue::DownloadKind DownKind,
                 bool Zip, bool MiniServer, const QString& Path);
    // Null when the name is not recorded.
    const OnDemandItem* FindFile(const QString& FileName) const;
    int Count() const { return static_cast<int>(m_items.size()); }

private:
    QHash<QString, OnDemandItem> m_items;
};

} // namespace update
