/*
 * Checks that the controls and the generated skin reference agree. Each control's own property
 * list is walked, a value of the kind its entry names is built, and setSkinProperty must take it;
 * a made-up name must be refused. The controls come from the class registry, with the main form
 * added by hand. The last test searches the reference text for class headings and table rows.
 */
#include "ui/SkinReference.h"

#include "skin/ComponentText.h"
#include "ui/ControlRegistry.h"
#include "ui/MainForm.h"
#include "ui/SkinControl.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>

using namespace ui;

namespace {

// A value of the kind a property's entry names, as a skin would carry it.
StreamValue sampleValue(const SkinProperty& property) {
    const QByteArrayView kind(property.value);
    StreamValue value;
    if (kind.startsWith("picture")) {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(Qt::green);
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer is not opened first: Qt's image writer opens a closed device for writing
        // itself.
        image.save(&buffer, "PNG");
        value.type = ValueType::Binary;
        value.bytes = pictureValueOf(png);
    } else if (kind.startsWith("colour")) {
        value.type = ValueType::Ident;
        value.text = QStringLiteral("clRed");
    } else if (kind.startsWith("True")) {
        // Tested before the " or " branch: an entry reading "True or False" would land there
        // without the comma that branch cuts at.
        value.type = ValueType::True;
    } else if (kind.startsWith("set")) {
        value.type = ValueType::Set;
        value.set = {QStringLiteral("fsBold")};
    } else if (kind.startsWith("collection")) {
        value.type = ValueType::Collection;
        value.items = {StreamCollectionItem{}};
    } else if (kind.startsWith("string")) {
        value.type = ValueType::String;
        value.bytes = "x";
    } else if (kind.contains(" or ")) { // an enumeration: its first word
        value.type = ValueType::Ident;
        // "ukCustom, ukHomePage, ukPayPage or ukContactPage" gives ukCustom. An enumeration entry
        // needs a comma, since indexOf returns -1 without one and first() must not be given that.
        value.text = QString::fromLatin1(kind.first(kind.indexOf(',')));
    } else { // integers, and "any"
        value.type = ValueType::Int16;
        value.integer = 5;
    }
    return value;
}

void expectEveryListedPropertyTaken(SkinControl& control, const char* className) {
    for (const SkinProperty& property : control.skinProperties()) {
        QByteArray name(property.name);
        // A trailing star marks a family of names: "Item*" would be tried as "ItemAnything".
        if (name.endsWith('*'))
            name = name.chopped(1) + "Anything";
        EXPECT_TRUE(control.setSkinProperty(name, sampleValue(property)))
            << className << "." << name.constData() << " is listed but not taken";
    }
    StreamValue value;
    value.type = ValueType::Int8;
    // Without a refusal here, a control that takes whatever it is given would pass the loop above.
    EXPECT_FALSE(control.setSkinProperty("NoSuchProperty", value)) << className;
}

} // namespace

TEST(SkinReference, EveryListedPropertyOfEveryClassIsTaken) {
    QWidget parent;
    for (const ControlClass& controlClass : controlClasses()) {
        const std::unique_ptr<SkinControl> control(controlClass.create(&parent));
        expectEveryListedPropertyTaken(*control, controlClass.name.constData());
    }
    TMainForm window;
    expectEveryListedPropertyTaken(window, "TMainForm");
}

TEST(SkinReference, APropertyNotListedIsSkippedEvenWhereTheBaseClassTakesIt) {
    // A check button has no hover or pressed picture, though image buttons have.
    QWidget parent;
    // The value has no bytes. The image button must take it even so, which shows that the check
    // button's refusal is about the name and not the empty picture.
    StreamValue picture;
    picture.type = ValueType::Binary;
    const std::unique_ptr<SkinControl> check(createControl("TCheckImageButton", &parent));
    EXPECT_FALSE(check->setSkinProperty("PictureHot", picture));
    const std::unique_ptr<SkinControl> image(createControl("TuImageButton", &parent));
    EXPECT_TRUE(image->setSkinProperty("PictureHot", picture));
}

TEST(SkinReference, TheReferenceNamesEveryClassAndItsOwnProperties) {
    const QString reference = skinReference();
    for (const ControlClass& controlClass : controlClasses())
        EXPECT_TRUE(reference.contains(
            QStringLiteral("### `%1`\n").arg(QString::fromLatin1(controlClass.name))))
            << controlClass.name.constData();
    EXPECT_TRUE(reference.contains(QStringLiteral("| `URLKind` | ukCustom, ukHomePage, ukPayPage "
                                                  "or ukContactPage |")));
    EXPECT_TRUE(reference.contains(QStringLiteral("| a picture | 4096 pixels a side |")));
}
