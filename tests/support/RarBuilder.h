#pragma once

#include <QByteArray>
#include <QList>

namespace testsupport {

// Writes RAR archives (version 4 or 5) of stored, uncompressed members:
// enough for a reader to list and unpack them, without a RAR compressor.
class RarBuilder {
public:
    enum class Version { Rar4, Rar5 };
    struct Member {
        QByteArray name; // stored as given, UTF-8
        QByteArray data;
        bool folder = false;
    };

    explicit RarBuilder(Version version) : m_version(version) {}
    RarBuilder& addFile(const QByteArray& name, const QByteArray& data);
    RarBuilder& addFolder(const QByteArray& name);

    QByteArray build() const;

private:
    QByteArray buildRar4() const;
    QByteArray buildRar5() const;

    Version m_version;
    QList<Member> m_members;
};

} // namespace testsupport
