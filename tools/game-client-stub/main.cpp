// Stands in for the game client: reads the launch record from its one
// argument and the parameter file from its own folder, and writes what it
// read to launch-check.json beside itself.
#include "config/BuildSettings.h"
#include "launch/LaunchRecord.h"
#include "launch/ParamFile.h"
#include "os/AnsiCodec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

// What cannot be read is noted under "errors" and still exits with 0; 1 means that the result file
// itself could not be written.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const config::BuildSettings& settings = config::BuildSettings::compiledIn();
    os::setAnsiCodePage(settings.AnsiCodePage);
    const config::KeyRing keys(settings);
    const QDir folder(QCoreApplication::applicationDirPath());

    QJsonObject check;
    QJsonArray errors;
    check.insert(QStringLiteral("argv"), QJsonArray::fromStringList(app.arguments()));
    check.insert(QStringLiteral("cwd"), QDir::currentPath());

    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() == 1) {
        const auto record = launch::DecryptLaunchRecord(arguments.constFirst().toLatin1(), keys);
        if (record)
            check.insert(QStringLiteral("launchRecord"),
                         config::fieldsToJson(*record, launch::LaunchRecord::fields()));
        else
            errors.append(record.error());
    } else {
        // Started without an argument, this records "expected one argument, got 0".
        errors.append(QStringLiteral("expected one argument, got %1").arg(arguments.size()));
    }

    // Either client kind's place for the parameter file.
    for (const QString& relative :
         {QStringLiteral("env.json"), QStringLiteral("hyVok3D_Data/StreamingAssets/env.json")}) {
        const QString path = folder.filePath(relative);
        // A missing file is no error. If both places hold one, the second replaces the first's
        // "envPath" and "env".
        if (!QFile::exists(path))
            continue;
        const auto text = launch::ReadParamFile(path, settings.ParamFileKey);
        if (!text) {
            errors.append(text.error());
            continue;
        }
        check.insert(QStringLiteral("envPath"), relative);
        // Text that is not a JSON object leaves "env" as an empty object.
        check.insert(QStringLiteral("env"), QJsonDocument::fromJson(text->toUtf8()).object());
    }
    // Inserted after the loop because the array is copied by value, so errors appended later would
    // be missing.
    check.insert(QStringLiteral("errors"), errors);

    // The file appears under its name only at commit(), so a reader never meets a half-written
    // one.
    QSaveFile out(folder.filePath(QStringLiteral("launch-check.json")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(check).toJson(QJsonDocument::Indented));
    // commit() also fails after an earlier write error, which is why write() goes unchecked.
    return out.commit() ? 0 : 1;
}
