// The spreadsheet export writes what the grid shows: visible columns in the order displayed, dates
// with the grid's format and never on another day, number formats carried over, tick columns as
// "是"/"否". Every file is read back by xlrd and compared with the grid's displayed text.
#include "core/testkit/fixture.h"

#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/memorydataset.h"
#include "testsupport/xlsshown.h"

#include <QHeaderView>
#include <QTableView>
#include <QtTest>

using tarvo::test::XlsCell;
using tarvo::widgets::DataGrid;
using tarvo::widgets::GridColumn;
using tarvo::widgets::MemoryDataSet;

namespace {

// Exports the grid through DM into a new file of the fixture's folder and reads it back.
QList<QList<XlsCell>> exportAndRead(CoreFixture& f, DataGrid& grid) {
    // Counts exports across the whole test run and is never reset, so each call, including each
    // data row of one test function, gets its own file: export1.xls, then export2.xls, and so on.
    static int files = 0;
    const QString path = f.file(QStringLiteral("export%1.xls").arg(++files));
    // Presets the name the next file dialog returns, so the export writes to path without asking;
    // it has to be set before ExportGridToExcel runs.
    tarvo::ui::FileDialog::setNextFileName(path);
    DM->ExportGridToExcel(&grid);
    // Only this exact success text counts. Any other text, or no box at all, returns an empty
    // list, which every caller turns into a failing QVERIFY before any stale or missing file is
    // read.
    if (tarvo::ui::MessageBox::lastShown().text != QStringLiteral("导出成功！"))
        return {};
    return tarvo::test::readXlsShown(path);
}

// Compares every cell of the file with the grid: header captions, then each row's displayed text.
void compareWithGrid(const QList<QList<XlsCell>>& rows, const DataGrid& grid) {
    // shownColumns gives grid column indexes in displayed order. File column c is compared with
    // grid column shown[c], so a moved or hidden column changes the mapping, not the file layout.
    const QList<int> shown = grid.shownColumns();
    // The file must hold one header row plus one row per view row. A missing or extra row fails
    // here, before any index into rows.
    QCOMPARE(rows.size(), grid.viewRowCount() + 1);
    for (int c = 0; c < shown.size(); ++c)
        QCOMPARE(rows.at(0).value(c).shown, grid.viewColumn(shown.at(c)).caption);
    for (int r = 0; r < grid.viewRowCount(); ++r) {
        // A data row must have exactly as many cells as there are shown columns, so a hidden
        // column may not leave an empty cell behind.
        QCOMPARE(rows.at(r + 1).size(), shown.size());
        for (int c = 0; c < shown.size(); ++c)
            QCOMPARE(rows.at(r + 1).at(c).shown, grid.viewText(r, shown.at(c)));
    }
}

// A grid of one column over one in-memory row holding value.
struct OneCell {
    // data is declared before grid, so it is built first and destroyed last; the grid never
    // outlives the data set it points to.
    MemoryDataSet data;
    DataGrid grid;
    OneCell(QMetaType::Type type, const QVariant& value, const QString& format, bool tickBox = false) {
        // A single field named "v", which the column below binds to by that name.
        data.setFields({{QStringLiteral("v"), type}});
        data.appendRow({value});
        data.endAppend();
        // Caption, field name, display format, then two more values; the fifth is the tick flag
        // that ticksAsYesNo sets.
        grid.setColumns({{QStringLiteral("值"), QStringLiteral("v"), format, 100, tickBox}});
        grid.setDataSet(&data);
    }
};

} // namespace

// Each test function builds its own fixture and connects DM, so no database state carries over
// between functions or data rows.
class TestGridExport : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and data row. It clears the recorded boxes, so exportAndRead
    // cannot see a success box left by an earlier export.
    void init() { tarvo::ui::MessageBox::clear(); }

    // Indexes refer to the columns in declared order: 0 车牌号, 1 档案号, 2 保险金额, 3 到期日期.
    void visibleColumnsInDisplayedOrder_data() {
        QTest::addColumn<QList<int>>("declaredHidden");
        QTest::addColumn<QList<int>>("hiddenLater");
        QTest::addColumn<QList<int>>("shownLater");
        // moveFrom and moveTo are visual header positions; 0 to 0 leaves the order unchanged.
        QTest::addColumn<int>("moveFrom"); // a header section dragged from one place to another
        QTest::addColumn<int>("moveTo");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("all shown") << QList<int>{} << QList<int>{} << QList<int>{} << 0 << 0
                                   << QStringList{"车牌号", "档案号", "保险金额", "到期日期"};
        QTest::newRow("declared hidden") << QList<int>{1} << QList<int>{} << QList<int>{} << 0 << 0
                                         << QStringList{"车牌号", "保险金额", "到期日期"};
        // Hiding 0 and 3 after the grid is built leaves columns 1 and 2.
        QTest::newRow("hidden later") << QList<int>{} << QList<int>{0, 3} << QList<int>{} << 0 << 0
                                      << QStringList{"档案号", "保险金额"};
        // Column 1 is hidden by declaration and column 2 later; showing both again must bring all
        // four back in their original order.
        QTest::newRow("hidden, shown again") << QList<int>{1} << QList<int>{2} << QList<int>{1, 2} << 0 << 0
                                             << QStringList{"车牌号", "档案号", "保险金额", "到期日期"};
        // moveSection(3, 0) takes the section at visual position 3 to position 0 and shifts the
        // others right.
        QTest::newRow("moved") << QList<int>{} << QList<int>{} << QList<int>{} << 3 << 0
                               << QStringList{"到期日期", "车牌号", "档案号", "保险金额"};
        // Hidden sections keep a visual position: moving position 0 to 2 gives the order 1, 2, 0,
        // 3, and with 0 hidden the file holds 1, 2, 3.
        QTest::newRow("moved and hidden") << QList<int>{0} << QList<int>{} << QList<int>{} << 0 << 2
                                          << QStringList{"档案号", "保险金额", "到期日期"};
    }
    void visibleColumnsInDisplayedOrder() {
        QFETCH(QList<int>, declaredHidden);
        QFETCH(QList<int>, hiddenLater);
        QFETCH(QList<int>, shownLater);
        QFETCH(int, moveFrom);
        QFETCH(int, moveTo);
        QFETCH(QStringList, captions);
        CoreFixture f;
        f.connectDM();
        MemoryDataSet data;
        data.setFields({{QStringLiteral("carno")},
                        {QStringLiteral("dano")},
                        {QStringLiteral("bxje"), QMetaType::Double},
                        {QStringLiteral("dtdq"), QMetaType::QDateTime}});
        data.appendRow(
            {QStringLiteral("京A·00001"), QStringLiteral("D1"), 1200.5, QDateTime(QDate(2025, 3, 1), {})});
        // A row with a null date, so an empty date cell is exported next to filled ones.
        data.appendRow({QStringLiteral("京A·00002"), QStringLiteral("D2"), 800.0, QDateTime()});
        data.endAppend();
        QList<GridColumn> columns = {
            {QStringLiteral("车牌号"), QStringLiteral("carno")},
            {QStringLiteral("档案号"), QStringLiteral("dano")},
            {QStringLiteral("保险金额"), QStringLiteral("bxje"), QStringLiteral("0.00")},
            {QStringLiteral("到期日期"), QStringLiteral("dtdq")}};
        // Declared hiding goes into the column definitions before setColumns; the later loops then
        // go through setColumnVisible on the built grid.
        for (int c : declaredHidden)
            columns[c].visible = false;
        DataGrid grid;
        grid.setColumns(columns);
        grid.setDataSet(&data);
        for (int c : hiddenLater)
            grid.setColumnVisible(c, false);
        // Showing runs after hiding, so a column in both lists ends up visible.
        for (int c : shownLater)
            grid.setColumnVisible(c, true);
        grid.view()->horizontalHeader()->moveSection(moveFrom, moveTo);
        // The third row is appended after the reload. compareWithGrid checks the row count against
        // whatever the grid holds, so the test depends only on the hidden state and the move
        // surviving.
        data.open(); // a reload keeps what is hidden
        data.appendRow(
            {QStringLiteral("京B·10000"), QStringLiteral("D3"), 99.999, QDateTime(QDate(2026, 1, 31), {})});
        data.endAppend();

        const QList<QList<XlsCell>> rows = exportAndRead(f, grid);
        QVERIFY(!rows.isEmpty());
        QStringList written;
        for (const XlsCell& cell : rows.at(0))
            written << cell.shown;
        // The captions are checked against the expected list first, so a wrong order fails with
        // the whole list in view rather than one cell.
        QCOMPARE(written, captions);
        compareWithGrid(rows, grid);
    }

    // written is the cell value as xlrd returns it and format is the spreadsheet number format. An
    // empty gridFormat leaves the grid on its default, which these rows expect to come out as
    // "yyyy-mm-dd".
    void datesAsShown_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("gridFormat");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("written"); // as xlrd reads it
        QTest::addColumn<QString>("format");
        // The last millisecond of a leap day. With the default format the file must hold
        // 2024-02-29 00:00:00, cut to the shown day and not rounded into 2024-03-01.
        const QDateTime lastMs(QDate(2024, 2, 29), QTime(23, 59, 59, 999));
        QTest::newRow("last millisecond of a day") << QVariant(lastMs) << ""
                                                   << "date"
                                                   << "2024-02-29 00:00:00"
                                                   << "yyyy-mm-dd";
        // The value is cut to what the format shows: 23:59:59.999 becomes 23:59:00.
        QTest::newRow("minutes shown") << QVariant(lastMs) << "yyyy-MM-dd hh:mm"
                                       << "date"
                                       << "2024-02-29 23:59:00"
                                       << "yyyy-mm-dd hh:mm";
        QTest::newRow("seconds shown") << QVariant(lastMs) << "yyyy-MM-dd hh:mm:ss"
                                       << "date"
                                       << "2024-02-29 23:59:59"
                                       << "yyyy-mm-dd hh:mm:ss";
        // The format keeps milliseconds as ".000", while the written value is compared only down
        // to 10:20:30.
        QTest::newRow("milliseconds shown")
            << QVariant(QDateTime(QDate(2023, 12, 31), QTime(10, 20, 30, 250))) << "yyyy-MM-dd hh:mm:ss.zzz"
            << "date"
            << "2023-12-31 10:20:30"
            << "yyyy-mm-dd hh:mm:ss.000";
        // Literal characters in the grid format become double-quoted literals, and M and d become
        // m and d.
        QTest::newRow("chinese text") << QVariant(lastMs) << "yyyy年M月d日"
                                      << "date"
                                      << "2024-02-29 00:00:00"
                                      << "yyyy\"年\"m\"月\"d\"日\"";
        // Qt's single-quoted text becomes double-quoted, AP becomes AM/PM, and the value is cut to
        // the minute: 13:05:09 is written as 13:05:00.
        QTest::newRow("quoted text, 12-hour clock")
            << QVariant(QDateTime(QDate(2024, 3, 1), QTime(13, 5, 9))) << "'at' dd/MM/yy h:mm AP"
            << "date"
            << "2024-03-01 13:05:00"
            << "\"at\" dd/mm/yy h:mm AM/PM";
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2025, 1, 1), QTime(0, 0))) << ""
                                  << "date"
                                  << "2025-01-01 00:00:00"
                                  << "yyyy-mm-dd";
        // A date before 1900 is written as a text cell with the General format instead of a date
        // cell; its shown text must still match the grid.
        QTest::newRow("before 1900") << QVariant(QDateTime(QDate(1899, 12, 31), QTime(12, 0))) << ""
                                     << "text"
                                     << "1899-12-31"
                                     << "General";
        // A null value gives a blank cell with no value and the General format.
        QTest::newRow("null") << QVariant() << ""
                              << "blank"
                              << ""
                              << "General";
    }
    void datesAsShown() {
        QFETCH(QVariant, value);
        QFETCH(QString, gridFormat);
        QFETCH(QString, type);
        QFETCH(QString, written);
        QFETCH(QString, format);
        CoreFixture f;
        f.connectDM();
        OneCell one(QMetaType::QDateTime, value, gridFormat);
        const QList<QList<XlsCell>> rows = exportAndRead(f, one.grid);
        QVERIFY(!rows.isEmpty());
        // Row 0 holds the header, so the single data cell is at row 1, column 0.
        const XlsCell cell = rows.at(1).at(0);
        QCOMPARE(cell.type, type);
        QCOMPARE(cell.value.toString(), written);
        QCOMPARE(cell.format, format);
        // The text xlrd shows for the cell must equal the grid's own text for row 0.
        QCOMPARE(cell.shown, one.grid.viewText(0, 0));
    }

    // format is the number format expected in the file, and shown is the text both the grid and
    // the file must display.
    void numbersKeepTheirFormat_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("gridFormat");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two decimals") << QVariant(1.5) << "0.00"
                                      << "0.00"
                                      << "1.50";
        // The double nearest 2.675 lies just below it, yet both the grid and the file must show
        // 2.68.
        QTest::newRow("half rounds up") << QVariant(2.675) << "0.00"
                                        << "0.00"
                                        << "2.68";
        QTest::newRow("whole number") << QVariant(qint64(42)) << "0.00"
                                      << "0.00"
                                      << "42.00";
        QTest::newRow("negative") << QVariant(-0.5) << "0.00"
                                  << "0.00"
                                  << "-0.50";
        // No grid format maps to General, which shows 12.5 as is.
        QTest::newRow("no format") << QVariant(12.5) << ""
                                   << "General"
                                   << "12.5";
        // With only optional decimals, the file format keeps exactly the decimals the value uses:
        // 3 gives "0", 1.25 gives "0.00", and 0.123456 is cut at the grid's four places, giving
        // "0.0000" and 0.1235.
        QTest::newRow("optional decimals unused") << QVariant(3.0) << "#########0.####"
                                                  << "0"
                                                  << "3";
        QTest::newRow("optional decimals used") << QVariant(1.25) << "#########0.####"
                                                << "0.00"
                                                << "1.25";
        QTest::newRow("optional decimals cut") << QVariant(0.123456) << "#########0.####"
                                               << "0.0000"
                                               << "0.1235";
        // One fixed decimal and one optional unused decimal give "0.0", so 7 shows as 7.0.
        QTest::newRow("some decimals fixed") << QVariant(7.0) << "0.0#"
                                             << "0.0"
                                             << "7.0";
        QTest::newRow("thousands") << QVariant(1234567.891) << "#,##0.00"
                                   << "#,##0.00"
                                   << "1,234,567.89";
        // Text around the number is quoted in the file format, as with dates.
        QTest::newRow("text around") << QVariant(7.0) << "共0辆"
                                     << "\"共\"0\"辆\""
                                     << "共7辆";
    }
    void numbersKeepTheirFormat() {
        QFETCH(QVariant, value);
        QFETCH(QString, gridFormat);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        CoreFixture f;
        f.connectDM();
        // The field type follows the value's own type, so the qint64 row makes a LongLong column
        // and the others a Double column.
        OneCell one(QMetaType::Type(value.typeId()), value, gridFormat);
        // The grid is checked before exporting, so a wrong expectation fails on the grid rather
        // than on the file.
        QCOMPARE(one.grid.viewText(0, 0), shown);
        const QList<QList<XlsCell>> rows = exportAndRead(f, one.grid);
        QVERIFY(!rows.isEmpty());
        const XlsCell cell = rows.at(1).at(0);
        QCOMPARE(cell.type, QStringLiteral("number"));
        QCOMPARE(cell.value.toDouble(), value.toDouble()); // the value stays what was stored
        QCOMPARE(cell.format, format);
        QCOMPARE(cell.shown, shown);
    }

    // A null tick value shows as 否, and integer columns can serve as ticks with 1 and 0.
    void ticksAsYesNo_data() {
        QTest::addColumn<QMetaType::Type>("type");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ticked") << QMetaType::Bool << QVariant(true) << "是";
        QTest::newRow("not ticked") << QMetaType::Bool << QVariant(false) << "否";
        QTest::newRow("null") << QMetaType::Bool << QVariant() << "否";
        QTest::newRow("number 1") << QMetaType::LongLong << QVariant(1) << "是";
        QTest::newRow("number 0") << QMetaType::LongLong << QVariant(0) << "否";
    }
    void ticksAsYesNo() {
        QFETCH(QMetaType::Type, type);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        CoreFixture f;
        f.connectDM();
        // No format, tickBox set: the column is shown as a tick whatever the field type.
        OneCell one(type, value, {}, true);
        QCOMPARE(one.grid.viewText(0, 0), shown);
        const QList<QList<XlsCell>> rows = exportAndRead(f, one.grid);
        QVERIFY(!rows.isEmpty());
        // Ticks are written as text cells holding the shown word, not as numbers or booleans.
        QCOMPARE(rows.at(1).at(0).type, QStringLiteral("text"));
        QCOMPARE(rows.at(1).at(0).shown, shown);
    }

    // A register list as the screens build it: a query over the insurance register, the key
    // column hidden, amounts as "0.00", due and entry dates (entry dates stored with milliseconds),
    // a tick column, sorted by the user. The file holds what the grid shows, cell for cell.
    void registerGridCellForCell() {
        CoreFixture f;
        f.connectDM();
        // Per row: carno (also used as bdno), insurer, amount, due date, and entry date with
        // milliseconds.
        const char* rows[][5] = {
            {"苏A·10001", "人保", "1500", "2025-03-01 00:00:00.000", "2024-02-29 23:59:59.999"},
            {"苏A·10002", "平安", "980.5", "2024-12-31 00:00:00.000", "2024-03-01 00:00:00.000"},
            {"苏A·10003", "太平洋", "1234567.89", "2026-01-15 00:00:00.000", "2024-06-30 12:30:45.500"},
            {"苏A·10004", "人保", "0", "2025-07-07 00:00:00.000", "2023-12-31 23:59:59.999"},
        };
        for (const auto& r : rows) {
            // %1 appears twice, so bdno gets the same text as carno. The amount is inserted
            // unquoted as a number, and the dates as quoted text.
            f.exec(QStringLiteral("insert into tblcar_bx (carno,bdno,bxgs,bxje,dtdq,lrdt) values "
                                  "('%1','%1','%2',%3,'%4','%5')")
                       .arg(QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]),
                            QString::fromUtf8(r[3]), QString::fromUtf8(r[4])));
        }
        Query query;
        DataGrid grid;
        // The sixth value false hides 编号, so the file gets the six other columns. 大额 is the tick
        // column bound to de.
        grid.setColumns({{QStringLiteral("编号"), QStringLiteral("autoid"), {}, 50, false, false},
                         {QStringLiteral("车牌号"), QStringLiteral("carno")},
                         {QStringLiteral("保险公司"), QStringLiteral("bxgs")},
                         {QStringLiteral("保险金额"), QStringLiteral("bxje"), QStringLiteral("0.00")},
                         {QStringLiteral("到期日期"), QStringLiteral("dtdq")},
                         {QStringLiteral("登记日期"), QStringLiteral("lrdt")},
                         {QStringLiteral("大额"), QStringLiteral("de"), {}, 40, true}});
        // The grid is bound before the query opens, so OpenQuery fills a data set the grid already
        // shows.
        grid.setDataSet(&query);
        DM->OpenQuery(QStringLiteral("select autoid,carno,bxgs,bxje,dtdq,lrdt,"
                                     "case when bxje>=1000 then 1 else 0 end as de from tblcar_bx"),
                      query);
        QVERIFY(query.isOpen());
        // Grid column 3 is 保险金额, counted with the hidden 编号. Descending by amount, the view rows
        // are 10003 (1234567.89), 10001 (1500), 10002 (980.5) and 10004 (0).
        grid.sortByColumn(3, Qt::DescendingOrder);

        const QList<QList<XlsCell>> file = exportAndRead(f, grid);
        QVERIFY(!file.isEmpty());
        compareWithGrid(file, grid);
        QCOMPARE(file.at(0).size(), 6); // 编号 is hidden
        // Entry dates: the day the grid shows, even for the last millisecond of a day.
        QCOMPARE(file.at(1).at(4).value.toString(), QStringLiteral("2024-06-30 00:00:00"));
        QCOMPARE(file.at(2).at(4).value.toString(), QStringLiteral("2024-02-29 00:00:00"));
        QCOMPARE(file.at(4).at(4).value.toString(), QStringLiteral("2023-12-31 00:00:00"));
        // File column 2 and grid column 3 are both 保险金额; the one-column shift comes from the
        // hidden 编号.
        QCOMPARE(file.at(1).at(2).value.toDouble(), grid.viewValue(0, 3).toDouble()); // the number as stored
        // Logs every exported cell as shown text, type, value and format, for reading test output
        // only; nothing here is checked.
        for (const QList<XlsCell>& row : file) {
            QStringList line;
            for (const XlsCell& cell : row)
                line << QStringLiteral("%1 [%2 %3 %4]")
                            .arg(cell.shown, cell.type, cell.value.toString(), cell.format);
            qInfo().noquote() << line.join(QStringLiteral(" | "));
        }
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
