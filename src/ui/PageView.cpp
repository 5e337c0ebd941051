/*
 * Shows a page document in a scroll area. The document does the layout, painting and hit testing
 * in page coordinates, while the view keeps the scroll position and converts points with pageAt.
 * layOut must run whenever the viewport size or the content changes, since it also sets the scroll
 * ranges.
 */
#include "ui/PageView.h"

#include "page/PageLoad.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace ui {

// The document must not be null: layOut uses it before the constructor ends.
PageView::PageView(std::unique_ptr<page::PageDocument> document, QWidget* parent)
    : QAbstractScrollArea(parent), m_document(std::move(document)) {
    setFrameShape(QFrame::NoFrame);
    // Without tracking, moves arrive only while a button is held, and hover would miss the rest.
    viewport()->setMouseTracking(true);
    // A page without a background of its own is white, as in a browser.
    viewport()->setAutoFillBackground(true);
    QPalette canvas = viewport()->palette();
    canvas.setColor(QPalette::Window, Qt::white);
    viewport()->setPalette(canvas);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    layOut();
}

PageView::~PageView() = default;

void PageView::addPicture(const QUrl& url, const QImage& picture) {
    m_document->setPicture(url, picture);
    layOut();
    viewport()->update();
}

void PageView::layOut() {
    m_document->layout(viewport()->size(), devicePixelRatioF());
    const QSize content = m_document->contentSize();
    // The range is the part that does not fit: a page 1500 high in a viewport of 600 scrolls from
    // 0 to 900, a shorter page not at all.
    verticalScrollBar()->setRange(0, std::max(0, content.height() - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

QPoint PageView::pageAt(QPoint viewportPoint) const {
    return viewportPoint + QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void PageView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPoint offset = pageAt(QPoint(0, 0));
    // Scrolled down by 300, page row 300 lands on viewport row 0; the exposed rectangle is moved
    // the other way, into page coordinates.
    painter.translate(-offset);
    m_document->paint(painter, event->rect().translated(offset));
}

void PageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layOut();
}

void PageView::scrollContentsBy(int, int) {
    viewport()->update();
}

void PageView::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    m_pressedAt = event->position().toPoint();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    // A small slip still counts as a click: 3 across and 1 down is within 4, 3 and 2 is not. The
    // link is looked up where the button went down.
    const bool click = m_pressed && event->button() == Qt::LeftButton &&
                       (event->position().toPoint() - m_pressedAt).manhattanLength() <= 4;
    m_pressed = false;
    if (!click)
        return;
    const QUrl link = m_document->click(pageAt(m_pressedAt));
    viewport()->update();
    // Scripts, mail and file addresses are never followed.
    if (page::isWebAddress(link))
        Q_EMIT linkActivated(link);
}

void PageView::mouseMoveEvent(QMouseEvent* event) {
    bool repaint = false;
    const bool overLink = m_document->hover(pageAt(event->position().toPoint()), repaint);
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (repaint)
        viewport()->update();
}

bool PageView::viewportEvent(QEvent* event) {
    // Clears the hover state when the pointer leaves, as no further move event would do it.
    if (event->type() == QEvent::Leave && m_document->leave())
        viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace ui
