#pragma once

#include "skin/ComponentStream.h"

#include <functional>

// The text form of component streams, as skins are authored:
//
//   object MainForm: TMainForm
//     Caption = 'Title'#13#10'more'
//     Anchors = [akLeft, akTop]
//     Items.Strings = ('a' 'b')
//     Columns = <item Width = 10 end>
//     Picture.Data = {picture 'images/bg.png'}
//     object StartButton: TuStartBtton
//     end
//   end
//
// Values are written in the smallest type that holds them (integers), as
// 8-bit strings when ASCII and UTF-8 strings otherwise; floats carry the
// suffix s (single), c (currency) or d (date). A value stored in another type
// than that is preceded by "!" and its type number (!4 5, !18 'wide'), so
// that text(stream) compiles back to the same bytes; a stream the text form
// cannot carry (a name that is no word, a UTF-8 string that is not UTF-8) is
// refused. A value that does not fit its annotated type is an error. Binary values are
// hexadecimal in braces, or {file 'path'} for a file's bytes, or
// {picture 'path'} for an image file as a picture value (its graphic class
// name, then its data); paths are relative to the text's folder.
namespace ui {

// Where the text form puts the image of a picture value: given the
// component's and the property's names and the image file's bytes, it stores
// them and answers the path the text refers to them by.
using PictureSink = std::function<base::Result<QString>(
    const QByteArray& component, const QByteArray& property, const QByteArray& image)>;

// With a sink, every picture value that {picture 'path'} gives back byte for
// byte is written as an image file and referred to; other binary values stay
// hexadecimal.
base::Result<QString> componentToText(const StreamComponent& root,
                                      const PictureSink& pictures = {});
base::Result<StreamComponent> componentFromText(const QString& text, const QString& baseFolder);

// The graphic class name for an image file's bytes (by signature), or empty.
QByteArray graphicClassFor(const QByteArray& image);
// The picture value {picture 'file'} makes of an image file: its graphic
// class name, then its data. Empty when the bytes are no BMP, PNG, JPEG or GIF.
QByteArray pictureValueOf(const QByteArray& image);

} // namespace ui
