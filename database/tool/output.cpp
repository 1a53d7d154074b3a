#include "database/tool/output.h"

#include "database/engine/resultset.h"
#include "platform/xls/xlswriter.h"

#include <QList>
#include <QTextStream>

namespace tarvo::dbtool {

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

QString cellText(const db::ResultSet& rows, int r, int c) {
    return rows.isNull(r, c) ? QStringLiteral("NULL") : rows.value(r, c).toString();
}

QString padded(const QString& text, int width) {
    return text + QString(width - displayWidth(text), u' ');
}

QString csvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

class ResultRows : public xls::RowSource {
public:
    explicit ResultRows(const db::ResultSet& rows)
        : m_rows(rows) {}
    QStringList header() const override { return m_rows.columnNames(); }
    int rowCount() const override { return m_rows.rowCount(); }
    xls::Cell cell(int row, int column) const override {
        if (m_rows.type(row, column) == db::Value::Type::Bytes)
            return xls::Cell::text(
                QStringLiteral("(%1 字节)").arg(m_rows.value(row, column).toBytes().size()));
        return xls::cellFromVariant(m_rows.value(row, column).toVariant());
    }

private:
    const db::ResultSet& m_rows;
};

} // namespace

void writeXls(const QString& fileName, const db::ResultSet& rows) {
    xls::saveWorkbook(fileName, ResultRows(rows));
}

int displayWidth(const QString& text) {
    int width = 0;
    for (char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

void writeTable(QTextStream& out, const db::ResultSet& rows) {
    const int columns = rows.columnCount();
    QList<int> widths(columns, 0);
    for (int c = 0; c < columns; ++c) {
        widths[c] = displayWidth(rows.columnName(c));
        for (int r = 0; r < rows.rowCount(); ++r)
            widths[c] = std::max(widths[c], displayWidth(cellText(rows, r, c)));
    }
    auto line = [&](auto cell) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << padded(cell(c), widths[c]);
        QString text = cells.join(QStringLiteral(" | "));
        while (text.endsWith(u' '))
            text.chop(1);
        out << text << '\n';
    };
    line([&](int c) { return rows.columnName(c); });
    QStringList rule;
    for (int c = 0; c < columns; ++c)
        rule << QString(widths[c], u'-');
    out << rule.join(QStringLiteral("-+-")) << '\n';
    for (int r = 0; r < rows.rowCount(); ++r)
        line([&](int c) { return cellText(rows, r, c); });
    out << QStringLiteral("(%1 行)").arg(rows.rowCount()) << '\n';
}

void writeCsv(QTextStream& out, const db::ResultSet& rows) {
    QStringList header;
    for (int c = 0; c < rows.columnCount(); ++c)
        header << csvField(rows.columnName(c));
    out << header.join(u',') << '\n';
    for (int r = 0; r < rows.rowCount(); ++r) {
        QStringList fields;
        for (int c = 0; c < rows.columnCount(); ++c)
            fields << (rows.isNull(r, c) ? QString() : csvField(rows.value(r, c).toString()));
        out << fields.join(u',') << '\n';
    }
}

} // namespace tarvo::dbtool
