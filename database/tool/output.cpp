/*
 * Renders a query's ResultSet three ways: an aligned text table, a CSV stream and an .xls
 * workbook. The table pads every column to the widest header or cell, counting wide East Asian
 * characters as two terminal columns. CSV is assembled as UTF-8 bytes, mostly taken straight from
 * the stored cell bytes, and written in blocks of about 1 MiB. The workbook goes through
 * ResultRows, which adapts the result set to the row interface of the xls writer and turns stored
 * date-times into real dates.
 */
#include "database/tool/output.h"

#include "database/engine/datetime.h"
#include "database/engine/resultset.h"
#include "platform/xls/xlswriter.h"

#include <QIODevice>
#include <QList>
#include <QTextStream>

namespace tarvo::dbtool {

namespace {

// A date-time cell whose stored text has exactly this length is copied to CSV byte for byte; any
// other length is written through Value::toString.
constexpr qsizetype kStoredDateTimeLength = 23; // "yyyy-MM-dd HH:mm:ss.zzz"

// Ranges of Hangul Jamo, CJK radicals through Yi, Hangul syllables, compatibility ideographs,
// vertical and small forms, fullwidth forms and the supplementary ideograph planes count two
// columns; every other code point counts one, combining marks included.
bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

QString cellText(const db::ResultSet& rows, int r, int c) {
    return rows.isNull(r, c) ? QStringLiteral("NULL") : rows.value(r, c).toString();
}

// In writeTable, width is the maximum over the column, so the count of padding spaces is never
// negative.
QString padded(const QString& text, int width) {
    return text + QString(width - displayWidth(text), u' ');
}

constexpr qsizetype kCsvBlock = 1 << 20;

// Scanning single bytes is enough: UTF-8 multi-byte sequences contain no ASCII bytes. a"b becomes
// "a""b", while abc is appended unchanged.
void appendCsvField(QByteArray& out, QByteArrayView text) {
    bool plain = true;
    for (char ch : text)
        plain = plain && ch != ',' && ch != '"' && ch != '\n' && ch != '\r';
    if (plain) {
        out += text;
        return;
    }
    out += '"';
    for (char ch : text) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// A cell as the table shows it (see Value::toString), NULL as nothing.
void appendCsvCell(QByteArray& out, const db::ResultSet& rows, int r, int c) {
    switch (rows.type(r, c)) {
    case db::Value::Type::Null:
        return;
    case db::Value::Type::Integer:
        out += QByteArray::number(rows.integer(r, c));
        return;
    case db::Value::Type::Real:
        // Up to 15 significant digits, so 0.1 stays 0.1 and does not show a long binary tail.
        out += QByteArray::number(rows.real(r, c), 'g', 15);
        return;
    case db::Value::Type::DateTime:
        // A stored value is written with no parse and no time-zone work; only an odd length pays
        // for the conversion.
        if (rows.utf8(r, c).size() != kStoredDateTimeLength) { // not in the stored form: as read
            appendCsvField(out, rows.value(r, c).toString().toUtf8());
            return;
        }
        break;
    default:
        break;
    }
    appendCsvField(out, rows.utf8(r, c));
}

class ResultRows : public xls::RowSource {
public:
    explicit ResultRows(const db::ResultSet& rows)
        : m_rows(rows) {}
    QStringList header() const override { return m_rows.columnNames(); }
    int rowCount() const override { return m_rows.rowCount(); }
    // Byte cells become a size note such as "(12 字节)". Date-times whose stored text does not parse
    // fall through to the generic variant conversion.
    xls::Cell cell(int row, int column) const override {
        switch (m_rows.type(row, column)) {
        case db::Value::Type::Bytes:
            return xls::Cell::text(
                QStringLiteral("(%1 字节)").arg(m_rows.value(row, column).toBytes().size()));
        case db::Value::Type::DateTime: {
            // Read from the stored local-time text: no time-zone lookup per cell.
            const QByteArrayView stored = m_rows.utf8(row, column);
            if (const auto dt = db::parseDateTime(stored.data(), stored.size()))
                return xls::Cell::date(dt->date, dt->time);
            break;
        }
        default:
            break;
        }
        return xls::cellFromVariant(m_rows.value(row, column).toVariant());
    }

private:
    // A reference only, so a ResultRows must not outlive its rows; writeXls keeps it only for the
    // duration of the call.
    const db::ResultSet& m_rows;
};

} // namespace

void writeXls(const QString& fileName, const db::ResultSet& rows) {
    xls::saveWorkbook(fileName, ResultRows(rows));
}

int displayWidth(const QString& text) {
    int width = 0;
    // Counts code points from toUcs4, so a character outside the BMP counts once rather than once
    // per surrogate.
    for (char32_t c : text.toUcs4())
        width += isWide(c) ? 2 : 1;
    return width;
}

void writeTable(QTextStream& out, const db::ResultSet& rows) {
    const int columns = rows.columnCount();
    // The first pass sizes each column from its name and every cell; the second pass prints.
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
        // Drops the padding of the last column so that lines do not end in spaces.
        while (text.endsWith(u' '))
            text.chop(1);
        out << text << '\n';
    };
    line([&](int c) { return rows.columnName(c); });
    QStringList rule;
    for (int c = 0; c < columns; ++c)
        rule << QString(widths[c], u'-');
    // "-+-" is as wide as " | ". For widths 3 and 5 the rule reads "----+------".
    out << rule.join(QStringLiteral("-+-")) << '\n';
    for (int r = 0; r < rows.rowCount(); ++r)
        line([&](int c) { return cellText(rows, r, c); });
    out << QStringLiteral("(%1 行)").arg(rows.rowCount()) << '\n';
}

void writeCsv(QTextStream& out, const db::ResultSet& rows) {
    // Built as UTF-8 from the stored bytes and written in large blocks: an export of a whole fleet
    // spends its time here.
    QByteArray block;
    // The spare 4096 bytes let the row that crosses the 1 MiB mark usually fit without growing the
    // buffer.
    block.reserve(kCsvBlock + 4096);
    const auto flush = [&] {
        // Flushing the QTextStream first keeps its buffered text ahead of the raw bytes on the
        // device. A stream with no device, such as one on a string, receives decoded text instead.
        if (QIODevice* device = out.device()) {
            out.flush();
            device->write(block);
        } else {
            out << QString::fromUtf8(block);
        }
        block.clear();
    };
    for (int c = 0; c < rows.columnCount(); ++c) {
        if (c > 0)
            block += ',';
        appendCsvField(block, rows.columnName(c).toUtf8());
    }
    block += '\n';
    for (int r = 0; r < rows.rowCount(); ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            if (c > 0)
                block += ',';
            appendCsvCell(block, rows, r, c);
        }
        block += '\n';
        // Flushes only between whole rows, never inside a row.
        if (block.size() >= kCsvBlock)
            flush();
    }
    flush();
}

} // namespace tarvo::dbtool
