#pragma once

#include "update/UpdateTool.h"

namespace update {

// FTP items have no transfer: one that needs updating always fails, one
// whose file is current passes silently.
class FtpUpdateTool : public UpdateTool {
public:
    FtpUpdateTool(const UpdateItem& updateItem, QString tempFileName)
        : UpdateTool(updateItem, std::move(tempFileName)) {}

    qint64 Size() const override { return 0; }
    base::Result<bool> DoDownload() override { return false; }
};

} // namespace update
