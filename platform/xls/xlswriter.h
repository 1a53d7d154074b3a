#pragma once
// Writes tables as Excel 97-2003 workbooks (.xls, BIFF8 inside a compound document).
//
// Layout of a written workbook: every sheet starts with a bold header row of captions, followed by
// one row per record. A sheet holds 65,536 rows including its header; further records continue on
// "Sheet2", "Sheet3", ..., each of which repeats the header. Text longer than 32,767 UTF-16 units
// is cut there (one unit earlier when the cut would split a surrogate pair). Dates become real date
// cells: "yyyy-mm-dd", or "yyyy-mm-dd hh:mm:ss" when the value carries a time of day, unless the
// cell names its own number format. Number cells show as "General" unless they name one.
//
// Failures (a device that is not writable, a write error, more than 256 columns) throw tarvo::Error.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QIODevice;

namespace tarvo::xls {

inline constexpr int MaxRowsPerSheet = 65536;
inline constexpr int MaxColumns = 256;
inline constexpr int MaxTextLength = 32767;

// One cell value as the writer understands it.
class Cell {
public:
    enum class Kind { Empty, Number, Text, Date };

    Cell() = default;
    static Cell number(double value);
    // An empty text is an empty cell.
    static Cell text(const QString& value);
    // An invalid date-time is an empty cell; dates without a serial number (hasDateSerial) are
    // written as text. The date and time are taken as they read: no time zone is involved.
    static Cell date(const QDateTime& value);
    static Cell date(QDate day, QTime timeOfDay);

    // The same cell shown with an Excel number format code ("0.00", "yyyy-mm-dd",
    // "yyyy\"年\"m\"月\"d\"日\""). Applies to number and date cells; text and empty cells ignore it.
    // A workbook holds up to MaxNumberFormats distinct codes; cells beyond that keep the default.
    Cell withFormat(const QString& code) const;
    const QString& format() const { return m_format; }

    Kind kind() const { return m_kind; }
    double numberValue() const { return m_number; }
    const QString& textValue() const { return m_text; }
    QDate dateValue() const { return m_date; }
    QTime timeValue() const { return m_time; } // 00:00 for a plain date

private:
    Kind m_kind = Kind::Empty;
    double m_number = 0;
    QString m_text;
    QDate m_date;
    QTime m_time;
    QString m_format;
};

inline constexpr int MaxNumberFormats = 200; // what Excel 97-2003 itself allows per workbook

// Whether a date has a serial number in Excel's 1900 date system (1900-03-01 to 9999-12-31).
bool hasDateSerial(const QDate& date);

// Null -> empty; integers and floating point -> number (NaN and infinities as text);
// QDate/QDateTime -> date; anything else -> its text.
Cell cellFromVariant(const QVariant& value);

// Rows are pulled one cell at a time, so a large grid is never copied before writing.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual QStringList header() const = 0;
    virtual int rowCount() const = 0;
    virtual Cell cell(int row, int column) const = 0;
};

// Where a sheet puts its header and records, and how its cells look. The default is the layout
// described above: the header in the first row, bold, the records after it, automatic colour.
struct SheetLayout {
    QString title;     // text of the first cell (A1) of each sheet, when the header is lower
    int headerRow = 0; // row of the header (0-based, at most MaxHeaderRow); records follow it
    bool boldHeader = true;
    int fontColour = 0; // Excel colour index (1-56, as ColorIndex) of every cell's font; 0 automatic
};
inline constexpr int MaxHeaderRow = 100;

// Writes the workbook to an open, writable device, sequentially (no seeking).
void writeWorkbook(QIODevice& device, const RowSource& source, const SheetLayout& layout = {});
// Convenience for small tables; cells are converted with cellFromVariant, missing cells are empty.
void writeWorkbook(QIODevice& device, const QStringList& header, const QList<QList<QVariant>>& rows);

// Writes the workbook to a file, replacing it only once the whole workbook has been written.
void saveWorkbook(const QString& fileName, const RowSource& source, const SheetLayout& layout = {});

} // namespace tarvo::xls
