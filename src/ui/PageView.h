#pragma once

#include "page/PageDocument.h"

#include <QAbstractScrollArea>
#include <memory>

namespace ui {

// An operator's page as litehtml lays it out, at the view's width and pixel
// ratio, scrolled when longer. A click on a link hands its address on; the
// view itself never follows it.
class PageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PageView(std::unique_ptr<page::PageDocument> document, QWidget* parent = nullptr);
    ~PageView() override;

    page::PageDocument& document() const { return *m_document; }
    void addPicture(const QUrl& url, const QImage& picture);

Q_SIGNALS:
    // A link with an http or https address was clicked.
    void linkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void layOut();
    QPoint pageAt(QPoint viewportPoint) const;

    std::unique_ptr<page::PageDocument> m_document;
    QPoint m_pressedAt;
    bool m_pressed = false;
};

} // namespace ui
