#pragma once

#include "Commands.h"
#include "RunLogTail.h"
#include "catalogue/CatalogueRetrieval.h"
#include "catalogue/MemoryServerTree.h"
#include "catalogue/ServerConfiguration.h"
#include "localsettings/LocalSettings.h"

#include <QJsonArray>

// The catalogue as the launcher retrieves it at start, for the commands that
// work from it: local settings and server list cache in `settingsFolder`
// (the temporary folder when empty), status lines collected.
class ToolCatalogue {
public:
    // Fails as bad input for a configuration without title or a missing folder.
    ToolCatalogue(const ToolContext& context, config::OperatorConfiguration config,
                  QString settingsFolder);

    catalogue::CatalogueRetrieval& retrieval() { return m_retrieval; }
    const catalogue::ServerConfiguration& model() const { return m_retrieval.model(); }
    const QString& gameType() const { return m_retrieval.gameType(); }
    const QJsonArray& messages() const { return m_prints.lines; }
    // Fetches the mod information as the launcher's start-up check does;
    // false when there is none.
    bool fetch();
    // Why fetch() failed: the launcher's last error line and the first
    // failure the run log gave for it.
    QString failureReason() const;

private:
    class CollectedPrints : public runlog::IPrintSink {
    public:
        void Print(const QString& text, runlog::MessageKind kind) override {
            lines.append(text);
            if (kind == runlog::MessageKind::Error)
                lastError = text;
        }
        QJsonArray lines;
        QString lastError;
    };
    class ToolView : public catalogue::ICatalogueView {
    public:
        catalogue::IServerTree* serverTree() override { return &tree; }
        catalogue::IWebPage* webPage() override { return nullptr; }
        void EnableAccountButtons(bool) override {}
        catalogue::MemoryServerTree tree;
    };

    RunLogTail m_log;
    qsizetype m_logLinesBeforeFetch = 0;
    const config::OperatorConfiguration m_config;
    localsettings::LocalSettings m_localSettings;
    CollectedPrints m_prints;
    ToolView m_view;
    catalogue::CatalogueRetrieval m_retrieval;
};
