/*
 * Tests the conversion between a binary component stream, its component tree and an editable text
 * form. Streams are assembled byte by byte, read into a tree, printed as text, compiled back and
 * written again; the final bytes must equal the first, which exposes a loss at whichever stage it
 * occurs. Values the text cannot carry must be refused with an error rather than altered. Other
 * tests feed in truncated streams, oversized lengths and faulty text, and check what the errors
 * say. Text results are checked with ASSERT before they are dereferenced.
 */
#include "skin/ComponentText.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>

using namespace ui;

namespace {

// Builds stream bytes by hand, as another writer would.
struct Bytes {
    // The signature is already in place, so a test adds the root's class name next. Code that
    // wants bare value bytes has to clear it first.
    QByteArray b = "TPF0";
    Bytes& u8(int v) {
        b.append(static_cast<char>(v));
        return *this;
    }
    // A plain literal becomes a QByteArray that ends at its first zero byte, so data containing
    // zeros must arrive as a QByteArray built with an explicit length.
    Bytes& raw(const QByteArray& v) {
        b.append(v);
        return *this;
    }
    // Writes one length byte and then the text: "abc" becomes 03 61 62 63. The length counts
    // bytes, not characters, and must not exceed 255, because u8 keeps just the low eight bits.
    Bytes& s(const char* text) { return u8(static_cast<int>(qstrlen(text))).raw(text); }
    // T decides the stored width, so callers name it: le<qint8>(-5) adds the single byte FB, while
    // le(-5) would add four.
    template <typename T> Bytes& le(T v) {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        b.append(buf, sizeof(T));
        return *this;
    }
};

// A property is a name, a type byte and a value laid out for that type; a zero where the next name
// would start ends the properties. The letters A to T run through types 2 to 21, and U adds type
// 1. Tests look these names and values up, so a change here needs a matching change there.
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
    // Set members are written as strings until an empty one, which is just a zero length byte.
    x.s("J").u8(11).s("akLeft").s("akTop").u8(0);
    x.s("K").u8(12).le<qint32>(3).raw("abc");
    x.s("L").u8(13);
    // Each item opens with 1 and closes its properties with 0. The second item has the int8 value
    // 7 in front as its order, and the last 0 ends the collection.
    x.s("M").u8(14).u8(1).s("Width").u8(2).le<qint8>(10).u8(0).u8(2).le<qint8>(7).u8(1).u8(0).u8(0);
    x.s("N").u8(15).le<float>(0.5f);
    // Type 16 is an integer scaled by 10000, so 125000 stands for 12.5.
    x.s("O").u8(16).le<qint64>(125000);
    x.s("P").u8(17).le<double>(45000.25);
    // The length counts UTF-16 units, here 2 for four bytes. S holds the same text as UTF-8, where
    // the length counts bytes and is 6.
    x.s("Q").u8(18).le<qint32>(2).le<quint16>(0x6e38).le<quint16>(0x620f);
    x.s("R").u8(19).le<qint64>(1LL << 40);
    x.s("S").u8(20).le<qint32>(6).raw("\xe6\xb8\xb8\xe6\x88\x8f");
    x.s("T").u8(21).le<double>(0.1);
    // Elements of a list carry a type byte but no name: a string, an int8, then the 0 that ends
    // the list.
    x.s("U").u8(1).u8(6).s("a").u8(2).le<qint8>(1).u8(0);
    x.u8(0);
    // 0xf3 is the prefix mark 0xf0 plus flags 0x03. Bit 0x02 announces a position, stored as a
    // typed value ahead of the class name.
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
    // ASSERT rather than EXPECT, since the lines below index into the items.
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
    const auto text = componentToText(readComponentStream(original).root);
    ASSERT_TRUE(text.ok()) << text.error().toStdString();
    const auto root = componentFromText(*text, QString());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    // Compared as hex so that a mismatch prints readable bytes.
    EXPECT_EQ(writeComponentStream(*root).toHex(), original.toHex());
}

// What the text form cannot spell the same way is either spelled so that it
// comes back, or refused; never printed as text that compiles to other bytes.
TEST(ComponentStream, TextFormGivesTheSameBytesBackOrRefuses) {
    // The value brings its own type byte. The two zeros end the form's properties and its
    // children.
    const auto property = [](const char* name, const QByteArray& value) {
        Bytes x;
        x.s("TForm").s("F").s(name).raw(value).u8(0).u8(0);
        return x.b;
    };
    const auto component = [](const char* className, const char* name) {
        Bytes x;
        x.s(className).s(name).u8(0).u8(0);
        return x.b;
    };
    // Drops the signature so that only the eight value bytes remain to be joined to a type byte.
    const auto le64 = [](qint64 v) {
        Bytes x;
        x.b.clear();
        return x.le(v).b;
    };
    // Streams with zero bytes give their length, and literals are split where a following letter
    // or digit would be absorbed into a hex escape. The lone surrogate is one UTF-16 unit, 00 D8,
    // which is 0xD800. The value 2^53 + 1 is the first positive integer a double cannot hold, so
    // it shows whether scaled numbers are printed without passing through one.
    const struct {
        QByteArray stream;
        bool comesBack; // else refused
    } cases[] = {
        {property("P", "\x07\x04True"), true}, // an identifier spelled True
        {property("P", "\x07\x03nil"), true},
        {property("P", "\x07\x03"
                       "1ab"),
         true},                                                               // no word
        {property("P", QByteArray("\x07\x00", 2)), true},                     // empty identifier
        {property("P", QByteArray("\x12\x01\x00\x00\x00\x00\xd8", 7)), true}, // lone surrogate
        {property("P", "\x10" + le64(std::numeric_limits<qint64>::max())), true},
        {property("P", "\x10" + le64(std::numeric_limits<qint64>::min())), true},
        {property("P", "\x10" + le64((qint64(1) << 53) + 1)), true},
        {property("P", QByteArray("\x05\0\0\0\0\0\0\0\0\0\x80", 11)), true},   // -0.0 extended
        {property("P", QByteArray("\x14\x02\x00\x00\x00\xc3\x28", 7)), false}, // invalid UTF-8
        {property("P", QByteArray("\x0b\x04"
                                  "a bc\x00",
                                  7)),
         false},                          // set member
        {property("End", "\x08"), false}, // a word of the text form
        {property("a b", "\x08"), false},
        {property("P\r", "\x08"), false},
        {component("TForm", ""), false},
        {component("TForm", "my form"), false},
        {component("", "F"), false},
        {QByteArray("TPF0\xf2\x00\x05TForm\x01"
                    "F\x00\x00",
                    16),
         false}, // position no integer
    };
    for (const auto& c : cases) {
        // The reader must accept the refused cases too; the refusal belongs to the printing step.
        const StreamReadResult read = readComponentStream(c.stream);
        ASSERT_TRUE(read.complete) << c.stream.toHex().constData() << read.error.toStdString();
        const auto text = componentToText(read.root);
        ASSERT_EQ(text.ok(), c.comesBack) << c.stream.toHex().constData();
        if (!text.ok()) {
            EXPECT_FALSE(text.error().isEmpty());
            continue;
        }
        // The detour through UTF-8 mimics saving the text to a file. A surrogate printed raw would
        // be replaced on the way and the bytes would differ.
        const auto root = componentFromText(QString::fromUtf8(text->toUtf8()), QString());
        ASSERT_TRUE(root.ok()) << text->toStdString() << root.error().toStdString();
        EXPECT_EQ(writeComponentStream(*root).toHex(), c.stream.toHex()) << text->toStdString();
    }
    // Bytes after the root's end do not make a stream incomplete; they are counted.
    EXPECT_EQ(readComponentStream(QByteArray(component("TForm", "F") + "xy")).trailingBytes, 2);
}

// A class name's length byte of 240 or more looks like a component prefix.
TEST(ComponentStream, LongClassNamesReadBackAsWritten) {
    // 239 is the last length below the prefix range and 240 the first inside it. 247 is 0xf7,
    // which also has the position bit set, and 255 is the most a length byte can hold.
    for (const int length : {239, 240, 247, 255}) {
        const QString className = QStringLiteral("T") + QString(length - 1, QLatin1Char('x'));
        // Both %1 marks take the same name, so root and child are tested together.
        const QString text = QStringLiteral("object F: %1\n"
                                            "  Caption = '\u00e4'#0\n"
                                            "  object C: %1\n"
                                            "  end\n"
                                            "end\n")
                                 .arg(className);
        const auto root = componentFromText(text, QString());
        ASSERT_TRUE(root.ok()) << root.error().toStdString();
        const QByteArray stream = writeComponentStream(*root);
        const StreamReadResult read = readComponentStream(stream);
        ASSERT_TRUE(read.complete) << length << " " << read.error.toStdString();
        EXPECT_EQ(read.trailingBytes, 0);
        EXPECT_EQ(read.root.className, className.toLatin1()) << length;
        ASSERT_EQ(read.root.children.size(), 1);
        EXPECT_EQ(read.root.children[0].className, className.toLatin1()) << length;
        // The trailing #0 must survive as a character and not end the string.
        EXPECT_EQ(read.root.property("Caption")->text, QStringLiteral("\u00e4") + QChar(0));
        const auto again = componentToText(read.root);
        ASSERT_TRUE(again.ok()) << again.error().toStdString();
        const auto recompiled = componentFromText(*again, QString());
        ASSERT_TRUE(recompiled.ok()) << recompiled.error().toStdString();
        EXPECT_EQ(writeComponentStream(*recompiled).toHex(), stream.toHex()) << length;
    }
}

TEST(ComponentText, RefusesValuesThatDoNotFitTheirType) {
    // Some values have the wrong kind, others the wrong range: 300 exceeds an int8, and 1e300
    // scaled by 10000 exceeds 64 bits. Character 55296 is 0xD800, a lone surrogate with no UTF-8
    // form. Type 0 would end the list it stands in.
    for (const char* value : {"!5 'abc'", "!15 'x'", "!2 'abc'", "!1 5", "!7 5", "!6 5", "!2 300",
                              "!3 -40000", "!4 5.5", "!16 abc", "!9 False", "!11 (1)", "!10 [a]",
                              "!20 5", "!20 #55296", "!16 1e300c", "(1 !0 2)"}) {
        const QString text =
            QStringLiteral("object F: TForm\n  Caption = 'x'\n  P = %1\n  ClientWidth = 5\nend\n")
                .arg(QLatin1String(value));
        const auto root = componentFromText(text, QString());
        ASSERT_FALSE(root.ok()) << value;
        EXPECT_TRUE(root.error().startsWith(QLatin1String("line 3:")))
            << root.error().toStdString();
    }
    // What does fit is taken in the annotated type.
    const auto root = componentFromText(
        QStringLiteral("object F: TForm\n  A = !19 5\n  B = !7 'a b'\n  C = !7 True\n"
                       "  D = !16 -922337203685477.5808\n  E = !21 5\n  G = !18 'w'\nend\n"),
        QString());
    ASSERT_TRUE(root.ok()) << root.error().toStdString();
    EXPECT_EQ(root->property("A")->type, ValueType::Int64);
    EXPECT_EQ(root->property("B")->text, QStringLiteral("a b"));
    // The annotation wins over the word: True stays an identifier instead of becoming the type for
    // true.
    EXPECT_EQ(root->property("C")->type, ValueType::Ident);
    // Times 10000 this is exactly the lowest 64-bit value, so its magnitude does not fit a
    // positive qint64.
    EXPECT_EQ(root->property("D")->integer, std::numeric_limits<qint64>::min());
    EXPECT_EQ(root->property("E")->type, ValueType::Double);
    EXPECT_EQ(root->property("G")->type, ValueType::WString);
}

TEST(ComponentStream, MalformedStreamsStopWithoutCrashingAndKeepWhatWasRead) {
    const QByteArray full = everyValueType();
    // Even the longest prefix lacks the final zero that ends the root's children, so no length
    // here may count as complete.
    for (qsizetype length = 0; length < full.size(); ++length) {
        const StreamReadResult read = readComponentStream(full.left(length));
        EXPECT_FALSE(read.complete) << length;
        EXPECT_FALSE(read.error.isEmpty()) << length;
    }
    // The signature, class name and form name take 23 bytes and A, B and C another 16, which makes
    // 39. The cut therefore falls just after the length byte of the name D.
    const StreamReadResult cut = readComponentStream(full.left(40));
    EXPECT_EQ(cut.root.className, "TMainForm");
    EXPECT_TRUE(cut.root.property("A") != nullptr);

    Bytes badType;
    badType.s("TForm").s("F").s("X").u8(99).u8(0).u8(0);
    const StreamReadResult bad = readComponentStream(badType.b);
    EXPECT_FALSE(bad.complete);
    EXPECT_TRUE(bad.error.contains(QLatin1String("99")));

    // Announces 2147483647 bytes with none behind them.
    Bytes hugeLength;
    hugeLength.s("TForm").s("F").s("P").u8(10).le<qint32>(0x7fffffff);
    EXPECT_FALSE(readComponentStream(hugeLength.b).complete);

    // Each 1 opens a list as the first element of the one before, nesting 1000 deep, which would
    // cost a recursive reader stack at each level.
    Bytes deep;
    deep.s("TForm").s("F").s("P");
    for (int i = 0; i < 1000; ++i)
        deep.u8(1);
    EXPECT_FALSE(readComponentStream(deep.b).complete);
    EXPECT_FALSE(readComponentStream("PK\x03\x04").complete);
}

TEST(ComponentText, CompilesAuthoredSkinsWithPictures) {
    QTemporaryDir dir;
    // The PNG signature followed by filler, so the picture must compile without being decodable.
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
    // A picture is stored as its class name with a length byte, 9 for TPngImage, followed by the
    // file's bytes. The {file} form for Raw adds nothing in front.
    EXPECT_EQ(root->property("Picture.Data")->bytes, QByteArray("\x09TPngImage") + png);
    EXPECT_EQ(root->property("Raw")->bytes, png);
    EXPECT_TRUE(root->property("Empty")->bytes.isEmpty());
    // 70000 is above the int16 limit of 32767, so an unannotated number gets the next wider type.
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
        {"object F: TForm\n  object !246 C: T\n  end\nend\n",
         "a component prefix with a child position needs [n]"},
    };
    for (const auto& c : cases) {
        // The folder is where relative picture paths are looked up; missing.png must not exist
        // there.
        const auto root = componentFromText(QString::fromUtf8(c.text), QDir::tempPath());
        ASSERT_FALSE(root.ok()) << c.text;
        EXPECT_TRUE(root.error().contains(QString::fromUtf8(c.says))) << root.error().toStdString();
    }
}
