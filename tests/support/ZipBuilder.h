#pragma once

#include <QByteArray>
#include <QList>

namespace testsupport {

// Writes zip archives with exactly the member names, flags and kinds a test
// needs, including ones no well-behaved tool would write.
class ZipBuilder {
public:
    struct Member {
        QByteArray name; // raw bytes as stored
        QByteArray data;
        bool utf8Flag = false;
        bool deflate = false;
        quint32 unixMode = 0100644; // 0120777 makes a symbolic link whose target is data
    };

    ZipBuilder& add(Member member);
    ZipBuilder& addFile(const QByteArray& name, const QByteArray& data);
    ZipBuilder& addFolder(const QByteArray& name);

    QByteArray build() const;
    bool writeTo(const QString& path) const;

private:
    QList<Member> m_members;
};

} // namespace testsupport
