#pragma once

#include "config/OperatorConfiguration.h"

#include <QJsonObject>
#include <QList>
#include <QStringList>

// One member of the operator's CONFIG.json: the record field of the same
// name, whether a launcher cannot do without it, and what it does.
struct ConfigMember {
    const char* name;
    bool required;
    const char* meaning;
};

// Every member CONFIG.json may have, in the record's order; the skin
// position is not among them (pack fills it).
const QList<ConfigMember>& configMembers();

// What is wrong with a CONFIG.json object: every missing required member (or
// empty required text), every unknown member, every value of the wrong type
// or size. Empty when it passes.
QStringList configProblems(const QJsonObject& json);

// The operator's CONFIG.json as the record it fills. Missing members are
// empty or 0; unknown members and bad values are refused.
config::OperatorConfiguration readOperatorConfig(const QString& path);

// The members as a Markdown table: name, type, required or default, meaning.
QString configReference();
