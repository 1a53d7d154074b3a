#pragma once
// Helpers of the report tests: rows in memory, templates in a few lines, JPEG bytes, PDF text.

#include "platform/report/report.h"
#include "platform/widgets/memorydataset.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTest>

#include <memory>

namespace tarvo::report::test {

// A data set of register rows: carno, dwname, je (money), dt (date), nr (long text).
inline std::unique_ptr<widgets::MemoryDataSet> registerRows(int count) {
    auto rows = std::make_unique<widgets::MemoryDataSet>();
    rows->setFields({{"carno"}, {"dwname"}, {"je", QMetaType::Double}, {"dt", QMetaType::QDateTime}, {"nr"}});
    for (int i = 0; i < count; ++i) {
        rows->appendRow({QStringLiteral("京A%1").arg(10000 + i, 5, 10, QLatin1Char('0')),
                         QStringLiteral("顺达运输公司"), 1.25 + i,
                         QDateTime(QDate(2024, 1, 1).addDays(i), QTime(9, 30)), QStringLiteral("更换机油")});
    }
    rows->endAppend();
    rows->setCurrentRow(count ? 0 : -1);
    return rows;
}

inline Item textItem(const QString& text, QRectF rect, bool wrap = false) {
    Item i;
    i.kind = ItemKind::Text;
    i.text = text;
    i.rect = rect;
    i.wrap = wrap;
    return i;
}

inline Item fieldItem(const QString& field, QRectF rect, const QString& format = {}) {
    Item i;
    i.kind = ItemKind::Field;
    i.field = field;
    i.rect = rect;
    i.format = format;
    return i;
}

// A list: title with the row count, column header, detail rows, summary with a sum, footer.
inline Template listTemplate() {
    Template t;
    t.title = QStringLiteral("测试清单");
    t.addBand(BandType::Title, 12).items << textItem(QStringLiteral("维修清单 共[COUNT]条"), {0, 0, 180, 10});
    t.addBand(BandType::ColumnHeader, 8).items << textItem(QStringLiteral("车牌号"), {0, 0, 40, 8})
                                               << textItem(QStringLiteral("费用"), {40, 0, 30, 8});
    Band& detail = t.addBand(BandType::Detail, 7);
    detail.source = QStringLiteral("frDBDataSet1");
    detail.items << fieldItem(QStringLiteral("carno"), {0, 0, 40, 7})
                 << fieldItem(QStringLiteral("je"), {40, 0, 30, 7}, QStringLiteral("0.00"))
                 << fieldItem(QStringLiteral("dt"), {70, 0, 30, 7});
    Item sum = fieldItem(QStringLiteral("je"), {40, 0, 60, 8}, QStringLiteral("合计0.00元"));
    sum.kind = ItemKind::Sum;
    t.addBand(BandType::Summary, 8).items << sum;
    t.addBand(BandType::PageFooter, 8).items
        << textItem(QStringLiteral("第[PAGE]页 共[PAGES]页"), {0, 0, 60, 6});
    return t;
}

// A solid-coloured JPEG picture.
inline QByteArray jpegBytes(QColor colour, QSize size = {64, 48}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// The text of a PDF (or of one page of it) as pdftotext reads it.
inline QString pdfText(const QString& path, int page = 0) {
    QStringList args = {QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args << path << QStringLiteral("-"));
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A page painted into an image at the given pixels per millimetre.
inline QImage renderPage(const Report& report, int page, double pixelsPerMm = 4) {
    Layout layout(report);
    layout.pageCount();
    const QSizeF paper = report.layoutTemplate().page.paperSize();
    QImage image((paper * pixelsPerMm).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(pixelsPerMm / UnitsPerMm, pixelsPerMm / UnitsPerMm);
    layout.paintPage(page, painter);
    return image;
}

} // namespace tarvo::report::test
