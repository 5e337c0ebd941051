/*
 * Derives everything that differs between the two game clients, such as program name, identifying
 * marks and parameter file, from one kind chosen by the game type.
 */
#include "launch/ClientKind.h"

#include <QDir>

namespace launch {

ClientKind clientKindFor(const QString& gameType) {
    // The match is exact and case-sensitive; any other text, an empty one included, selects Cocos.
    return gameType == QLatin1String("vq25D") ? ClientKind::Unity : ClientKind::Cocos;
}

QString mainProgramName(ClientKind kind) {
    return kind == ClientKind::Unity ? QStringLiteral("hyVok3D.exe") : QStringLiteral("Game.exe");
}

QStringList folderMarks(ClientKind kind) {
    if (kind == ClientKind::Unity)
        return {QStringLiteral("hyVok3D_Data"), QStringLiteral("MonoBleedingEdge")};
    return {QStringLiteral("mod_launcher"), QStringLiteral("mod_fgvq")};
}

QStringList fileMarks(ClientKind kind) {
    if (kind == ClientKind::Unity)
        return {QStringLiteral("UnityPlayer.dll"), QStringLiteral("WinPixEventRuntime.dll")};
    return {QStringLiteral("libcocos2d.dll")};
}

QString paramFileRelativePath(ClientKind kind) {
    // Literals use forward slashes; the conversion turns them into backslashes on Windows.
    return QDir::toNativeSeparators(kind == ClientKind::Unity
                                        ? QStringLiteral("hyVok3D_Data/StreamingAssets/env.json")
                                        : QStringLiteral("env.json"));
}

} // namespace launch
