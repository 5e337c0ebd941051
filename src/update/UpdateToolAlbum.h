#pragma once

#include "update/UpdateTool.h"

#include <QFile>
#include <memory>
#include <vector>

namespace update {

// One picture of an album download, held in a temporary file of its own
// that goes with it.
class AlbumPicture {
public:
    explicit AlbumPicture(QString url) : Url(std::move(url)) {}
    ~AlbumPicture();
    AlbumPicture(const AlbumPicture&) = delete;
    AlbumPicture& operator=(const AlbumPicture&) = delete;

    QString m_fileName;
    std::unique_ptr<QFile> FileStream;
    QString Url;
};

// The item's file is carried, slice by slice, in the pictures of an online
// photo album; the slices are joined in the order of the pictures' names.
class AlbumUpdateTool : public UpdateTool {
public:
    AlbumUpdateTool(const UpdateItem& updateItem, QString tempFileName, net::HttpClient& http,
                    QString albumDetailUrl);

    // The number of pictures.
    qint64 Size() const override { return static_cast<qint64>(m_items.size()); }
    void Prepare() override;
    // Always true once every picture arrived: an album without pictures
    // installs nothing. A picture that cannot be fetched or read fails the run.
    base::Result<bool> DoDownload() override;

private:
    net::HttpClient& m_http;
    QString m_albumDetailUrl;
    qint64 m_position = 0;
    std::vector<std::unique_ptr<AlbumPicture>> m_items;
};

} // namespace update
