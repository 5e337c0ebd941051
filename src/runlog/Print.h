#pragma once

#include <QString>

namespace runlog {

// How a status line is shown to the player: lime, red or yellow.
enum TMessageType { mtNormal = 0, mtError = 1, mtWaringin = 2 };

// The controller's Print, as the lower layers reach it.
class IPrintSink {
public:
    virtual ~IPrintSink() = default;
    virtual void Print(const QString& text, TMessageType type) = 0;
};

} // namespace runlog
