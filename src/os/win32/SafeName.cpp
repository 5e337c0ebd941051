#include "os/SafeName.h"

namespace os {

namespace {

// The names Windows gives to devices in every folder, whatever follows a dot
// ("NUL.txt" is the device too) and with spaces before it. The digit may
// also be one of the superscripts ¹ ² ³.
bool isDeviceName(const QString& name) {
    QString stem = name.section(QLatin1Char('.'), 0, 0).toUpper();
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                        QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    if (stem.size() != 4 ||
        !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar digit = stem.at(3);
    return (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) || digit == QChar(0x00B9) ||
           digit == QChar(0x00B2) || digit == QChar(0x00B3);
}

} // namespace

QString reservedNameReason(const QString& name) {
    if (isDeviceName(name))
        return QStringLiteral("a device name");
    // Windows drops them when it opens the file, so another name would be written.
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("ends in a dot or a space");
    return {};
}

} // namespace os
