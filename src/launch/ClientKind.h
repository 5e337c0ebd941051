#pragma once

#include <QString>
#include <QStringList>

namespace launch {

// The two game clients the launcher serves, told apart by the game type.
enum class ClientKind { Cocos, Unity };

ClientKind clientKindFor(const QString& gameType);
QString mainProgramName(ClientKind kind);
// Folder marks and file marks that together make a game folder.
QStringList folderMarks(ClientKind kind);
QStringList fileMarks(ClientKind kind);
// The parameter file's place inside the game folder, with native separators.
QString paramFileRelativePath(ClientKind kind);

} // namespace launch
