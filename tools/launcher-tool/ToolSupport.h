#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// What a subcommand ends with when it cannot do its work: exit code 2 for a
// usage error (a usage line follows), 1 for bad input or a check that failed
// (one sentence).
struct ToolError {
    enum Kind { Usage = 2, Input = 1 };
    Kind kind;
    QString message;
};

[[noreturn]] void failUsage(const QString& message);
[[noreturn]] void failInput(const QString& message);

// One option of a subcommand: its name with the dashes ("--output"), the
// placeholder of its value (empty for a switch; "DEST SRC" for an option that
// takes two words and may repeat) and what it does.
struct Option {
    const char* name;
    const char* valueName;
    const char* help;
};

// Positional words and options ("--name value" or "--name=value"), checked
// against what the subcommand accepts.
class Arguments {
public:
    Arguments(const QStringList& words, const QList<Option>& options);

    QStringList positional;

    bool has(const QString& option) const { return m_options.contains(option); }
    bool flag(const QString& option) const { return m_flags.contains(option); }
    QString value(const QString& option) const { return m_options.value(option); }
    // The words of every use of a two-word option, in order.
    QStringList words(const QString& option) const { return m_words.value(option); }
    QString required(const QString& option) const;
    // A whole number within [min, max], or `fallback` when absent.
    qint64 integer(const QString& option, qint64 min, qint64 max, qint64 fallback) const;

private:
    QHash<QString, QString> m_options;
    QSet<QString> m_flags;
    QHash<QString, QStringList> m_words;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
QJsonObject readJsonObject(const QString& path);
// Standard input as UTF-8 text, without one final line break.
QString readStandardInputLine();
void printText(const QString& text);
// One line on standard error, with control characters escaped.
void printError(const QString& text);
// Text from outside shown on one line: line breaks, control characters and
// lone surrogates as \n, \r, \t, \xNN or \uNNNN.
QString escapedLine(const QString& text);
void printJson(const QJsonObject& object);
