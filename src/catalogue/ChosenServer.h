#pragma once

#include <QByteArray>
#include <QString>

namespace catalogue {

// The server a gate connection was last started to; the game start reads it.
struct ChosenServer {
    QString name;
    QByteArray key; // the key text as the server list holds it
    QString address;
    qint32 port = 0;
};

} // namespace catalogue
