// Workbooks are written to memory and read back by xlrd (python3-xlrd), an independent reader.

#include "platform/text/error.h"
#include "platform/xls/xlswriter.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using tarvo::xls::Cell;
Q_DECLARE_METATYPE(tarvo::xls::Cell)

namespace {

// A RowSource whose cells come from a function, so tests can describe tens of thousands of
// records, or strings of megabytes, without storing them as rows of variants.
class GeneratedRows : public tarvo::xls::RowSource {
public:
    GeneratedRows(QStringList header, int rows, std::function<Cell(int, int)> cell)
        : m_header(std::move(header))
        , m_rows(rows)
        , m_cell(std::move(cell)) {}
    QStringList header() const override { return m_header; }
    int rowCount() const override { return m_rows; }
    Cell cell(int row, int column) const override { return m_cell(row, column); }

private:
    QStringList m_header;
    int m_rows;
    std::function<Cell(int, int)> m_cell;
};

// Accepts limit bytes, then fails every write.
class FailingDevice : public QIODevice {
public:
    explicit FailingDevice(qint64 limit)
        : m_limit(limit) {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // A write that would cross the limit fails as a whole: with limit 0 the first non-empty write
    // fails, with 20000 a chunk ending past byte 20,000 fails even though earlier chunks went
    // through.
    qint64 writeData(const char*, qint64 size) override {
        if (m_written + size > m_limit) {
            setErrorString(QStringLiteral("disk full"));
            return -1;
        }
        m_written += size;
        return size;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// Writes the workbook into memory and returns the bytes; any tarvo::Error from writeWorkbook
// propagates to the test.
QByteArray toBytes(const tarvo::xls::RowSource& source) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    tarvo::xls::writeWorkbook(buffer, source);
    return buffer.data();
}

QByteArray toBytes(const QStringList& header, const QList<QList<QVariant>>& rows) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    tarvo::xls::writeWorkbook(buffer, header, rows);
    return buffer.data();
}

// The workbook as dumped by dump_xls.py; empty when xlrd could not read it.
QJsonObject readBack(const QByteArray& workbook) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("book.xls"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(workbook) != workbook.size())
        return {};
    file.close();
    QProcess python;
    const QString script = QFINDTESTDATA("dump_xls.py");
    python.start(QStringLiteral("/usr/bin/python3"), {script, path});
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        qWarning().noquote() << "xlrd failed:" << python.readAllStandardError();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A macro rather than a function because QVERIFY2 and QCOMPARE must return from the test method
// itself. The dumper's "log" field must be empty, so a workbook that xlrd reads only with
// complaints still fails.
#define READ_BACK(name, workbook)                                                                            \
    const QJsonObject name = readBack(workbook);                                                             \
    QVERIFY2(!name.isEmpty(), "xlrd could not read the workbook");                                           \
    QCOMPARE(name["log"].toString(), QString())

// Row 0 of every sheet is the header (or the title with the default layout turned off), so record
// i sits at index i + 1.
QJsonArray sheetRows(const QJsonObject& book, int sheet) {
    return book["sheets"].toArray().at(sheet).toObject()["rows"].toArray();
}

QJsonObject textCell(const QString& text) {
    return {{"text", text}};
}

QJsonObject numberCell(double value) {
    return {{"number", value}};
}

QJsonObject dateCell(const QString& date, const QString& format) {
    return {{"date", date}, {"format", format}};
}

// name is both the QTest data tag and the text of the row's label cell, which cellValues checks
// too.
struct ValueCase {
    const char* name;
    QVariant value;
    QJsonObject expected;
};

// The edge cases follow cellFromVariant and writeDate: an empty QString gives a blank cell like a
// null variant, NaN is not finite and so is written as the variant's text, and 1900-03-01 is the
// first date with a serial while 1899-12-31 falls back to "yyyy-MM-dd" text.
const QList<ValueCase>& valueCases() {
    static const QList<ValueCase> cases = {
        {"chinese", QStringLiteral("车辆技术档案"), textCell(QStringLiteral("车辆技术档案"))},
        {"gbk only", QStringLiteral("堃喆犇镕"), textCell(QStringLiteral("堃喆犇镕"))},
        {"emoji", QStringLiteral("车🚗辆😀"), textCell(QStringLiteral("车🚗辆😀"))},
        {"extension b", QStringLiteral("𠀀𪚥"), textCell(QStringLiteral("𠀀𪚥"))},
        {"latin-1 stored compressed", QStringLiteral("Ünïcodé ÿ"), textCell(QStringLiteral("Ünïcodé ÿ"))},
        {"quotes and spaces", QStringLiteral(" A'B \"c\" "), textCell(QStringLiteral(" A'B \"c\" "))},
        {"negative", -42, numberCell(-42)},
        {"1e15", 1e15, numberCell(1e15)},
        {"two decimals", 1234.56, numberCell(1234.56)},
        {"small negative", -0.01, numberCell(-0.01)},
        {"zero", 0.0, numberCell(0)},
        {"64-bit integer", qint64(123456789012), numberCell(123456789012.0)},
        {"null", QVariant(), {{"blank", true}}},
        {"empty text", QString(""), {{"blank", true}}},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), textCell(QStringLiteral("nan"))},
        {"date", QDate(2024, 2, 29),
         dateCell(QStringLiteral("2024-02-29 00:00:00"), QStringLiteral("yyyy-mm-dd"))},
        {"date-time at midnight", QDateTime(QDate(2023, 1, 5), QTime(0, 0)),
         dateCell(QStringLiteral("2023-01-05 00:00:00"), QStringLiteral("yyyy-mm-dd"))},
        {"date-time", QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)),
         dateCell(QStringLiteral("2023-12-31 23:59:58"), QStringLiteral("yyyy-mm-dd hh:mm:ss"))},
        {"first serial date", QDate(1900, 3, 1),
         dateCell(QStringLiteral("1900-03-01 00:00:00"), QStringLiteral("yyyy-mm-dd"))},
        {"before the serial dates", QDate(1899, 12, 31), textCell(QStringLiteral("1899-12-31"))},
    };
    return cases;
}

QString repeated(const QString& unit, int times) {
    return unit.repeated(times);
}

} // namespace

class TestXls : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cellValues_data();
    void cellValues();
    void headerRow();
    void sheets_data();
    void sheets();
    void titledLayout();
    void sharedStringsContinue_data();
    void sharedStringsContinue();
    void longTextCut_data();
    void longTextCut();
    void ownFormats_data();
    void ownFormats();
    void ownFormatsBeyondTheLimit();
    void fileMatchesBuffer();
    void refusals_data();
    void refusals();

private:
    QJsonObject m_values;
};

// One workbook holds every value case, one per row: label, value.
void TestXls::initTestCase() {
    QList<QList<QVariant>> rows;
    for (const ValueCase& c : valueCases())
        rows.append({QString::fromUtf8(c.name), c.value});
    m_values = readBack(toBytes({QStringLiteral("情况"), QStringLiteral("值")}, rows));
    QVERIFY2(!m_values.isEmpty(), "xlrd could not read the workbook");
    QCOMPARE(m_values["log"].toString(), QString());
}

void TestXls::cellValues_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < valueCases().size(); ++i)
        QTest::newRow(valueCases().at(i).name) << i;
}

void TestXls::cellValues() {
    QFETCH(int, index);
    // index + 1 skips the header row written from the two captions.
    const QJsonArray row = sheetRows(m_values, 0).at(index + 1).toArray();
    QCOMPARE(row.at(0).toObject(), textCell(QString::fromUtf8(valueCases().at(index).name)));
    QCOMPARE(row.at(1).toObject(), valueCases().at(index).expected);
}

void TestXls::headerRow() {
    // The empty third caption has to come back as a bold blank: writeText turns empty text into a
    // BLANK record that keeps the header XF.
    const QStringList header = {QStringLiteral("车辆技术档案编号"), QStringLiteral("ID"), QString()};
    READ_BACK(book, toBytes(header, {{QStringLiteral("苏A12345"), 1}}));
    const QJsonObject sheet = book["sheets"].toArray().at(0).toObject();
    const QJsonArray captions = sheet["rows"].toArray().at(0).toArray();
    QCOMPARE(captions.at(0).toObject(), (QJsonObject{{"text", header.at(0)}, {"bold", true}}));
    QCOMPARE(captions.at(1).toObject(), (QJsonObject{{"text", header.at(1)}, {"bold", true}}));
    QCOMPARE(captions.at(2).toObject(), (QJsonObject{{"blank", true}, {"bold", true}}));
    // The record supplies only two values, so VariantRows gives an empty cell for the third
    // column, written as a blank with the general XF and no bold.
    QCOMPARE(sheet["rows"].toArray().at(1).toArray().at(2).toObject(), (QJsonObject{{"blank", true}}));
    // Eight Chinese characters need sixteen character widths (units of 1/256).
    QVERIFY(sheet["widths"].toArray().at(0).toInt() >= 16 * 256);
    // For "ID" the widest text is 2 characters (the record's 1 is 1), so the minimum of 8 applies:
    // (8 + 2) * 256 = 2560, below 4096. The first column gives (16 + 2) * 256 = 4608.
    QVERIFY(sheet["widths"].toArray().at(1).toInt() < 16 * 256);
}

void TestXls::ownFormats_data() {
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QJsonObject>("expected");
    // The time of 21:05 makes the date-time default apply unless a cell's own format replaces it,
    // so the two date rows show that the own code wins.
    const QDateTime evening(QDate(2024, 2, 29), QTime(21, 5));
    QTest::newRow("two decimals") << Cell::number(1.5).withFormat(QStringLiteral("0.00"))
                                  << QJsonObject{{"number", 1.5}, {"format", "0.00"}};
    QTest::newRow("thousands") << Cell::number(-1234567.891).withFormat(QStringLiteral("#,##0.0"))
                               << QJsonObject{{"number", -1234567.891}, {"format", "#,##0.0"}};
    QTest::newRow("text around") << Cell::number(7).withFormat(QStringLiteral("\"共\"0\"辆\""))
                                 << QJsonObject{{"number", 7}, {"format", "\"共\"0\"辆\""}};
    QTest::newRow("date shown as date") << Cell::date(evening).withFormat(QStringLiteral("yyyy-mm-dd"))
                                        << dateCell(QStringLiteral("2024-02-29 21:05:00"), "yyyy-mm-dd");
    QTest::newRow("chinese date") << Cell::date(evening).withFormat(
                                         QStringLiteral("yyyy\"年\"m\"月\"d\"日\""))
                                  << dateCell(QStringLiteral("2024-02-29 21:05:00"),
                                              QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
    // An invalid QTime becomes midnight, so the date has no time part. Having no serial, it is
    // written as plain text and the format is dropped.
    QTest::newRow("date without serial keeps its text")
        << Cell::date(QDateTime(QDate(1899, 12, 31), QTime())).withFormat(QStringLiteral("yyyy/mm/dd"))
        << textCell(QStringLiteral("1899-12-31"));
    // Text cells are always written with the general XF, so a format attached to text has no
    // effect.
    QTest::newRow("text ignores it") << Cell::text(QStringLiteral("0.00")).withFormat(QStringLiteral("0.00"))
                                     << textCell(QStringLiteral("0.00"));
}

// A cell's own number format lands in the cell's XF; the value stays what it was.
void TestXls::ownFormats() {
    QFETCH(Cell, cell);
    QFETCH(QJsonObject, expected);
    // The same format twice and a plain cell between: one FORMAT record serves both.
    const GeneratedRows source({QStringLiteral("值")}, 3,
                               [&](int row, int) { return row == 1 ? Cell::number(2) : cell; });
    READ_BACK(book, toBytes(source));
    const QJsonArray rows = sheetRows(book, 0);
    QCOMPARE(rows.at(1).toArray().at(0).toObject(), expected);
    QCOMPARE(rows.at(2).toArray().at(0).toObject(), numberCell(2));
    QCOMPARE(rows.at(3).toArray().at(0).toObject(), expected);
}

// Past the number of formats a workbook may hold, cells keep their value and the default format.
void TestXls::ownFormatsBeyondTheLimit() {
    // Row r names "0." followed by r + 1 zeros, so every code is distinct and each one new to the
    // table.
    const int count = tarvo::xls::MaxNumberFormats + 2;
    const GeneratedRows source({QStringLiteral("值")}, count, [](int row, int) {
        return Cell::number(row).withFormat(QStringLiteral("0.") + QString(row + 1, QLatin1Char('0')));
    });
    READ_BACK(book, toBytes(source));
    const QJsonArray rows = sheetRows(book, 0);
    QCOMPARE(rows.size(), count + 1);
    // Sheet row MaxNumberFormats holds record MaxNumberFormats - 1, the last code that still fits
    // in the table.
    const QJsonObject last = rows.at(tarvo::xls::MaxNumberFormats).toArray().at(0).toObject();
    QCOMPARE(last["format"].toString(), QStringLiteral("0.") + QString(tarvo::xls::MaxNumberFormats, '0'));
    // The last record, number count - 1, comes after the table is full and falls back to the
    // general XF, so it carries no format.
    QCOMPARE(rows.at(count).toArray().at(0).toObject(), numberCell(count - 1));
}

void TestXls::sheets_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QList<int>>("sheetRows");
    // A sheet holds 65,536 rows, header included, so 65,535 records. 65,536 records need a second
    // sheet with header plus one record. 70,000 leaves 4,465 for the second sheet, 4,466 rows.
    // With no records the header alone still makes one sheet.
    QTest::newRow("no records") << 0 << 2 << QList<int>{1};
    QTest::newRow("one full sheet") << 65535 << 2 << QList<int>{65536};
    QTest::newRow("one record more") << 65536 << 2 << QList<int>{65536, 2};
    QTest::newRow("70,000 records") << 70000 << 2 << QList<int>{65536, 4466};
    QTest::newRow("256 columns") << 3 << 256 << QList<int>{4};
}

// Records continue on further sheets, each repeating the header; no record is lost or doubled.
void TestXls::sheets() {
    QFETCH(int, records);
    QFETCH(int, columns);
    QFETCH(QList<int>, sheetRows);
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << QStringLiteral("列%1").arg(c);
    const GeneratedRows source(header, records, [](int row, int column) {
        return column == 0 ? Cell::number(row) : Cell::text(QStringLiteral("第%1行").arg(row));
    });
    READ_BACK(book, toBytes(source));
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), sheetRows.size());
    // expected keeps counting across sheets, so a record repeated or skipped at a sheet boundary
    // breaks the sequence, and the final comparison catches records lost at the end.
    int expected = 0;
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets.at(s).toObject();
        QCOMPARE(sheet["name"].toString(), QStringLiteral("Sheet%1").arg(s + 1));
        const QJsonArray rows = sheet["rows"].toArray();
        QCOMPARE(rows.size(), sheetRows.at(s));
        QCOMPARE(rows.at(0).toArray().size(), columns);
        QCOMPARE(rows.at(0).toArray().at(columns - 1).toObject()["text"].toString(), header.last());
        for (int r = 1; r < rows.size(); ++r, ++expected) {
            const QJsonArray row = rows.at(r).toArray();
            QCOMPARE(row.at(0).toObject(), numberCell(expected));
            QCOMPARE(row.at(columns - 1).toObject(), textCell(QStringLiteral("第%1行").arg(expected)));
        }
    }
    QCOMPARE(expected, records);
}

// A title in A1, the header lower down and not bold, every cell in the chosen colour; records
// continue on the next sheet under the same rows.
void TestXls::titledLayout() {
    const GeneratedRows source(
        {QStringLiteral("项目"), QStringLiteral("到期日期")}, 65534, [](int row, int column) {
            return column == 0 ? Cell::text(QStringLiteral("保养"))
                               : Cell::date(QDateTime(QDate(2024, 1, 1).addDays(row % 300), QTime(0, 0)));
        });
    tarvo::xls::SheetLayout layout;
    layout.title = QStringLiteral("长沙运输公司到期提醒");
    // Header on row 2 leaves 65,536 - 2 - 1 = 65,533 records per sheet, so 65,534 records spill
    // exactly one onto a second sheet.
    layout.headerRow = 2;
    layout.boldHeader = false;
    layout.fontColour = 5; // blue: palette index 12
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    tarvo::xls::writeWorkbook(buffer, source, layout);
    READ_BACK(book, buffer.data());
    const QJsonArray sheets = book["sheets"].toArray();
    QCOMPARE(sheets.size(), 2);
    const QJsonArray rows = sheetRows(book, 0);
    QCOMPARE(rows.size(), 65536);
    QCOMPARE(rows.at(0).toArray().at(0).toObject(), (QJsonObject{{"text", layout.title}, {"colour", 12}}));
    // Row 1 between title and header is never written, and the dump reports it as null.
    QVERIFY(rows.at(1).toArray().at(0).isNull());
    QCOMPARE(rows.at(2).toArray().at(1).toObject(), (QJsonObject{{"text", "到期日期"}, {"colour", 12}}));
    // Record 0 has row % 300 == 0, so it is 2024-01-01 at midnight and gets the date-only format.
    // The colour comes through the fonts, which every XF shares.
    QCOMPARE(rows.at(3).toArray().at(1).toObject(),
             (QJsonObject{{"date", "2024-01-01 00:00:00"}, {"format", "yyyy-mm-dd"}, {"colour", 12}}));
    const QJsonArray second = sheetRows(book, 1);
    QCOMPARE(second.size(), 4); // 65,533 records on the first sheet, one on the second
    QCOMPARE(second.at(3).toArray().at(0).toObject(), (QJsonObject{{"text", "保养"}, {"colour", 12}}));
}

void TestXls::sharedStringsContinue_data() {
    QTest::addColumn<QStringList>("strings");
    QStringList ascii, chinese;
    for (int i = 0; i < 40; ++i) {
        // About 40 KB of one-byte characters, several times the 8,224 bytes one record may carry.
        // The "i:" prefix keeps each string distinct so none is shared away.
        ascii << QStringLiteral("%1:").arg(i) + repeated(QStringLiteral("x"), 1000 + i);
        // Two bytes per character, so the 700-odd characters of each string need about 1.4 KB.
        chinese << QStringLiteral("%1:").arg(i) + repeated(QStringLiteral("档"), 700 + i);
    }
    QTest::newRow("single-byte strings") << ascii;
    QTest::newRow("two-byte strings") << chinese;
    // After the caption "文本" the first record has room for 4103 two-byte units of the long
    // string: the boundary falls inside a surrogate pair, or between pairs with a leading "a".
    const QString emoji = repeated(QStringLiteral("🚗"), 5000);
    QTest::newRow("emoji, boundary inside a pair") << QStringList{emoji};
    QTest::newRow("emoji, boundary between pairs") << QStringList{QStringLiteral("a") + emoji};
    QTest::newRow("mixed") << QStringList{repeated(QStringLiteral("ab"), 4000), QStringLiteral("表"),
                                          repeated(QStringLiteral("车😀"), 3000), QStringLiteral("end")};
    // Over 7 MB: the compound document's FAT then outgrows the header and needs DIFAT sectors.
    QStringList large;
    // 120 strings of 32,767 two-byte units come to 7,864,080 bytes of characters. left(32767)
    // keeps each at the maximum length while the number prefix keeps them distinct.
    for (int i = 0; i < 120; ++i)
        large << (QString::number(i) + repeated(QStringLiteral("档"), 32767)).left(32767);
    QTest::newRow("larger than 7 MB") << large;
}

// Text outgrowing one SST record continues in CONTINUE records, strings split across them.
void TestXls::sharedStringsContinue() {
    QFETCH(QStringList, strings);
    // One text record per string, under the single caption "文本", so the shared string table holds
    // the caption and then the strings in order.
    const GeneratedRows source({QStringLiteral("文本")}, int(strings.size()),
                               [&](int row, int) { return Cell::text(strings.at(row)); });
    READ_BACK(book, toBytes(source));
    const QJsonArray rows = sheetRows(book, 0);
    QCOMPARE(rows.size(), strings.size() + 1);
    for (int i = 0; i < strings.size(); ++i)
        QCOMPARE(rows.at(i + 1).toArray().at(0).toObject()["text"].toString(), strings.at(i));
    const QJsonObject sst = book["sst"].toObject();
    // At least one string must be split between records, and every record must keep within the
    // BIFF8 limit of 8,224 bytes of data.
    QVERIFY(sst["records"].toArray().size() > 1);
    QVERIFY(sst["splits"].toInt() >= 1);
    for (const QJsonValue size : sst["records"].toArray())
        QVERIFY(size.toInt() <= 8224);
}

void TestXls::longTextCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::newRow("40,000 single-byte") << repeated(QStringLiteral("x"), 40000) << 32767;
    QTest::newRow("40,000 chinese") << repeated(QStringLiteral("档"), 40000) << 32767;
    QTest::newRow("exactly 32,767") << repeated(QStringLiteral("档"), 32767) << 32767;
    // The character at index 32,766 is the high half of the pair, so clipped cuts one unit early
    // at 32,766 instead of separating the pair.
    QTest::newRow("pair across the cut")
        << repeated(QStringLiteral("a"), 32766) + QStringLiteral("😀b") << 32766;
}

// Text is cut at 32,767 units (never inside a surrogate pair) and nowhere else.
void TestXls::longTextCut() {
    QFETCH(QString, text);
    QFETCH(int, length);
    READ_BACK(book, toBytes({QStringLiteral("长文本")}, {{text}}));
    QCOMPARE(sheetRows(book, 0).at(1).toArray().at(0).toObject()["text"].toString(), text.left(length));
}

void TestXls::fileMatchesBuffer() {
    const GeneratedRows source(
        {QStringLiteral("车牌号"), QStringLiteral("金额")}, 500, [](int row, int column) {
            // Only 50 distinct plate texts across 500 rows, so the shared string table counts
            // repeated references to the same entries.
            return column == 0 ? Cell::text(QStringLiteral("苏A%1").arg(row % 50)) : Cell::number(row * 0.25);
        });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.xls"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // A larger, unrelated file already sits at the path. The byte-for-byte comparison below shows
    // saveWorkbook replaced it whole, with no leftover tail.
    old.write(QByteArray(100000, 'z'));
    old.close();

    tarvo::xls::saveWorkbook(path, source);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), toBytes(source));
}

void TestXls::refusals_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("device not open") << "closed";
    QTest::newRow("device read-only") << "read-only";
    QTest::newRow("write fails at once") << "fails at once";
    QTest::newRow("write fails midway") << "fails midway";
    QTest::newRow("257 columns") << "257 columns";
    QTest::newRow("folder missing") << "folder missing";
}

// Every failure is reported as tarvo::Error, never as a silently short file.
void TestXls::refusals() {
    QFETCH(QString, kind);
    QStringList header{QStringLiteral("编号"), QStringLiteral("名称")};
    // 257 exceeds MaxColumns, which the "256 columns" sheet case shows is still accepted, so this
    // must be refused before anything is written.
    if (kind == "257 columns") {
        header.clear();
        for (int c = 0; c < 257; ++c)
            header << QString::number(c);
    }
    // 2,000 records of two text cells take 56,000 bytes of LABELSST records alone, so the device
    // failing after 20,000 bytes is hit midway through the stream.
    const GeneratedRows source(header, 2000, [](int row, int) { return Cell::text(QString::number(row)); });
    QTemporaryDir dir;
    QBuffer closed;
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QBuffer writable;
    writable.open(QIODevice::WriteOnly);
    FailingDevice failsAtOnce(0);
    FailingDevice failsMidway(20000);
    const QHash<QString, QIODevice*> devices{{"closed", &closed},
                                             {"read-only", &readOnly},
                                             {"fails at once", &failsAtOnce},
                                             {"fails midway", &failsMidway}};
    // The cases without an entry of their own get an ordinary writable buffer. For "257 columns"
    // that makes the column count the only reason to fail, and "folder missing" does not use it.
    QIODevice* device = devices.value(kind, &writable);
    try {
        if (kind == "folder missing")
            tarvo::xls::saveWorkbook(dir.filePath(QStringLiteral("missing/book.xls")), source);
        else
            tarvo::xls::writeWorkbook(*device, source);
        // Reached only if no exception came out: a silent return counts as a failure, and so would
        // any other exception type escaping the catch.
        QFAIL("no error reported");
    } catch (const tarvo::Error& e) {
        QVERIFY(!e.message().isEmpty());
    }
}

// The tests need no GUI, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestXls)
#include "test_xls.moc"
