/*
 * Keeps the printed lines with their kinds in call order, so a test can compare the texts alone or
 * look at the kind of a single line.
 */
#pragma once

#include "runlog/Print.h"

#include <QList>
#include <QStringList>

namespace testsupport {

// The controller's Print as a test reads it.
class RecordingPrinter : public runlog::IPrintSink {
public:
    struct Line {
        QString text;
        runlog::MessageKind type;
    };
    void Print(const QString& text, runlog::MessageKind type) override {
        lines.append({text, type});
    }

    QStringList texts() const {
        QStringList all;
        for (const Line& line : lines)
            all.append(line.text);
        return all;
    }

    QList<Line> lines;
};

} // namespace testsupport
