/*
 * Writes the text to Qt's debug log without added quotes.
 */
#include "os/DebugOutput.h"

#include <QDebug>

namespace os {

void debugOutput(const QString& text) {
    qDebug().noquote() << text;
}

} // namespace os
