/*
 * Paints and measures single report items in 1/100 mm units. paintItem draws an item with its
 * report text or picture, and paintDesignItem draws the placeholder the designer shows. Both
 * convert the mm rectangle with units, hand shapes to paintShape and text to paintText, and draw
 * the frame last so it lies over the content. Fonts and font metrics sit in static caches keyed by
 * family, size, bold and italic, so textHeight measures with the same font, flags and padding that
 * paintText draws with.
 */
#include "platform/report/painting.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <cmath>

namespace tarvo::report {

namespace {

// Hash key for the font caches; size is compared exactly, so 10 and 10.0001 pt are cached as
// separate fonts.
struct FontKey {
    QString family;
    double size;
    bool bold, italic;
    bool operator==(const FontKey&) const = default;
};
// Found by argument-dependent lookup, which QHash needs to hash FontKey.
size_t qHash(const FontKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.family, k.size, k.bold, k.italic);
}

constexpr double PadX = 0.6 * UnitsPerMm; // inner padding of texts
constexpr double PadY = 0.3 * UnitsPerMm;

// Scales every edge by UnitsPerMm, so a rectangle at x = 10 mm starts at 10 * UnitsPerMm units.
QRectF units(const QRectF& mm) {
    return QRectF(mm.x() * UnitsPerMm, mm.y() * UnitsPerMm, mm.width() * UnitsPerMm,
                  mm.height() * UnitsPerMm);
}

QPen pen(const Item& item) {
    // The width never drops below one unit, so a zero pen still draws a visible line; with 100
    // units per mm, a 0.2 mm pen is 20 units wide.
    QPen p(Qt::black, std::max(1.0, item.pen * UnitsPerMm));
    p.setCapStyle(Qt::SquareCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

// Each side is tested on its own bit, so any mix of the four sides can be drawn.
void paintFrame(QPainter& painter, const Item& item, const QRectF& u) {
    if (item.frame == FrameNone)
        return;
    painter.setPen(pen(item));
    if (item.frame & FrameLeft)
        painter.drawLine(u.topLeft(), u.bottomLeft());
    if (item.frame & FrameTop)
        painter.drawLine(u.topLeft(), u.topRight());
    if (item.frame & FrameRight)
        painter.drawLine(u.topRight(), u.bottomRight());
    if (item.frame & FrameBottom)
        painter.drawLine(u.bottomLeft(), u.bottomRight());
}

void paintText(QPainter& painter, const Item& item, const QRectF& u, const QString& text) {
    if (text.isEmpty())
        return;
    // Clip, font and pen are changed only inside save/restore, so later items see the painter
    // unchanged.
    painter.save();
    // IntersectClip keeps any outer clip and cuts off text that overflows the item; the text
    // itself is laid out in the rectangle shrunk by PadX and PadY.
    painter.setClipRect(u, Qt::IntersectClip);
    painter.setFont(itemFont(item));
    painter.setPen(Qt::black);
    painter.drawText(u.adjusted(PadX, PadY, -PadX, -PadY), textFlags(item), text);
    painter.restore();
}

void paintShape(QPainter& painter, const Item& item, const QRectF& u) {
    painter.setPen(pen(item));
    painter.setBrush(Qt::NoBrush);
    // A line runs corner to corner, so an item of zero height gives a horizontal line and one of
    // zero width a vertical line.
    if (item.kind == ItemKind::Line)
        painter.drawLine(u.topLeft(), u.bottomRight());
    else
        painter.drawRect(u);
}

} // namespace

QString defaultFontFamily() {
    return QStringLiteral("WenQuanYi Micro Hei");
}

QFont itemFont(const Item& item) {
    // Fonts are looked up once per family, size and style: a long list asks thousands of times.
    static QHash<FontKey, QFont> fonts;
    const FontKey key{item.font, item.size, item.bold, item.italic};
    const auto known = fonts.constFind(key);
    if (known != fonts.constEnd())
        return *known;
    // An empty family falls back to the default report font.
    QFont font(item.font.isEmpty() ? defaultFontFamily() : item.font);
    // Points to 1/100 mm: 1 pt = 25.4 / 72 mm.
    font.setPixelSize(std::max(1, int(std::lround(item.size * 25.4 / 72 * UnitsPerMm))));
    font.setBold(item.bold);
    font.setItalic(item.italic);
    // Without hinting or kerning, glyph widths do not depend on the device, so measured and
    // painted text break alike.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    fonts.insert(key, font);
    return font;
}

int textFlags(const Item& item) {
    // Wrapped text breaks between words, and inside a word only when the word alone is too wide.
    return int(item.align) | (item.wrap ? Qt::TextWordWrap | Qt::TextWrapAnywhere : Qt::TextSingleLine);
}

double textHeight(const Item& item, const QString& text) {
    static QHash<FontKey, QFontMetricsF> metricsCache;
    const FontKey key{item.font, item.size, item.bold, item.italic};
    auto it = metricsCache.find(key);
    if (it == metricsCache.end())
        it = metricsCache.insert(key, QFontMetricsF(itemFont(item)));
    const QFontMetricsF& metrics = *it;
    // The usable width is the item width less both paddings; it is at least one unit, so a very
    // narrow item still measures.
    const double width = std::max(1.0, item.rect.width() * UnitsPerMm - 2 * PadX);
    // The 1e9 height leaves the bounding rectangle unbounded downward, so it reports every wrapped
    // line; the top and bottom padding are added back.
    return metrics.boundingRect(QRectF(0, 0, width, 1e9), textFlags(item), text).height() + 2 * PadY;
}

void paintItem(QPainter& painter, const Report& report, const Item& item, const QRectF& r,
               const Report::Context& context) {
    const QRectF u = units(r);
    switch (item.kind) {
    case ItemKind::Line:
    case ItemKind::Rect:
        // Shapes return early, so they get no frame on top.
        paintShape(painter, item, u);
        return;
    case ItemKind::Picture: {
        const QImage image = report.picture(item, context);
        if (!image.isNull()) {
            QSizeF size = image.size();
            // The image fills the item as far as it can without distortion and is centered: a
            // 400×200 image in a 1000×1000 rectangle becomes 1000×500 at y = 250.
            size.scale(u.size(), Qt::KeepAspectRatio);
            const QRectF target(u.center().x() - size.width() / 2, u.center().y() - size.height() / 2,
                                size.width(), size.height());
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
            painter.restore();
        }
        break;
    }
    default:
        paintText(painter, item, u, report.itemText(item, context));
        break;
    }
    // Pictures, including a null one, and all text items get their frame here.
    paintFrame(painter, item, u);
}

void paintDesignItem(QPainter& painter, const Item& item, const QRectF& r) {
    const QRectF u = units(r);
    switch (item.kind) {
    case ItemKind::Line:
    case ItemKind::Rect:
        paintShape(painter, item, u);
        return;
    case ItemKind::Picture:
        painter.save();
        painter.setPen(QPen(Qt::gray, 0, Qt::DashLine));
        painter.drawRect(u);
        painter.restore();
        paintText(painter, item, u, QStringLiteral("图片 [%1]").arg(item.field));
        break;
    case ItemKind::Field:
        paintText(painter, item, u, u'[' + item.field + u']');
        break;
    case ItemKind::Sum:
        paintText(painter, item, u,
                  item.sum == SumKind::Count ? QStringLiteral("计数 %1").arg(item.format)
                                             : QStringLiteral("合计[%1] %2").arg(item.field, item.format));
        break;
    default:
        paintText(painter, item, u, item.text);
        break;
    }
    // An item without a frame gets a light dotted outline of cosmetic width, so it can still be
    // seen and picked in the designer.
    if (item.frame == FrameNone) {
        painter.save();
        painter.setPen(QPen(QColor(190, 190, 190), 0, Qt::DotLine));
        painter.drawRect(u);
        painter.restore();
    }
    paintFrame(painter, item, u);
}

} // namespace tarvo::report
