/*
 * Lays out and paints an HTML page by serving as the container that litehtml calls back for fonts,
 * pictures, style sheets, clips and drawing. Parsing in create() already runs some of these
 * callbacks, which note the title, the base address and the sheets still lacking. layout() must
 * come before contentSize(), paint() and the mouse methods, since these work on the rendered page.
 * Callbacks pass results back through members such as m_clicked and m_pointer, which the mouse
 * methods reset before they call litehtml. Pictures and sheets are looked up by the addresses
 * resolve() makes.
 */
#include "page/PageDocument.h"

#include "page/HtmlNesting.h"
#include "page/PageLimits.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <litehtml/el_td.h>

extern const unsigned char kPageDefaultStyle[];
extern const std::size_t kPageDefaultStyle_size;

namespace page {

namespace {

// The defaults of HTML, read once for every page.
litehtml::context& defaultContext() {
    // Made on the first call and never deleted, so a document destroyed late in the program's exit
    // still finds its context.
    static litehtml::context* context = [] {
        auto* made = new litehtml::context;
        // The array comes with a size, while the loader takes a C string; the copy supplies the
        // closing zero.
        const std::string css(reinterpret_cast<const char*>(kPageDefaultStyle),
                              kPageDefaultStyle_size);
        made->load_master_stylesheet(css.c_str());
        return made;
    }();
    return *context;
}

// What a litehtml font handle points to: create_font allocates it and delete_font frees it. The
// ascent is kept because litehtml places text by its top and QPainter by its baseline.
struct PageFont {
    QFont font;
    qreal ascent = 0;
};

PageFont* fontOf(litehtml::uint_ptr handle) {
    return reinterpret_cast<PageFont*>(handle);
}

QColor colorOf(const litehtml::web_color& color) {
    return QColor(color.red, color.green, color.blue, color.alpha);
}

QRect rectOf(const litehtml::position& pos) {
    return QRect(pos.x, pos.y, pos.width, pos.height);
}

// litehtml may pass a null pointer for an absent attribute; it becomes an empty string here.
QString textOf(const char* text) {
    return QString::fromUtf8(text ? text : "");
}

// A cell spans at most a few columns and rows: a page cannot ask the table
// layout for millions of cells.
class BoundedCell final : public litehtml::el_td {
public:
    using el_td::el_td;

    // The span is limited before the base class stores it: "abc" and "-5" become 1, and a million
    // becomes kMaxSpan. Other attributes pass through unchanged.
    void set_attr(const char* name, const char* value) override {
        if (name && value &&
            (litehtml::t_strcasecmp(name, "colspan") == 0 ||
             litehtml::t_strcasecmp(name, "rowspan") == 0)) {
            const long span = std::clamp(std::strtol(value, nullptr, 10), 1L,
                                         static_cast<long>(limits::kMaxSpan));
            el_td::set_attr(name, std::to_string(span).c_str());
            return;
        }
        el_td::set_attr(name, value);
    }
};

// The font families a CSS list names, the default last so that its glyphs
// (Chinese ones, say) stand in for those the named fonts lack.
QStringList familiesOf(const QString& list, const QString& fallback) {
    // With a default of X, the list "Arial", sans-serif becomes Arial, X: quotes are stripped,
    // generic names replaced and repeats dropped.
    QStringList families;
    for (QString family : list.split(u',', Qt::SkipEmptyParts)) {
        family = family.trimmed();
        if (family.size() >= 2 && (family.front() == u'"' || family.front() == u'\''))
            family = family.mid(1, family.size() - 2);
        const QString generic = family.toLower();
        if (generic == u"sans-serif" || generic == u"system-ui" || generic == u"inherit")
            family = fallback;
        else if (generic == u"monospace")
            family = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (!family.isEmpty() && !families.contains(family))
            families.append(family);
    }
    // If a generic name has already put the default in the list, it keeps that earlier place.
    if (!families.contains(fallback))
        families.append(fallback);
    return families;
}

// The top-left horizontal radius serves all four corners and is capped at half the shorter side:
// 30 on a box of 40 by 20 becomes 10.
QPainterPath roundedPath(const QRectF& box, const litehtml::border_radiuses& radius) {
    QPainterPath path;
    const qreal corner =
        std::min({static_cast<qreal>(radius.top_left_x), box.width() / 2, box.height() / 2});
    if (corner > 0)
        path.addRoundedRect(box, corner, corner);
    else
        path.addRect(box);
    return path;
}

} // namespace

base::Result<std::unique_ptr<PageDocument>>
PageDocument::create(const QString& html, const QUrl& address,
                     const QHash<QUrl, QString>& styleSheets, const QFont& font) {
    using Made = base::Result<std::unique_ptr<PageDocument>>;
    // This must come before the parser builds any elements. The count stops just past the limit,
    // so the message can only say "more than".
    const int nesting = elementNesting(html, limits::kMaxNesting);
    if (nesting > limits::kMaxNesting)
        return Made::failure(
            QStringLiteral("elements nest more than %1 deep").arg(limits::kMaxNesting));
    std::unique_ptr<PageDocument> page(new PageDocument(address, styleSheets, font));
    // The parser calls back into the new page while it runs, so the constructor must already have
    // set the addresses, sheets and font. An exception is turned into a failure result here.
    try {
        page->m_document = litehtml::document::createFromUTF8(html.toUtf8().constData(), page.get(),
                                                              &defaultContext());
    } catch (const std::exception& error) {
        return Made::failure(QStringLiteral("the page could not be read: %1")
                                 .arg(QString::fromLocal8Bit(error.what())));
    }
    if (!page->m_document)
        return Made::failure(QStringLiteral("the page could not be read"));
    return Made(std::move(page));
}

PageDocument::PageDocument(const QUrl& address, const QHash<QUrl, QString>& styleSheets,
                           const QFont& font)
    : m_address(address), m_base(address), m_styleSheets(styleSheets), m_font(font),
      m_fontFamily(font.family().toStdString()) {
    // A font sized in points reports a pixel size of -1, which get_default_font_size would hand on
    // to litehtml.
    if (m_font.pixelSize() <= 0)
        m_font.setPixelSize(16);
}

PageDocument::~PageDocument() {
    // The document gives its fonts back to this container as it goes.
    m_document.reset();
}

// Without a base the page's own base is used. With css/site.css as the base, ../img/a.png#x ends
// up as img/a.png in the page's folder. Dropping the fragment lets addresses that differ only
// there share one picture or sheet.
QUrl PageDocument::resolve(const char* url, const char* base) const {
    const QUrl relative(textOf(url).trimmed());
    const QString baseText = textOf(base);
    const QUrl against = baseText.isEmpty() ? m_base : m_base.resolved(QUrl(baseText));
    return against.resolved(relative).adjusted(QUrl::RemoveFragment);
}

// The handle is the painter's address that paint() gave to draw(), so it is good only during that
// call.
QPainter* PageDocument::painterOf(litehtml::uint_ptr hdc) const {
    return reinterpret_cast<QPainter*>(hdc);
}

// The key must equal what resolve() returns for the picture, or the lookups miss it. Sizes are
// read from this map too, so set pictures before layout() for them to shape the page.
void PageDocument::setPicture(const QUrl& url, const QImage& picture) {
    m_pictures.insert(url, picture);
}

// The viewport and ratio are stored first because media_changed() asks for them through
// get_media_features(). The width is at least 1 even for an empty viewport.
void PageDocument::layout(QSize viewport, qreal pixelRatio) {
    m_viewport = viewport;
    m_pixelRatio = pixelRatio;
    m_document->media_changed();
    m_document->render(std::max(viewport.width(), 1));
}

QSize PageDocument::contentSize() const {
    return QSize(m_document->width(), m_document->height());
}

void PageDocument::paint(QPainter& painter, const QRect& clip) {
    litehtml::position area(clip.x(), clip.y(), clip.width(), clip.height());
    // set_clip and del_clip receive no drawing handle and reach the painter through this member;
    // it is null outside paint(), which turns them into no-ops.
    m_painter = &painter;
    m_clipDepth = 0;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page is drawn with its corner at 0,0, so a caller that scrolls must translate the
    // painter itself and give the clip in page coordinates.
    m_document->draw(reinterpret_cast<litehtml::uint_ptr>(&painter), 0, 0, &area);
    // A page whose clips were left open does not leave them on the painter.
    for (; m_clipDepth > 0; --m_clipDepth)
        painter.restore();
    // Painter states form a stack: this matches the save above and has to follow the restores of
    // the clips still open.
    painter.restore();
    m_painter = nullptr;
}

QUrl PageDocument::click(QPoint point) {
    litehtml::position::vector redraw;
    // Cleared first, so a click that hits no link returns an empty address and not the previous
    // one. Press and release happen at the same point, and on_anchor_click fills the member during
    // them.
    m_clicked.clear();
    m_document->on_lbutton_down(point.x(), point.y(), point.x(), point.y(), redraw);
    m_document->on_lbutton_up(point.x(), point.y(), point.x(), point.y(), redraw);
    return m_clicked;
}

bool PageDocument::hover(QPoint point, bool& repaint) {
    litehtml::position::vector redraw;
    // set_cursor can only raise this flag, so it is lowered before each move. The return value
    // tells whether to show a pointer, while the repaint argument tells whether the page's look
    // changed.
    m_pointer = false;
    repaint = m_document->on_mouse_over(point.x(), point.y(), point.x(), point.y(), redraw);
    return m_pointer;
}

// Unlike hover(), this returns whether the page needs repainting.
bool PageDocument::leave() {
    litehtml::position::vector redraw;
    m_pointer = false;
    return m_document->on_mouse_leave(redraw);
}

litehtml::uint_ptr PageDocument::create_font(const char* faceName, int size, int weight,
                                             litehtml::font_style italic, unsigned int decoration,
                                             litehtml::font_metrics* fm) {
    auto* made = new PageFont;
    QFont& font = made->font;
    font.setFamilies(familiesOf(textOf(faceName), m_font.family()));
    // A page cannot ask for glyphs as large as a house.
    font.setPixelSize(std::clamp(size, 1, 512));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setItalic(italic == litehtml::fontStyleItalic);
    font.setUnderline(decoration & litehtml::font_decoration_underline);
    font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
    font.setOverline(decoration & litehtml::font_decoration_overline);
    // The metrics are taken from the font as it stands now, so they must follow every setter
    // above.
    const QFontMetricsF metrics(font);
    made->ascent = metrics.ascent();
    if (fm) {
        // Ascent and descent are rounded up separately and then added: 11.2 and 3.1 give 12 + 4 =
        // 16, so the line is never shorter than its glyphs need.
        fm->ascent = static_cast<int>(std::ceil(metrics.ascent()));
        fm->descent = static_cast<int>(std::ceil(metrics.descent()));
        fm->height = fm->ascent + fm->descent;
        fm->x_height = static_cast<int>(std::round(metrics.xHeight()));
        // Asks for spaces to be drawn as well, so that an underline runs on between words.
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    return reinterpret_cast<litehtml::uint_ptr>(made);
}

void PageDocument::delete_font(litehtml::uint_ptr font) {
    delete fontOf(font);
}

// Rounded up, so a text 20.1 pixels wide gets 21 and does not run into its neighbour.
int PageDocument::text_width(const char* text, litehtml::uint_ptr font) {
    if (!font)
        return 0;
    return static_cast<int>(
        std::ceil(QFontMetricsF(fontOf(font)->font).horizontalAdvance(textOf(text))));
}

void PageDocument::draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font,
                             litehtml::web_color color, const litehtml::position& pos) {
    if (!font)
        return;
    QPainter* painter = painterOf(hdc);
    painter->setFont(fontOf(font)->font);
    painter->setPen(colorOf(color));
    // drawText expects the baseline: a top of 100 and an ascent of 11.2 put it at 111.2.
    painter->drawText(QPointF(pos.x, pos.y + fontOf(font)->ascent), textOf(text));
}

// At 96 pixels and 72 points to the inch, 12 points give 16 pixels and 10 give 13.
int PageDocument::pt_to_px(int pt) const {
    return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int PageDocument::get_default_font_size() const {
    return m_font.pixelSize();
}

// The pointer outlives the call, so it refers to a member and not to a temporary string.
const char* PageDocument::get_default_font_name() const {
    return m_fontFamily.c_str();
}

void PageDocument::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
    QPainter* painter = painterOf(hdc);
    const QRect box = rectOf(marker.pos);
    if (!marker.image.empty()) {
        // A picture that is not in the map comes back null, and the marker falls through to the
        // plain shape below.
        const QImage picture = m_pictures.value(resolve(marker.image.c_str(), marker.baseurl));
        if (!picture.isNull()) {
            painter->drawImage(box, picture);
            return;
        }
    }
    painter->save();
    const QColor color = colorOf(marker.color);
    switch (marker.marker_type) {
    case litehtml::list_style_type_none:
        break;
    case litehtml::list_style_type_circle:
        painter->setPen(QPen(color, 1));
        painter->setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the one-pixel pen, which is centred on the outline, inside
        // the box.
        painter->drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
        break;
    case litehtml::list_style_type_square:
        painter->fillRect(box, color);
        break;
    default:
        painter->setPen(Qt::NoPen);
        painter->setBrush(color);
        painter->drawEllipse(box);
        break;
    }
    painter->restore();
}

// Nothing is fetched here. Each valid address is noted once, in the order the page first asks for
// it.
void PageDocument::load_image(const char* src, const char* baseurl, bool) {
    const QUrl url = resolve(src, baseurl);
    if (url.isValid() && !m_pictureOrder.contains(url))
        m_pictureOrder.append(url);
}

// A picture not yet set is a null image, which reports 0 by 0.
void PageDocument::get_image_size(const char* src, const char* baseurl, litehtml::size& size) {
    const QImage picture = m_pictures.value(resolve(src, baseurl));
    size.width = picture.width();
    size.height = picture.height();
}

void PageDocument::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
    QPainter* painter = painterOf(hdc);
    const QRectF box = rectOf(bg.clip_box);
    if (box.isEmpty())
        return;
    const QPainterPath area = roundedPath(box, bg.border_radius);
    if (bg.color.alpha > 0)
        painter->fillPath(area, colorOf(bg.color));
    if (bg.image.empty())
        return;
    const QImage picture = m_pictures.value(resolve(bg.image.c_str(), bg.baseurl.c_str()));
    const int width = bg.image_size.width;
    const int height = bg.image_size.height;
    // The null test also keeps the divisions by the picture's size below from dividing by zero.
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    const QPointF origin(bg.position_x, bg.position_y);
    // The area the picture may cover: the whole box when it repeats both ways, one row or column
    // for a single direction, or one tile. A tile of 50 by 50 at 10,10 in a box of 40 by 40 at 0,0
    // covers only 10,10 to 40,40.
    QRectF fill = box;
    switch (bg.repeat) {
    case litehtml::background_repeat_no_repeat:
        fill = QRectF(origin, QSizeF(width, height)).intersected(box);
        break;
    case litehtml::background_repeat_repeat_x:
        fill = QRectF(box.left(), origin.y(), box.width(), height).intersected(box);
        break;
    case litehtml::background_repeat_repeat_y:
        fill = QRectF(origin.x(), box.top(), width, box.height()).intersected(box);
        break;
    default:
        break;
    }
    // The picture is tiled by the brush at its drawn size, never scaled into
    // a copy: a page may ask for any size.
    QBrush brush(picture);
    // Qt applies the later call first, so the picture is scaled and then moved. One of 100 by 50
    // drawn at 200 by 100 gets a factor of 2, and its tiles line up with the origin.
    QTransform placement;
    placement.translate(origin.x(), origin.y());
    placement.scale(static_cast<qreal>(width) / picture.width(),
                    static_cast<qreal>(height) / picture.height());
    brush.setTransform(placement);
    QPainterPath tiles;
    tiles.addRect(fill);
    // The intersection keeps the rounded corners and still limits the repetition.
    painter->fillPath(area.intersected(tiles), brush);
}

void PageDocument::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                const litehtml::position& drawPos, bool) {
    QPainter* painter = painterOf(hdc);
    const QRectF box = rectOf(drawPos);
    if (box.isEmpty())
        return;
    const qreal l = borders.left.width, t = borders.top.width, r = borders.right.width,
                b = borders.bottom.width;
    struct Side {
        const litehtml::border& border;
        QPolygonF shape;
    };
    const QPointF tl = box.topLeft(), tr = box.topRight(), bl = box.bottomLeft(),
                  br = box.bottomRight();
    // Each side is a trapezoid whose slanted ends it shares with its neighbours, so colours meet
    // on the diagonal. In a box 100 wide at 0,0 with side borders of 10 and a top of 5, the top
    // runs from 0,0 to 100,0, then 90,5 and 10,5.
    const Side sides[] = {
        {borders.top, QPolygonF({tl, tr, tr + QPointF(-r, t), tl + QPointF(l, t)})},
        {borders.right, QPolygonF({tr, br, br + QPointF(-r, -b), tr + QPointF(-r, t)})},
        {borders.bottom, QPolygonF({bl, br, br + QPointF(-r, -b), bl + QPointF(l, -b)})},
        {borders.left, QPolygonF({tl, bl, bl + QPointF(l, -b), tl + QPointF(l, t)})},
    };
    painter->save();
    painter->setPen(Qt::NoPen);
    for (const Side& side : sides) {
        if (side.border.width <= 0 || side.border.style == litehtml::border_style_none ||
            side.border.style == litehtml::border_style_hidden)
            continue;
        painter->setBrush(colorOf(side.border.color));
        painter->drawPolygon(side.shape);
    }
    painter->restore();
}

void PageDocument::set_caption(const char* caption) {
    m_title = textOf(caption);
}

void PageDocument::set_base_url(const char* baseUrl) {
    // Resolved against the page's address and not the current base, so a second call replaces the
    // first instead of building on it.
    const QUrl base = m_address.resolved(QUrl(textOf(baseUrl).trimmed()));
    if (base.isValid())
        m_base = base;
}

void PageDocument::link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) {
}

void PageDocument::on_anchor_click(const char* url, const litehtml::element::ptr&) {
    // Unlike resolve(), this keeps the fragment, so the caller can see which part of a page a link
    // names.
    m_clicked = m_base.resolved(QUrl(textOf(url).trimmed()));
}

void PageDocument::set_cursor(const char* cursor) {
    // Once one call within a hover asks for the pointer, a later one cannot take it back.
    m_pointer = m_pointer || textOf(cursor) == u"pointer";
}

void PageDocument::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
    QString changed = textOf(text.c_str());
    switch (tt) {
    case litehtml::text_transform_uppercase:
        changed = changed.toUpper();
        break;
    case litehtml::text_transform_lowercase:
        changed = changed.toLower();
        break;
    case litehtml::text_transform_capitalize:
        // An empty string has no first character to change.
        if (!changed.isEmpty())
            changed[0] = changed[0].toUpper();
        break;
    default:
        return;
    }
    text = changed.toStdString();
}

void PageDocument::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                              litehtml::tstring& baseurl) {
    const QUrl address = resolve(url.c_str(), baseurl.c_str());
    // The sheet's own address becomes the base, so relative addresses inside it resolve against
    // the sheet. This has to follow the resolve() above, which still needs the old base.
    baseurl = address.toString().toStdString();
    const auto sheet = m_styleSheets.constFind(address);
    if (sheet != m_styleSheets.constEnd()) {
        text = sheet->toStdString();
        return;
    }
    // A sheet we were not given is noted once, and the text stays as it came.
    if (address.isValid() && !m_missingSheets.contains(address))
        m_missingSheets.append(address);
}

void PageDocument::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&,
                            bool validX, bool validY) {
    if (!m_painter)
        return;
    // Without a valid side the clip is open that way.
    constexpr int kOpen = 1 << 24;
    // With only the horizontal side valid, the clip keeps its x and width and runs from -16777216
    // to 16777216 vertically; twice kOpen still fits an int.
    const QRect clip(validX ? pos.x : -kOpen, validY ? pos.y : -kOpen,
                     validX ? pos.width : 2 * kOpen, validY ? pos.height : 2 * kOpen);
    // Saving before the clip is set lets del_clip bring back the one before it; nested clips only
    // narrow the area.
    m_painter->save();
    m_painter->setClipRect(clip, Qt::IntersectClip);
    ++m_clipDepth;
}

void PageDocument::del_clip() {
    // A call without an open clip is ignored, since its restore would undo the state paint()
    // itself saved.
    if (!m_painter || m_clipDepth == 0)
        return;
    m_painter->restore();
    --m_clipDepth;
}

void PageDocument::get_client_rect(litehtml::position& client) const {
    client = litehtml::position(0, 0, m_viewport.width(), m_viewport.height());
}

std::shared_ptr<litehtml::element>
PageDocument::create_element(const char* tagName, const litehtml::string_map&,
                             const std::shared_ptr<litehtml::document>& doc) {
    // Header cells take spans as well, so both kinds get the bounded class. A null result leaves
    // other elements to litehtml.
    if (litehtml::t_strcasecmp(tagName, "td") == 0 || litehtml::t_strcasecmp(tagName, "th") == 0)
        return std::make_shared<BoundedCell>(doc);
    return nullptr;
}

void PageDocument::get_media_features(litehtml::media_features& media) const {
    media.type = litehtml::media_type_screen;
    media.width = m_viewport.width();
    media.height = m_viewport.height();
    media.device_width = m_viewport.width();
    media.device_height = m_viewport.height();
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 256;
    // Dots per inch: a pixel ratio of 1.5 gives 144.
    media.resolution = static_cast<int>(std::lround(96 * m_pixelRatio));
}

void PageDocument::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
    language = "zh";
    culture = "zh-CN";
}

} // namespace page
