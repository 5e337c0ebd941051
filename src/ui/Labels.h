#pragma once

#include "ui/SkinControl.h"

#include <QBuffer>
#include <QLabel>
#include <QMovie>
#include <memory>

namespace ui {

// A transparent caption; pressing it drags its window.
class TuLable : public QLabel, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuLable(QWidget* parent = nullptr);

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;
};

// The status line the controller writes into: black, not transparent.
class TuInfLable : public TuLable {
    Q_OBJECT
public:
    explicit TuInfLable(QWidget* parent = nullptr);
    // A status line in the colour of its message type.
    void showStatus(const QString& text, const QColor& color);
};

// A picture of the skin; GIF pictures animate. Pressing it drags its window.
class TuImage : public QLabel, public SkinControl {
    Q_OBJECT
public:
    const SkinProperties& skinProperties() const override;
    explicit TuImage(QWidget* parent = nullptr);

    // The picture as loaded (first frame of an animation).
    const QImage& picture() const { return m_picture; }

protected:
    bool setOwnProperty(QByteArrayView name, const StreamValue& value) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Still pictures are drawn with smooth scaling, crisp on HiDPI screens.
    void paintEvent(QPaintEvent* event) override;

private:
    void showPicture(const QByteArray& imageBytes);

    QImage m_picture;
    QByteArray m_movieData;
    std::unique_ptr<QBuffer> m_movieBuffer;
    std::unique_ptr<QMovie> m_movie;
};

} // namespace ui
