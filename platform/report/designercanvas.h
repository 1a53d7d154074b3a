#pragma once
// The designer's drawing area: the template's bands one under the other, each with its caption
// strip, and their items. Click selects (an item, or the band when no item is hit), dragging
// moves an item, the square at its bottom-right corner resizes it, the band's lower edge sets the
// band's height. PgDn/PgUp select the next/previous item, arrows move the selected item by
// 0.5 mm (Shift: 5 mm, Ctrl: resize instead), Delete removes it. Field names dropped from the field list
// become items.
//
// The canvas edits the template it is given in place and reports each finished edit with
// edited(before), so the window can record it for undo.

#include "platform/report/template.h"

#include <QWidget>

namespace tarvo::report {

class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(Template* t, QWidget* parent = nullptr);

    // Selection: a band (item -1) or an item of it; band -1 when nothing is selected.
    int selectedBand() const { return m_band; }
    int selectedItem() const { return m_item; }
    void select(int band, int item);
    Item* currentItem();
    Band* currentBand();

    double pixelsPerMm() const { return m_scale; }
    void setPixelsPerMm(double scale);
    // Position of a point of the canvas in a band: band index (-1 when none) and mm in the band.
    int bandAt(QPoint pos, QPointF* mm = nullptr) const;
    QRect itemRect(int band, int item) const; // pixels
    QRect bandRect(int band) const;           // pixels, the band's area below its caption strip
    void templateChanged();                   // the template was replaced or edited outside

signals:
    void selectionChanged();
    void edited(const tarvo::report::Template& before, const QString& what);
    // A name dropped from the field list at a position of a band (mm).
    void nameDropped(const QString& name, int band, QPointF mm);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum Drag { NoDrag, MoveItem, ResizeItem, ResizeBand };
    int bandTop(int band) const; // pixels, top of the caption strip
    void selectNeighbour(int step);
    void updateSize();
    void finishEdit(const QString& what);

    Template* m_t;
    double m_scale = 3.5; // pixels per mm
    int m_band = -1;
    int m_item = -1;
    Drag m_drag = NoDrag;
    QPoint m_pressPos;
    QRectF m_pressRect; // item rect (mm) or band height in width when the press began
    Template m_before;
    bool m_moved = false;
};

} // namespace tarvo::report
