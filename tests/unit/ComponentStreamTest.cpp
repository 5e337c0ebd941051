#include "ui/ComponentText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ui;

namespace {

// Builds stream bytes by hand, as another writer would.
struct Bytes {
    QByteArray b = "TPF0";
    Bytes& u8(int v) {
        b.append(static_cast<char>(v));
        return *this;
    }
    Bytes& raw(const QByteArray& v) {
        b.append(v);
        return *this;
    }
    Bytes& s(const char* text) { return u8(static_cast<int>(qstrlen(text))).raw(text); }
    template <typename T> Bytes& le(T v) {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        b.append(buf, sizeof(T));
        return *this;
    }
};

QByteArray everyValueType() {
    Bytes x;
    x.s("TMainForm").s("MainForm");
    x.s("A").u8(2).le<qint8>(-5);
    x.s("B").u8(3).le<qint16>(-300);
    x.s("C").u8(4).le<qint32>(5); // smaller than its type: kept as stored
    x.s("D").u8(5).raw(extendedFromDouble(2.5));
    x.s("E").u8(6).s("short");
    x.s("F").u8(7).s("alClient");
    x.s("G").u8(8);
    x.s("H").u8(9);
    x.s("I").u8(10).le<qint32>(3).raw("\x01\x02\x03");
    x.s("J").u8(11).s("akLeft").s("akTop").u8(0);
    x.s("K").u8(12).le<qint32>(3).raw("abc");
    x.s("L").u8(13);
    x.s("M").u8(14).u8(1).s("Width").u8(2).le<qint8>(10).u8(0).u8(2).le<qint8>(7).u8(1).u8(0).u8(0);
    x.s("N").u8(15).le<float>(0.5f);
    x.s("O").u8(16).le<qint64>(125000);
    x.s("P").u8(17).le<double>(45000.25);
    x.s("Q").u8(18).le<qint32>(2).le<quint16>(0x6e38).le<quint16>(0x620f);
    x.s("R").u8(19).le<qint64>(1LL << 40);
    x.s("S").u8(20).le<qint32>(6).raw("\xe6\xb8\xb8\xe6\x88\x8f");
    x.s("T").u8(21).le<double>(0.1);
    x.s("U").u8(1).u8(6).s("a").u8(2).le<qint8>(1).u8(0);
    x.u8(0);
    x.u8(0xf3).u8(2).le<qint8>(4).s("TuImage").s("Logo").u8(0).u8(0); // inherited, child position 4
    x.u8(0);
    return x.b;
}

} // namespace

TEST(ComponentStream, ReadsEveryValueType) {
    const StreamReadResult read = readComponentStream(everyValueType());
    ASSERT_TRUE(read.complete) << read.error.toStdString();
    const StreamComponent& root = read.root;
    EXPECT_EQ(root.className, "TMainForm");
    EXPECT_EQ(root.property("A")->integer, -5);
    EXPECT_EQ(root.property("B")->integer, -300);
    EXPECT_EQ(root.property("C")->type, ValueType::Int32);
    EXPECT_EQ(extendedToDouble(root.property("D")->bytes), 2.5);
    EXPECT_EQ(root.property("E")->asText(), QStringLiteral("short"));
    EXPECT_EQ(root.property("F")->text, QStringLiteral("alClient"));
    EXPECT_EQ(root.property("G")->type, ValueType::False);
    EXPECT_EQ(root.property("I")->bytes, QByteArray("\x01\x02\x03"));
    EXPECT_EQ(root.property("J")->set,
              (QStringList{QStringLiteral("akLeft"), QStringLiteral("akTop")}));
    EXPECT_EQ(root.property("K")->asText(), QStringLiteral("abc"));
    ASSERT_EQ(root.property("M")->items.size(), 2);
    EXPECT_FALSE(root.property("M")->items[0].hasOrder);
    EXPECT_EQ(root.property("M")->items[0].properties[0].value.integer, 10);
    EXPECT_EQ(root.property("M")->items[1].order.integer, 7);
    EXPECT_EQ(root.property("O")->integer, 125000);
    EXPECT_EQ(root.property("Q")->asText(), QStringLiteral("游戏"));
    EXPECT_EQ(root.property("R")->integer, 1LL << 40);
    EXPECT_EQ(root.property("S")->asText(), QStringLiteral("游戏"));
    EXPECT_EQ(root.property("U")->list.size(), 2);
    ASSERT_EQ(root.children.size(), 1);
    EXPECT_EQ(root.children[0].flags, 0x03);
    EXPECT_EQ(root.children[0].childPosition.integer, 4);
}

TEST(ComponentStream, TextFormGivesTheSameBytesBack) {
    const QByteArray original = everyValueType();
    const auto root =
        componentFromText(componentToText(readComponentStream(original).root), QString());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    EXPECT_EQ(writeComponentStream(*root).toHex(), original.toHex());
}

TEST(ComponentStream, MalformedStreamsStopWithoutCrashingAndKeepWhatWasRead) {
    const QByteArray full = everyValueType();
    for (qsizetype length = 0; length < full.size(); ++length) {
        const StreamReadResult read = readComponentStream(full.left(length));
        EXPECT_FALSE(read.complete) << length;
        EXPECT_FALSE(read.error.isEmpty()) << length;
    }
    const StreamReadResult cut = readComponentStream(full.left(40));
    EXPECT_EQ(cut.root.className, "TMainForm");
    EXPECT_TRUE(cut.root.property("A") != nullptr);

    Bytes badType;
    badType.s("TForm").s("F").s("X").u8(99).u8(0).u8(0);
    const StreamReadResult bad = readComponentStream(badType.b);
    EXPECT_FALSE(bad.complete);
    EXPECT_TRUE(bad.error.contains(QLatin1String("99")));

    Bytes hugeLength;
    hugeLength.s("TForm").s("F").s("P").u8(10).le<qint32>(0x7fffffff);
    EXPECT_FALSE(readComponentStream(hugeLength.b).complete);

    Bytes deep;
    deep.s("TForm").s("F").s("P");
    for (int i = 0; i < 1000; ++i)
        deep.u8(1);
    EXPECT_FALSE(readComponentStream(deep.b).complete);
    EXPECT_FALSE(readComponentStream("PK\x03\x04").complete);
}

TEST(ComponentText, CompilesAuthoredSkinsWithPictures) {
    QTemporaryDir dir;
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n") + "rest-of-png";
    QDir().mkpath(dir.filePath(QStringLiteral("img")));
    QFile file(dir.filePath(QStringLiteral("img/bg.png")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(png);
    file.close();
    const auto root = componentFromText(QStringLiteral(R"(object F: TMainForm
  Caption = '登陆' + 'er'#33
  Picture.Data = {picture 'img/bg.png'}
  Raw = {file 'img/bg.png'}
  Empty = {}
  Big = 70000
end
)"),
                                        dir.path());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    EXPECT_EQ(root->property("Caption")->type, ValueType::UTF8String);
    EXPECT_EQ(root->property("Caption")->asText(), QStringLiteral("登陆er!"));
    EXPECT_EQ(root->property("Picture.Data")->bytes, QByteArray("\x09TPngImage") + png);
    EXPECT_EQ(root->property("Raw")->bytes, png);
    EXPECT_TRUE(root->property("Empty")->bytes.isEmpty());
    EXPECT_EQ(root->property("Big")->type, ValueType::Int32);
}

TEST(ComponentText, ReportsWhereTheTextIsWrong) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"object F: TForm\n  Caption = 'open\nend\n", "line 2"},
        {"object F: TForm\n  Width = 5\n", "\"end\" is missing"},
        {"object F TForm\nend\n", "expected \":\""},
        {"object F: TForm\n  Width = !30 5\nend\n", "value type"},
        {"object F: TForm\n  Data = {ABC}\nend\n", "odd number"},
        {"object F: TForm\n  Data = {picture 'missing.png'}\nend\n", "cannot read"},
        {"object F: TForm\nend\nextra", "text after the last end"},
    };
    for (const auto& c : cases) {
        const auto root = componentFromText(QString::fromUtf8(c.text), QDir::tempPath());
        ASSERT_FALSE(root.ok()) << c.text;
        EXPECT_TRUE(root.error().contains(QString::fromUtf8(c.says))) << root.error().toStdString();
    }
}
