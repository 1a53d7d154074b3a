#include "xlswriter.h"

#include "biffbuffer.h"
#include "compounddocument.h"
#include "platform/text/error.h"
#include "sharedstrings.h"

#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvo::xls {

using detail::BiffBuffer;
using detail::SharedStrings;
namespace record = detail::record;

Cell Cell::number(double value) {
    Cell c;
    c.m_kind = Kind::Number;
    c.m_number = value;
    return c;
}

Cell Cell::text(const QString& value) {
    Cell c;
    if (!value.isEmpty()) {
        c.m_kind = Kind::Text;
        c.m_text = value;
    }
    return c;
}

Cell Cell::date(const QDateTime& value) {
    return value.isValid() ? date(value.date(), value.time()) : Cell();
}

Cell Cell::date(QDate day, QTime timeOfDay) {
    Cell c;
    if (day.isValid()) {
        c.m_kind = Kind::Date;
        c.m_date = day;
        c.m_time = timeOfDay.isValid() ? timeOfDay : QTime(0, 0);
    }
    return c;
}

Cell Cell::withFormat(const QString& code) const {
    Cell c = *this;
    c.m_format = code;
    return c;
}

Cell cellFromVariant(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = value.toDouble();
        return std::isfinite(number) ? Cell::number(number) : Cell::text(value.toString());
    }
    case QMetaType::QDate:
        return Cell::date(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime:
        return Cell::date(value.toDateTime());
    default:
        return Cell::text(value.toString());
    }
}

namespace {

// Cell formats (XF indexes). 0-14 are the style formats every workbook carries, 15 the default.
constexpr quint16 XfGeneral = 15;
constexpr quint16 XfDate = 16;
constexpr quint16 XfDateTime = 17;
constexpr quint16 XfHeader = 18;
constexpr quint16 XfFirstOwn = 19; // cells with their own number format
constexpr quint16 FormatDate = 164;
constexpr quint16 FormatDateTime = 165;
constexpr quint16 FormatFirstOwn = 166;
constexpr quint16 FontBold = 5; // font index 4 does not exist in BIFF

// Excel's 1900 date system counts 1900-02-29, which never existed; from 1900-03-01 on a serial
// number is the day count from 1899-12-30. Earlier dates (and years past 9999) are written as text.
const QDate SerialEpoch(1899, 12, 30);

// The number format codes that cells name, in order of first use; code i has format index
// FormatFirstOwn + i and cell format XfFirstOwn + i.
class OwnFormats {
public:
    // XF of a cell that names code; fallback when the workbook already holds MaxNumberFormats.
    quint16 xfOf(const QString& code, quint16 fallback) {
        // Cells of one column share their code's text: comparing where it lives finds it without
        // hashing it for every cell.
        for (qsizetype i = 0; i < m_codes.size(); ++i) {
            if (m_codes[i].constData() == code.constData())
                return quint16(XfFirstOwn + i);
        }
        const qsizetype found = m_codes.indexOf(code);
        if (found >= 0)
            return quint16(XfFirstOwn + found);
        if (m_codes.size() >= MaxNumberFormats)
            return fallback;
        m_codes.append(code);
        return quint16(XfFirstOwn + m_codes.size() - 1);
    }
    const QStringList& codes() const { return m_codes; }

private:
    QStringList m_codes;
};

QStringView clipped(QStringView text) {
    if (text.size() <= MaxTextLength)
        return text;
    const qsizetype cut = text.at(MaxTextLength - 1).isHighSurrogate() ? MaxTextLength - 1 : MaxTextLength;
    return text.first(cut);
}

bool hasTimeOfDay(const Cell& cell) {
    return cell.timeValue().msecsSinceStartOfDay() != 0;
}

// Column widths in characters, from the header and the first records; CJK characters count double.
int displayWidth(QStringView text) {
    int width = 0;
    for (QChar c : text) {
        if (c.isLowSurrogate())
            continue;
        width += (c.unicode() >= 0x2E80 || c.isHighSurrogate()) ? 2 : 1;
    }
    return width;
}

int displayWidth(const Cell& cell) {
    switch (cell.kind()) {
    case Cell::Kind::Empty:
        return 0;
    case Cell::Kind::Number:
        return int(QString::number(cell.numberValue(), 'g', 15).size());
    case Cell::Kind::Text:
        return displayWidth(cell.textValue());
    case Cell::Kind::Date:
        return hasTimeOfDay(cell) ? 19 : 10;
    }
    return 0;
}

std::vector<quint16> columnWidths(const RowSource& source, const QStringList& header, int rows) {
    constexpr int SampleRows = 100;
    constexpr int MinWidth = 8;
    constexpr int MaxWidth = 60;
    std::vector<quint16> widths;
    for (int c = 0; c < header.size(); ++c) {
        int width = displayWidth(header.at(c));
        for (int r = 0; r < std::min(rows, SampleRows); ++r)
            width = std::max(width, displayWidth(source.cell(r, c)));
        widths.push_back(quint16((std::clamp(width, MinWidth, MaxWidth) + 2) * 256));
    }
    return widths;
}

void writeBof(BiffBuffer& out, quint16 substream) {
    out.begin(record::Bof);
    out.u16(0x0600); // BIFF8
    out.u16(substream);
    out.u16(0x0DBB); // build
    out.u16(0x07CC); // year
    out.u32(0);
    out.u32(0x06); // lowest version that can read the file: BIFF8
    out.end();
}

void writeEof(BiffBuffer& out) {
    out.begin(record::Eof);
    out.end();
}

// colour: Excel's colour index (1-56), 0 for automatic. The file's palette index of colour
// index n is n + 7 (0-7 are fixed colours before the palette).
void writeFont(BiffBuffer& out, bool bold, int colour) {
    out.begin(record::Font);
    out.u16(220);          // 11 points, in twentieths
    out.u16(bold ? 1 : 0); // older readers take bold from this flag, newer from the weight
    out.u16(colour >= 1 && colour <= 56 ? quint16(colour + 7) : quint16(0x7FFF));
    out.u16(bold ? 700 : 400);
    out.u16(0);  // no super/subscript
    out.u8(0);   // no underline
    out.u8(0);   // family
    out.u8(134); // GB2312 character set
    out.u8(0);
    out.shortString(u"宋体");
    out.end();
}

void writeFormat(BiffBuffer& out, quint16 index, QStringView code) {
    out.begin(record::Format);
    out.u16(index);
    out.longString(code);
    out.end();
}

// typeProtection: bit 0 locked, bit 2 style XF, bits 4-15 parent style (0xFFF for style XFs).
// usedAttributes: for cell XFs, which attribute groups differ from the parent style.
void writeXf(BiffBuffer& out, quint16 font, quint16 format, quint16 typeProtection, quint8 usedAttributes) {
    out.begin(record::Xf);
    out.u16(font);
    out.u16(format);
    out.u16(typeProtection);
    out.u8(0x20); // general horizontal alignment, bottom aligned
    out.u8(0);    // no rotation
    out.u8(0);    // no indent
    out.u8(usedAttributes);
    out.u32(0);      // no borders
    out.u32(0);      // no fill pattern
    out.u16(0x20C0); // default pattern colours
    out.end();
}

void writeStyleTable(BiffBuffer& out, const OwnFormats& own, int fontColour) {
    for (int i = 0; i < 4; ++i)
        writeFont(out, false, fontColour);
    writeFont(out, true, fontColour);
    writeFormat(out, FormatDate, u"yyyy-mm-dd");
    writeFormat(out, FormatDateTime, u"yyyy-mm-dd hh:mm:ss");
    for (int i = 0; i < own.codes().size(); ++i)
        writeFormat(out, quint16(FormatFirstOwn + i), own.codes().at(i));
    writeXf(out, 0, 0, 0xFFF5, 0x00);
    for (int i = 1; i < 15; ++i)
        writeXf(out, 0, 0, 0xFFF5, 0xF4);
    writeXf(out, 0, 0, 0x0001, 0x00);              // XfGeneral
    writeXf(out, 0, FormatDate, 0x0001, 0x04);     // XfDate: number format
    writeXf(out, 0, FormatDateTime, 0x0001, 0x04); // XfDateTime
    writeXf(out, FontBold, 0, 0x0001, 0x08);       // XfHeader: font
    for (int i = 0; i < own.codes().size(); ++i)
        writeXf(out, 0, quint16(FormatFirstOwn + i), 0x0001, 0x04);
    out.begin(record::Style);
    out.u16(0x8000); // built-in style on XF 0
    out.u8(0);       // "Normal"
    out.u8(0xFF);
    out.end();
}

// The sheet records of one sheet: title, header row, then records [first, first + count).
class SheetWriter {
public:
    SheetWriter(const RowSource& source, const QStringList& header, const SheetLayout& layout,
                const std::vector<quint16>& widths, SharedStrings& strings, OwnFormats& formats,
                BiffBuffer& out)
        : m_source(source)
        , m_header(header)
        , m_layout(layout)
        , m_widths(widths)
        , m_strings(strings)
        , m_formats(formats)
        , m_out(out) {}

    void write(int first, int count, bool active) {
        const int columns = int(m_header.size());
        writeBof(m_out, 0x0010);
        for (int c = 0; c < columns; ++c) {
            m_out.begin(record::ColInfo);
            m_out.u16(quint16(c));
            m_out.u16(quint16(c));
            m_out.u16(m_widths[size_t(c)]);
            m_out.u16(XfGeneral);
            m_out.u16(0);
            m_out.u16(0);
            m_out.end();
        }
        m_out.begin(record::Dimensions);
        m_out.u32(0);
        const int headerRow = m_layout.headerRow;
        const bool title = headerRow > 0 && !m_layout.title.isEmpty();
        m_out.u32(columns > 0 ? quint32(headerRow + count + 1) : title ? 1 : 0);
        m_out.u16(0);
        m_out.u16(quint16(std::max(columns, title ? 1 : 0)));
        m_out.u16(0);
        m_out.end();

        if (title)
            writeText(0, 0, m_layout.title, XfGeneral);
        for (int c = 0; c < columns; ++c)
            writeText(quint16(headerRow), quint16(c), m_header.at(c),
                      m_layout.boldHeader ? XfHeader : XfGeneral);
        for (int r = 0; r < count; ++r) {
            const quint16 row = quint16(headerRow + r + 1);
            for (int c = 0; c < columns; ++c)
                writeCell(row, quint16(c), m_source.cell(first + r, c));
        }

        m_out.begin(record::Window2);
        // Grid lines, headers, zeros, outline symbols; the first sheet is the selected, shown one.
        m_out.u16(active ? 0x06B6 : 0x00B6);
        m_out.u16(0);    // top row
        m_out.u16(0);    // left column
        m_out.u16(0x40); // grid line colour: automatic
        m_out.zeros(10);
        m_out.end();
        writeEof(m_out);
    }

private:
    void writeCell(quint16 row, quint16 column, const Cell& cell) {
        switch (cell.kind()) {
        case Cell::Kind::Empty:
            writeBlank(row, column, XfGeneral);
            break;
        case Cell::Kind::Number:
            writeNumber(row, column, xfOf(cell, XfGeneral), cell.numberValue());
            break;
        case Cell::Kind::Text:
            writeText(row, column, cell.textValue(), XfGeneral);
            break;
        case Cell::Kind::Date:
            writeDate(row, column, cell);
            break;
        }
    }

    quint16 xfOf(const Cell& cell, quint16 fallback) {
        return cell.format().isEmpty() ? fallback : m_formats.xfOf(cell.format(), fallback);
    }

    void writeDate(quint16 row, quint16 column, const Cell& cell) {
        const bool withTime = hasTimeOfDay(cell);
        const QDate date = cell.dateValue();
        if (!hasDateSerial(date)) {
            QString text = date.toString(QStringLiteral("yyyy-MM-dd"));
            if (withTime)
                text += u' ' + cell.timeValue().toString(QStringLiteral("hh:mm:ss"));
            writeText(row, column, text, XfGeneral);
            return;
        }
        const double serial =
            double(SerialEpoch.daysTo(date)) + cell.timeValue().msecsSinceStartOfDay() / 86400000.0;
        writeNumber(row, column, xfOf(cell, withTime ? XfDateTime : XfDate), serial);
    }

    void writeText(quint16 row, quint16 column, const QString& text, quint16 xf) {
        if (text.isEmpty()) {
            writeBlank(row, column, xf);
            return;
        }
        unsigned char body[10];
        putCellAddress(body, row, column, xf);
        qToLittleEndian<quint32>(m_strings.indexOf(clipped(text)), body + 6);
        m_out.fixedRecord(record::LabelSst, body);
    }

    void writeNumber(quint16 row, quint16 column, quint16 xf, double value) {
        unsigned char body[14];
        putCellAddress(body, row, column, xf);
        quint64 bits;
        std::memcpy(&bits, &value, sizeof bits);
        qToLittleEndian<quint64>(bits, body + 6);
        m_out.fixedRecord(record::Number, body);
    }

    void writeBlank(quint16 row, quint16 column, quint16 xf) {
        unsigned char body[6];
        putCellAddress(body, row, column, xf);
        m_out.fixedRecord(record::Blank, body);
    }

    static void putCellAddress(unsigned char* body, quint16 row, quint16 column, quint16 xf) {
        qToLittleEndian<quint16>(row, body);
        qToLittleEndian<quint16>(column, body + 2);
        qToLittleEndian<quint16>(xf, body + 4);
    }

    const RowSource& m_source;
    const QStringList& m_header;
    const SheetLayout& m_layout;
    const std::vector<quint16>& m_widths;
    SharedStrings& m_strings;
    OwnFormats& m_formats;
    BiffBuffer& m_out;
};

// Workbook globals; the sheets follow them directly in the stream.
BiffBuffer globalsFor(const SharedStrings& strings, const OwnFormats& formats, int fontColour,
                      const std::vector<qsizetype>& sheetOffsets) {
    BiffBuffer out;
    writeBof(out, 0x0005);
    out.begin(record::CodePage);
    out.u16(1200); // UTF-16
    out.end();
    out.begin(record::Window1);
    out.u16(0);      // left
    out.u16(0);      // top
    out.u16(0x4000); // width
    out.u16(0x2000); // height
    out.u16(0x0038); // scroll bars and sheet tabs shown
    out.u16(0);      // active sheet
    out.u16(0);      // first visible tab
    out.u16(1);      // selected sheets
    out.u16(600);    // tab bar width ratio
    out.end();
    out.begin(record::DateMode);
    out.u16(0); // 1900 date system
    out.end();
    writeStyleTable(out, formats, fontColour);

    std::vector<qsizetype> positionFields;
    for (size_t i = 0; i < sheetOffsets.size(); ++i) {
        out.begin(record::BoundSheet);
        positionFields.push_back(out.size());
        out.u32(0); // stream position of the sheet's BOF, filled in below
        out.u8(0);  // visible
        out.u8(0);  // worksheet
        out.shortString(QStringLiteral("Sheet%1").arg(i + 1));
        out.end();
    }
    strings.write(out);
    writeEof(out);

    for (size_t i = 0; i < sheetOffsets.size(); ++i)
        out.patchU32(positionFields[i], quint32(out.size() + sheetOffsets[i]));
    return out;
}

class VariantRows : public RowSource {
public:
    VariantRows(const QStringList& header, const QList<QList<QVariant>>& rows)
        : m_header(header)
        , m_rows(rows) {}
    QStringList header() const override { return m_header; }
    int rowCount() const override { return int(m_rows.size()); }
    Cell cell(int row, int column) const override {
        const QList<QVariant>& values = m_rows.at(row);
        return column < values.size() ? cellFromVariant(values.at(column)) : Cell();
    }

private:
    const QStringList& m_header;
    const QList<QList<QVariant>>& m_rows;
};

} // namespace

bool hasDateSerial(const QDate& date) {
    return date >= QDate(1900, 3, 1) && date <= QDate(9999, 12, 31);
}

void writeWorkbook(QIODevice& device, const RowSource& source, const SheetLayout& requested) {
    if (!device.isOpen() || !device.isWritable())
        throw tarvo::Error(QStringLiteral("导出文件未打开, 无法写入"));
    const QStringList header = source.header();
    if (header.size() > MaxColumns)
        throw tarvo::Error(QStringLiteral("导出的列数超过 %1 列, 无法写入 Excel 文件").arg(MaxColumns));

    SheetLayout layout = requested;
    layout.headerRow = std::clamp(layout.headerRow, 0, MaxHeaderRow);
    const int rows = std::max(0, source.rowCount());
    const int perSheet = MaxRowsPerSheet - layout.headerRow - 1; // each sheet repeats the rows above
    const int sheetCount = std::max(1, (rows + perSheet - 1) / perSheet);
    const std::vector<quint16> widths = columnWidths(source, header, rows);

    SharedStrings strings;
    OwnFormats formats;
    BiffBuffer sheets;
    std::vector<qsizetype> sheetOffsets;
    SheetWriter writer(source, header, layout, widths, strings, formats, sheets);
    for (int s = 0; s < sheetCount; ++s) {
        sheetOffsets.push_back(sheets.size());
        const int first = s * perSheet;
        writer.write(first, std::min(perSheet, rows - first), s == 0);
    }
    BiffBuffer globals = globalsFor(strings, formats, layout.fontColour, sheetOffsets);
    detail::writeCompoundDocument(device, QStringLiteral("Workbook"), globals.chunks() + sheets.chunks());
}

void writeWorkbook(QIODevice& device, const QStringList& header, const QList<QList<QVariant>>& rows) {
    writeWorkbook(device, VariantRows(header, rows));
}

void saveWorkbook(const QString& fileName, const RowSource& source, const SheetLayout& layout) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw tarvo::Error(QStringLiteral("无法写入文件 %1: %2").arg(fileName, file.errorString()));
    writeWorkbook(file, source, layout);
    if (!file.commit())
        throw tarvo::Error(QStringLiteral("无法写入文件 %1: %2").arg(fileName, file.errorString()));
}

} // namespace tarvo::xls
