#include "OperatorConfig.h"

#include "ToolSupport.h"

namespace {

const core::RecordFields<core::TExecutableStructure>& operatorFields() {
    static const auto fields = [] {
        auto all = core::TExecutableStructure::fields();
        all.removeIf(
            [](const auto& field) { return QByteArrayView(field.name).startsWith("nSkin"); });
        return all;
    }();
    return fields;
}

} // namespace

core::TExecutableStructure readOperatorConfig(const QString& path) {
    core::TExecutableStructure record;
    const auto parsed = core::fieldsFromJson(record, readJsonObject(path), operatorFields());
    if (!parsed)
        failInput(QStringLiteral("%1: %2").arg(path, parsed.error()));
    return record;
}
