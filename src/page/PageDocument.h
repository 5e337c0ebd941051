#pragma once

#include "base/Result.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QUrl>
#include <litehtml.h>
#include <memory>

class QPainter;

namespace page {

// The operator's page laid out by litehtml and painted with QPainter: our
// document container. It reads style sheets from what it is given and lists
// the style sheets and pictures the page names, so that a loader can fetch
// them, build the page again with the sheets and hand it the pictures.
class PageDocument final : public litehtml::document_container {
public:
    // `styleSheets` by their resolved address; `font` is the default font,
    // its pixel size the default size. Fails for a page nested too deeply.
    static base::Result<std::unique_ptr<PageDocument>>
    create(const QString& html, const QUrl& address, const QHash<QUrl, QString>& styleSheets,
           const QFont& font);
    ~PageDocument();
    PageDocument(const PageDocument&) = delete;
    PageDocument& operator=(const PageDocument&) = delete;

    // Style sheets the page names that were not given, in the page's order.
    const QList<QUrl>& missingStyleSheets() const { return m_missingSheets; }
    // Every picture the page names, in the page's order.
    const QList<QUrl>& pictures() const { return m_pictureOrder; }
    // A picture arrived; the page is laid out again by the next layout().
    void setPicture(const QUrl& url, const QImage& picture);
    QString title() const { return m_title; }

    // Lays the page out for a viewport (CSS pixels, which are the widget's
    // pixels) on a screen of the given pixel ratio.
    void layout(QSize viewport, qreal pixelRatio);
    QSize contentSize() const;
    // Paints the part of the page within `clip`, in page coordinates.
    void paint(QPainter& painter, const QRect& clip);

    // A press and release at a point of the page: the link's address,
    // resolved against the page, or an empty address.
    QUrl click(QPoint point);
    // The pointer moved over a point: true over a link. `repaint` says
    // whether a hover style changed what shows.
    bool hover(QPoint point, bool& repaint);
    bool leave();

private:
    PageDocument(const QUrl& address, const QHash<QUrl, QString>& styleSheets, const QFont& font);
    QUrl resolve(const char* url, const char* base = nullptr) const;
    QPainter* painterOf(litehtml::uint_ptr hdc) const;

    // litehtml::document_container
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const char* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override;
    const char* get_default_font_name() const override;
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char* src, const char* baseurl, bool redrawOnReady) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& size) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& drawPos, bool root) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* baseUrl) override;
    void link(const std::shared_ptr<litehtml::document>& doc,
              const litehtml::element::ptr& el) override;
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
    void set_cursor(const char* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius,
                  bool validX, bool validY) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element>
    create_element(const char* tagName, const litehtml::string_map& attributes,
                   const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

    QUrl m_address;
    QUrl m_base;
    QHash<QUrl, QString> m_styleSheets;
    QList<QUrl> m_missingSheets;
    QHash<QUrl, QImage> m_pictures;
    QList<QUrl> m_pictureOrder;
    QFont m_font;
    std::string m_fontFamily;
    QString m_title;
    QSize m_viewport;
    qreal m_pixelRatio = 1.0;
    QPainter* m_painter = nullptr; // while painting
    int m_clipDepth = 0;
    QUrl m_clicked;
    bool m_pointer = false;
    std::shared_ptr<litehtml::document> m_document;
};

} // namespace page
