#pragma once

#include <QString>

namespace runlog {

// How a status line is shown to the player: lime, red or yellow.
enum class MessageKind { Normal, Error, Warning };

// The controller's Print, as the lower layers reach it.
class IPrintSink {
public:
    virtual ~IPrintSink() = default;
    virtual void Print(const QString& text, MessageKind type) = 0;
};

} // namespace runlog
