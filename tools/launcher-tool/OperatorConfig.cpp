#include "OperatorConfig.h"

#include "ToolSupport.h"

namespace {

const config::RecordFields<config::OperatorConfiguration>& operatorFields() {
    static const auto fields = [] {
        auto all = config::OperatorConfiguration::fields();
        all.removeIf(
            [](const auto& field) { return QByteArrayView(field.name).startsWith("nSkin"); });
        return all;
    }();
    return fields;
}

} // namespace

config::OperatorConfiguration readOperatorConfig(const QString& path) {
    config::OperatorConfiguration record;
    const auto parsed = config::fieldsFromJson(record, readJsonObject(path), operatorFields());
    if (!parsed)
        failInput(QStringLiteral("%1: %2").arg(path, parsed.error()));
    return record;
}
