/*
 * Draws the template's bands as stacked strips and turns mouse, keyboard and drop input into
 * in-place edits of the template the canvas was given. Screen positions come from bandTop,
 * bandRect and itemRect, which turn the template's mm values into pixels at m_scale; painting, hit
 * testing and drops all use them. Each press or key edit first copies the template into m_before,
 * and finishEdit reports the copy through edited() only when the template really differs.
 * Selection is a pair of indexes (m_band, m_item), so templateChanged must run after outside edits
 * to drop indexes that no longer exist.
 */
#include "platform/report/designercanvas.h"

#include "platform/report/painting.h"
#include "platform/report/report.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include <cmath>

namespace tarvo::report {

namespace {
constexpr int Margin = 24;   // pixels left of and above the page
constexpr int Caption = 18;  // height of a band's caption strip
constexpr int Handle = 7;    // size of the resize square
constexpr double Grid = 0.5; // mm

// Rounds to the nearest half millimetre, for example 3.3 mm gives 6.6 grid steps, rounded to 7,
// which is 3.5 mm.
double snap(double mm) {
    return std::round(mm / Grid) * Grid;
}
} // namespace

DesignerCanvas::DesignerCanvas(Template* t, QWidget* parent)
    : QWidget(parent)
    , m_t(t) {
    setObjectName(QStringLiteral("designCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setMouseTracking(true);
    updateSize();
}

void DesignerCanvas::setPixelsPerMm(double scale) {
    m_scale = scale;
    updateSize();
}

void DesignerCanvas::templateChanged() {
    // Bands or items may have been removed by undo or the panel; an index past the end would make
    // currentItem and currentBand read out of range.
    if (m_band >= m_t->bands.size())
        m_band = -1;
    if (m_band < 0 || m_item >= m_t->bands.at(m_band).items.size())
        m_item = -1;
    updateSize();
    emit selectionChanged();
}

void DesignerCanvas::updateSize() {
    // For a 200 mm wide paper at 3.5 px/mm the canvas is 700 + 48 = 748 px wide; the height runs
    // to the bottom of the last band plus one margin.
    const int width = int(m_t->page.paperSize().width() * m_scale) + 2 * Margin;
    resize(width, bandTop(int(m_t->bands.size())) + Margin);
    setMinimumSize(size());
    update();
}

int DesignerCanvas::bandTop(int band) const {
    // Adds each earlier band's caption strip and scaled height; the bound on bands.size() lets
    // bandTop(count) give the bottom of the last band. Two bands of 20 and 10 mm at 3.5 give 24 +
    // 88 + 53 = 165.
    double y = Margin;
    for (int i = 0; i < band && i < m_t->bands.size(); ++i)
        y += Caption + m_t->bands.at(i).height * m_scale;
    return int(y);
}

QRect DesignerCanvas::bandRect(int band) const {
    const QRectF area = m_t->page.printable();
    const int top = bandTop(band) + Caption;
    // Horizontally the band covers only the page's printable area, so item x positions count from
    // the left margin, not the paper edge.
    return QRect(Margin + int(area.left() * m_scale), top, int(area.width() * m_scale),
                 int(m_t->bands.at(band).height * m_scale));
}

QRect DesignerCanvas::itemRect(int band, int item) const {
    const QRect b = bandRect(band);
    // Normalized because line items may have negative width or height; the 2 px minimum keeps a
    // flat line visible and clickable.
    const QRectF r = m_t->bands.at(band).items.at(item).rect.normalized();
    return QRectF(b.left() + r.x() * m_scale, b.top() + r.y() * m_scale, std::max(2.0, r.width() * m_scale),
                  std::max(2.0, r.height() * m_scale))
        .toRect();
}

int DesignerCanvas::bandAt(QPoint pos, QPointF* mm) const {
    for (int i = 0; i < m_t->bands.size(); ++i) {
        const QRect r = bandRect(i);
        // The hit range includes the caption strip, so the mm point may have a negative y there;
        // callers that need a position clamp it.
        if (pos.y() >= bandTop(i) && pos.y() < r.bottom() + 1) {
            if (mm)
                *mm = QPointF((pos.x() - r.left()) / m_scale, (pos.y() - r.top()) / m_scale);
            return i;
        }
    }
    return -1;
}

void DesignerCanvas::select(int band, int item) {
    if (band == m_band && item == m_item)
        return;
    m_band = band;
    m_item = band >= 0 ? item : -1;
    update();
    emit selectionChanged();
}

Item* DesignerCanvas::currentItem() {
    return m_band >= 0 && m_item >= 0 ? &m_t->bands[m_band].items[m_item] : nullptr;
}

Band* DesignerCanvas::currentBand() {
    return m_band >= 0 ? &m_t->bands[m_band] : nullptr;
}

void DesignerCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(150, 150, 150));
    const QSizeF paper = m_t->page.paperSize();
    const QRect page(Margin, Margin, int(paper.width() * m_scale), bandTop(int(m_t->bands.size())) - Margin);
    p.fillRect(page, Qt::white);
    const QRectF area = m_t->page.printable();
    for (int b = 0; b < m_t->bands.size(); ++b) {
        const Band& band = m_t->bands.at(b);
        const QRect strip(page.left(), bandTop(b), page.width(), Caption);
        // A band is highlighted only when it is selected with no item selected, matching the
        // band-only selection of the property panel.
        p.fillRect(strip, b == m_band && m_item < 0 ? QColor(90, 140, 210) : QColor(222, 228, 238));
        p.setPen(b == m_band && m_item < 0 ? Qt::white : QColor(40, 60, 90));
        QString caption = bandCaption(band.type);
        if (!band.source.isEmpty())
            caption += QStringLiteral("：") + band.source;
        if (band.stretch)
            caption += QStringLiteral("（可伸展）");
        p.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, caption);
        const QRect r = bandRect(b);
        p.setPen(QPen(QColor(170, 170, 200), 1, Qt::DashLine));
        p.drawLine(r.left(), r.top(), r.left(), r.bottom());
        p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        p.drawLine(page.left(), r.bottom(), page.right(), r.bottom());
        p.save();
        // Clips to the band's own height but the full page width, so items reaching into the side
        // margins still show while nothing spills into the next band.
        p.setClipRect(QRect(page.left(), r.top(), page.width(), r.height()));
        p.translate(r.topLeft());
        // Converts the painter from pixels per mm to pixels per template unit, so paintDesignItem
        // can draw the item's stored rect without further scaling.
        p.scale(m_scale / UnitsPerMm, m_scale / UnitsPerMm);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Item& item : band.items)
            paintDesignItem(p, item, item.rect);
        p.restore();
    }
    Q_UNUSED(area);
    if (m_band >= 0 && m_item >= 0) {
        const QRect r = itemRect(m_band, m_item);
        p.setPen(QPen(QColor(0, 90, 220), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        // The handle square is centred on the item's bottom-right corner; mousePressEvent accepts
        // a larger square around it.
        p.fillRect(QRect(r.right() - Handle / 2, r.bottom() - Handle / 2, Handle, Handle),
                   QColor(0, 90, 220));
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    // Snapshot for undo, taken before any drag changes the template.
    m_before = *m_t;
    m_moved = false;
    m_drag = NoDrag;
    // The resize square of the selected item first, then items from the top, then band edges.
    if (m_band >= 0 && m_item >= 0) {
        const QRect r = itemRect(m_band, m_item);
        // The hit square is twice the handle size, reaching Handle pixels past the corner in each
        // direction.
        if (QRect(r.right() - Handle, r.bottom() - Handle, 2 * Handle, 2 * Handle).contains(pos)) {
            m_drag = ResizeItem;
            m_pressRect = currentItem()->rect;
            return;
        }
    }
    for (int b = 0; b < m_t->bands.size(); ++b) {
        if (std::abs(pos.y() - bandRect(b).bottom()) <= 3) {
            // The band is selected first because the resize branch of mouseMoveEvent writes to
            // m_band's height.
            select(b, -1);
            m_drag = ResizeBand;
            // The band height is kept in the width field of m_pressRect.
            m_pressRect = QRectF(0, 0, m_t->bands.at(b).height, 0);
            return;
        }
    }
    const int band = bandAt(pos);
    if (band < 0) {
        select(-1, -1);
        return;
    }
    // Searched from the last item down because later items are painted on top; the 2 px slack
    // helps with thin items.
    for (int i = int(m_t->bands.at(band).items.size()) - 1; i >= 0; --i) {
        if (itemRect(band, i).adjusted(-2, -2, 2, 2).contains(pos)) {
            select(band, i);
            m_drag = MoveItem;
            m_pressRect = currentItem()->rect;
            return;
        }
    }
    select(band, -1);
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // With no drag the move only updates the cursor over band edges.
    if (m_drag == NoDrag) {
        bool edge = false;
        for (int b = 0; b < m_t->bands.size() && !edge; ++b)
            edge = std::abs(pos.y() - bandRect(b).bottom()) <= 3;
        setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    const QPointF delta = QPointF(pos - m_pressPos) / m_scale;
    // Moves under 3 px since the press are ignored, so a plain click never nudges an item; after
    // the first real move small moves count.
    if (!m_moved && (pos - m_pressPos).manhattanLength() < 3)
        return;
    m_moved = true;
    if (m_drag == ResizeBand) {
        // Delta is taken from the press point and added to the press values, so repeated snapping
        // does not pile up rounding errors.
        m_t->bands[m_band].height = std::max(0.0, snap(m_pressRect.width() + delta.y()));
        updateSize();
    } else if (Item* item = currentItem()) {
        if (m_drag == MoveItem)
            item->rect.moveTopLeft(
                QPointF(snap(m_pressRect.x() + delta.x()), snap(m_pressRect.y() + delta.y())));
        else
            item->rect.setSize(QSizeF(std::max(item->kind == ItemKind::Line ? -1000.0 : Grid,
                                               snap(m_pressRect.width() + delta.x())),
                                      std::max(item->kind == ItemKind::Line ? -1000.0 : Grid,
                                               snap(m_pressRect.height() + delta.y()))));
        update();
    }
    // Emitted on every drag step, even for a band resize, so the panel shows live values.
    emit selectionChanged(); // the property panel follows
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent*) {
    // A press without movement records nothing; finishEdit also skips a drag that ends where it
    // began.
    if (m_drag != NoDrag && m_moved)
        finishEdit(m_drag == MoveItem ? QStringLiteral("移动") : QStringLiteral("调整大小"));
    m_drag = NoDrag;
}

void DesignerCanvas::finishEdit(const QString& what) {
    if (!(*m_t == m_before))
        emit edited(m_before, what);
}

void DesignerCanvas::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_PageDown || event->key() == Qt::Key_PageUp) {
        // Works with or without a selection.
        selectNeighbour(event->key() == Qt::Key_PageDown ? 1 : -1);
        return;
    }
    if (!currentItem()) {
        // Without a selected item other keys go to QWidget handling, which lets the window see
        // them.
        QWidget::keyPressEvent(event);
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? 5 : Grid;
    const bool resize = event->modifiers() & Qt::ControlModifier;
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = {-step, 0};
        break;
    case Qt::Key_Right:
        d = {step, 0};
        break;
    case Qt::Key_Up:
        d = {0, -step};
        break;
    case Qt::Key_Down:
        d = {0, step};
        break;
    case Qt::Key_Delete: {
        m_before = *m_t;
        m_t->bands[m_band].items.removeAt(m_item);
        // The band stays selected after its item is removed.
        m_item = -1;
        update();
        finishEdit(QStringLiteral("删除"));
        emit selectionChanged();
        return;
    }
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // The snapshot shares its rows with the template until the template is written through
    // currentItem(), which detaches; take the item only now.
    m_before = *m_t;
    Item* item = currentItem();
    if (resize)
        item->rect.setSize(
            QSizeF(std::max(Grid, item->rect.width() + d.x()), std::max(Grid, item->rect.height() + d.y())));
    else
        item->rect.translate(d);
    update();
    finishEdit(resize ? QStringLiteral("调整大小") : QStringLiteral("移动"));
    emit selectionChanged();
}

void DesignerCanvas::selectNeighbour(int step) {
    // Every item of every band in order, then round again.
    QList<QPair<int, int>> all;
    for (int b = 0; b < m_t->bands.size(); ++b) {
        for (int i = 0; i < m_t->bands.at(b).items.size(); ++i)
            all.append({b, i});
    }
    if (all.isEmpty())
        return;
    const qsizetype at = all.indexOf(QPair<int, int>(m_band, m_item));
    // When nothing or only a band is selected, indexOf gives -1, so PgDn starts at the first item
    // and PgUp at the last; otherwise it wraps, for example index 0 with step -1 in four items
    // gives 3.
    const qsizetype next = at < 0 ? (step > 0 ? 0 : all.size() - 1) : (at + step + all.size()) % all.size();
    select(all.at(next).first, all.at(next).second);
}

void DesignerCanvas::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void DesignerCanvas::dropEvent(QDropEvent* event) {
    QPointF mm;
    const int band = bandAt(event->position().toPoint(), &mm);
    if (band < 0 || !event->mimeData()->hasText())
        return;
    event->acceptProposedAction();
    // Positions are clamped to zero and snapped, so a drop at (-1.2, 7.26) mm lands at (0, 7.5);
    // the window builds the item from the signal.
    emit nameDropped(event->mimeData()->text(), band,
                     QPointF(snap(std::max(0.0, mm.x())), snap(std::max(0.0, mm.y()))));
}

} // namespace tarvo::report
