#pragma once
// Painting of single items, shared by the layout (measuring), the pages and the designer.
// Coordinates are 1/100 mm (UnitsPerMm); fonts are sized in the same units, so text measures the
// same on every device and a page breaks at the same row on screen, on paper and in a PDF.

#include "platform/report/report.h"

#include <QFont>

namespace tarvo::report {

// The report font when an item names none.
QString defaultFontFamily();
QFont itemFont(const Item& item);
// Flags for drawText: alignment, word wrap when the item wraps.
int textFlags(const Item& item);
// Height in 1/100 mm that the text needs in the item's width (padding included).
double textHeight(const Item& item, const QString& text);
// Paints an item inside r (mm): its text, picture, line or rectangle and its frame.
void paintItem(QPainter& painter, const Report& report, const Item& item, const QRectF& r,
               const Report::Context& context);
// Paints the item as the designer shows it: texts as written, an outline for pictures.
void paintDesignItem(QPainter& painter, const Item& item, const QRectF& r);

} // namespace tarvo::report
