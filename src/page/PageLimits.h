#pragma once

#include <QtGlobal>

// What an operator's page may take of the player's machine. Real news pages
// stay far below these; a larger or deeper one shows as a link instead.
namespace page::limits {

inline constexpr qint64 kMaxPageBytes = 2 * 1024 * 1024;
inline constexpr int kMaxResources = 64; // style sheets and pictures together
inline constexpr qint64 kMaxResourceBytes = 4 * 1024 * 1024;
inline constexpr int kMaxRedirects = 5;
// Elements nested inside each other: the layout recurses once per level.
inline constexpr int kMaxNesting = 256;
// Rounds of style sheets that import further style sheets.
inline constexpr int kMaxImportRounds = 4;
// Table cells may span at most this many columns or rows.
inline constexpr int kMaxSpan = 64;

} // namespace page::limits
