#pragma once

#include "catalogue/Collections.h"

#include <QByteArray>
#include <QString>

namespace catalogue {

// One game server, that is one login gate.
class ServerEntry : public CollectionItem {
public:
    using CollectionItem::CollectionItem;

    qint32 Port = 0;
    QString Host;
    QString ServerName;
    QString GroupName;
    QByteArray Key; // enciphered text form
    QString DisplayName;
    bool Active = true;
    QString Srvid;
    qint32 State = 0;
    QString IP;

    // The server's own image index stands in for the base item's.
    int ImageIndex() const override { return m_imageIndex; }
    void setImageIndex(int index) override { m_imageIndex = index; }

    QString StateText() const;
    void AssignTo(CollectionItem* dest) const override;

private:
    int m_imageIndex = -1;
};

} // namespace catalogue
