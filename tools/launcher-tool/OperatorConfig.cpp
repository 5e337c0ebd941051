/*
 * Ties the operator's CONFIG.json to the configuration record through one table, configMembers().
 * The table's names are looked up among the record's fields to build operatorFields(), the list
 * both the checker and the reader hand to config::fieldsFromJson. configProblems gathers all it
 * finds in a JSON object, while readOperatorConfig stops at the first bad value and returns the
 * filled record. configReference prints the same table as documentation, so what is accepted and
 * what is documented can't drift apart.
 */
#include "OperatorConfig.h"

#include "ToolSupport.h"

#include <variant>

namespace {

using Record = config::OperatorConfiguration;
using Field = config::RecordField<Record>;

// Linear search by exact, case-sensitive name. The returned reference points into the list from
// Record::fields(), so that list has to outlive the caller's use of it.
const Field& recordField(const char* name) {
    for (const Field& field : Record::fields())
        if (qstrcmp(field.name, name) == 0)
            return field;
    // A name that matches no field is a mistake in the table, not in the operator's input, so it
    // ends the program instead of going through failInput.
    qFatal("CONFIG.json names %s, which the record does not have", name);
}

// The record fields CONFIG.json fills: those of configMembers().
const config::RecordFields<Record>& operatorFields() {
    // Built on the first call and kept. It is a subset of the record's fields: a field without a
    // table entry, such as the skin's offset, counts as an unknown member when CONFIG.json names
    // it.
    static const auto fields = [] {
        config::RecordFields<Record> chosen;
        for (const ConfigMember& member : configMembers())
            chosen.append(recordField(member.name));
        return chosen;
    }();
    return fields;
}

// Null when the field isn't text; configReference takes that to mean a 32-bit whole number.
const config::TextField<Record>* textField(const Field& field) {
    return std::get_if<config::TextField<Record>>(&field.member);
}

} // namespace

const QList<ConfigMember>& configMembers() {
    // An entry added here is at once accepted by the checker and the reader and listed in the
    // reference. Its name must equal a record field's name, or recordField aborts.
    static const QList<ConfigMember> members = {
        {"sTitle", true,
         "the launcher's title: the instance lock, the backdrop's caption and the names of the "
         "player's settings, server-list cache and run-log files"},
        {"ServerListURL", true,
         "the catalogue service's address (its gateway); \"local\" selects the local test "
         "catalogue"},
        {"ServerListURL2", false, "the first backup catalogue address"},
        {"ServerListURL3", false, "the second backup catalogue address"},
        {"sAppName", true,
         "the application name: the file name (without \".exe\") of the launcher's copy in the "
         "game folder and of the desktop shortcut, and the game name in account requests and "
         "package downloads"},
        {"sHomePage", false, "the operator's home page; only written to the run log"},
        {"sConfigAddress", false, "a configuration address; only written to the run log"},
        {"sGameAddress", false, "the mod list address handed to the game client (\"modlist\")"},
        {"sSignKey", false, "the signing key handed to the game client (\"signkey\")"},
        {"nGMNum", false,
         "the operator number: \"gm\" for the game client and the package downloader"},
        {"nGMChannel", false,
         "the channel number: the registry value and default name of the game folder, and "
         "\"channel\" for the game client and the package downloader"},
        {"sPlatform", false, "the account platform's \"platform\" request parameter"},
        {"sCpGameId", false, "the account platform's \"cpgameid\" request parameter"},
        {"sSubject", false,
         "the account platform's \"subject\" request parameter; \"devo_subject\" for the game "
         "client"},
        {"sGameId", false,
         "the account platform's \"game_id\" request parameter; \"devo_game_id\" for the game "
         "client"},
        {"sAgentId", false,
         "the account platform's \"agent_id\" request parameter; \"devo_agent_id\" for the game "
         "client"},
        {"sPromoteId", false,
         "the account platform's \"promote_id\" request parameter, sent only when not empty; "
         "\"promote_id\" for the game client"},
        {"sSdkAppId", false, "\"sdkAppid\" for the game client, when not empty"},
        {"sSdkAppKey", false, "\"sdkAppkey\" for the game client, when not empty"},
        {"sSdkChannel", false, "\"sdkChannel\" for the game client, when not empty"},
    };
    return members;
}

QStringList configProblems(const QJsonObject& json) {
    QStringList problems;
    // First pass: presence. A required member of the wrong type, say a number for "sTitle", gets
    // through here and is left to the second pass.
    for (const ConfigMember& member : configMembers()) {
        const QString name = QString::fromLatin1(member.name);
        if (!member.required)
            continue;
        if (!json.contains(name))
            problems << QStringLiteral("\"%1\" is required and missing").arg(name);
        else if (json.value(name).isString() && json.value(name).toString().isEmpty())
            problems << QStringLiteral("\"%1\" is required and empty").arg(name);
    }
    // Second pass: names and values. fieldsFromJson reports one error a call, so the members go in
    // one at a time, with a fresh record, and a bad one can't hide the next. For {"sTitle": "",
    // "foo": 1} the first pass reports sTitle as empty and ServerListURL and sAppName as missing;
    // this one reports foo.
    for (auto it = json.begin(); it != json.end(); ++it) {
        Record record;
        const auto read =
            config::fieldsFromJson(record, QJsonObject{{it.key(), it.value()}}, operatorFields());
        if (!read)
            problems << read.error();
    }
    return problems;
}

config::OperatorConfiguration readOperatorConfig(const QString& path) {
    Record record;
    // Required members aren't checked here: a file without "sTitle" still gives a record. Callers
    // that need them run configProblems first, as runPack does.
    const auto parsed = config::fieldsFromJson(record, readJsonObject(path), operatorFields());
    if (!parsed)
        failInput(QStringLiteral("%1: %2").arg(path, parsed.error()));
    return record;
}

QString configReference() {
    QString out = QStringLiteral("| member | type | required or default | meaning |\n"
                                 "|---|---|---|---|\n");
    for (const ConfigMember& member : configMembers()) {
        const config::TextField<Record>* text = textField(recordField(member.name));
        const QString type =
            text ? QStringLiteral("text, at most %1 bytes in the code page").arg(text->capacity)
                 : QStringLiteral("whole number (32-bit)");
        const QString presence = member.required ? QStringLiteral("required")
                                 : text          ? QStringLiteral("\"\"")
                                                 : QStringLiteral("0");
        // The four texts go into one arg() call, which fills the places in a single pass, so a
        // percent sign in a meaning isn't taken for a placeholder. A "|" in a meaning would split
        // the table cell.
        out += QStringLiteral("| `%1` | %2 | %3 | %4 |\n")
                   .arg(QString::fromLatin1(member.name), type, presence,
                        QString::fromUtf8(member.meaning));
    }
    return out;
}
