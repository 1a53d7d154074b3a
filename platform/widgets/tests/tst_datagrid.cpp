// The data grid over a DataSet: the model adapter, the navigator, the footer, sorting and the
// current view, the tick-box column, the current row in both directions, and reading rows where
// they are (no copy) with 100,000 rows. Also DataSet's own helpers and the display formats.

#include "platform/widgets/datagrid.h"
#include "platform/widgets/dataset.h"
#include "platform/widgets/displayformat.h"
#include "platform/widgets/memorydataset.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tarvo::widgets;

namespace {

// A large generated data set that counts how often the grid reads a value.
class CountingDataSet : public DataSet {
public:
    // The rows are announced once at construction, since this set never loads or appends
    // afterwards.
    explicit CountingDataSet(int rows)
        : m_rows(rows) {
        notifyReset();
    }
    bool isOpen() const override { return true; }
    int rowCount() const override { return m_rows; }
    int fieldCount() const override { return 2; }
    QString fieldName(int field) const override { return field == 0 ? "carno" : "lc"; }
    int fieldIndex(const QString& name) const override {
        return name.compare("carno", Qt::CaseInsensitive) == 0 ? 0
               : name.compare("lc", Qt::CaseInsensitive) == 0  ? 1
                                                               : -1;
    }
    QVariant value(int row, int field) const override {
        // reads is mutable so that this const accessor can count calls. The large-set test
        // compares the count with what a painted screen could need.
        ++reads;
        // The value is computed on each call, so a prefix change shows at once. With the default
        // prefix, row 99999 reads 京A99999.
        return field == 0 ? QVariant(m_prefix + QString::number(row)) : QVariant(double(row));
    }
    void setPrefix(const QString& p) { m_prefix = p; }
    mutable qint64 reads = 0;

private:
    int m_rows;
    QString m_prefix = "京A";
};

// An in-memory data set that closes itself when destroyed, as a query releasing its rows does:
// it signals a reset on its way out.
class ClosingDataSet : public MemoryDataSet {
public:
    using MemoryDataSet::MemoryDataSet;
    // Closing in the destructor makes the set signal a reset while it is being destroyed. The
    // lifetime tests run this variant next to the silent MemoryDataSet.
    ~ClosingDataSet() override { close(); }
};

// The parent may be the grid itself, which then owns and destroys the set.
MemoryDataSet* makeDataSet(bool closesWhenDestroyed, QObject* parent) {
    return closesWhenDestroyed ? new ClosingDataSet(parent) : new MemoryDataSet(parent);
}

// Five fields. Only the last is given true as a third entry, and it is the only field setValue
// accepts in memoryDataSetEditsOnlyEditableFields.
QList<MemoryDataSet::Field> registerFields() {
    return {{"carno"},
            {"dano"},
            {"bxje", QMetaType::Double},
            {"dtdq", QMetaType::QDateTime},
            {"bs", QMetaType::Bool, true}};
}

void fill(MemoryDataSet& ds, int rows) {
    ds.setFields(registerFields());
    for (int i = 0; i < rows; ++i) {
        // Row i holds 京A with i padded to three digits, D and i, i + 0.5, and 08:30 on 2024-01-01
        // plus i days. For row 2 that is 京A002, D2, 2.5, 2024-01-03 08:30. Field 4 is not given,
        // so it reads as null.
        ds.appendRow({QString("京A%1").arg(i, 3, 10, QChar('0')), QString("D%1").arg(i), double(i) + 0.5,
                      QDateTime(QDate(2024, 1, 1).addDays(i), QTime(8, 30))});
    }
    // Rows appended before endAppend become visible together. The footer test reads counts only
    // after this call.
    ds.endAppend();
}

// The columns match registerFields one to one. bxje has format 0.00, and the last entry's trailing
// true makes it the tick-box column the tick tests click.
QList<GridColumn> registerColumns() {
    return {{"车牌号", "carno"},
            {"档案号", "dano"},
            {"保险金额", "bxje", "0.00"},
            {"到期日期", "dtdq"},
            {"是否发送短息", "bs", {}, 60, true}};
}

// Reads in view order, after any sort, which is how the sort tests compare orders.
QStringList viewColumnTexts(const DataGrid& grid, int column) {
    QStringList texts;
    for (int row = 0; row < grid.viewRowCount(); ++row) {
        texts.append(grid.viewText(row, column));
    }
    return texts;
}

} // namespace

class TestDataGrid : public QObject {
    Q_OBJECT
private slots:
    void formatNumber_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // Text around the 0 is kept and the number replaces the 0, so 1234 gives 条目数：1234条.
        QTest::newRow("count empty") << 0.0 << "条目数：0条"
                                     << "条目数：0条";
        QTest::newRow("count") << 1234.0 << "条目数：0条"
                               << "条目数：1234条";
        QTest::newRow("sum zero") << 0.0 << "0.00"
                                  << "0.00";
        QTest::newRow("sum pads") << 1234.5 << "0.00"
                                  << "1234.50";
        // 2.675 is not exact in binary yet must give 2.68. -0.125 gives -0.13. So rounding works
        // half away from zero on decimal digits.
        QTest::newRow("half up") << 2.675 << "0.00"
                                 << "2.68";
        QTest::newRow("half away from zero") << -0.125 << "0.00"
                                             << "-0.13";
        QTest::newRow("carry") << 9.999 << "0.00"
                               << "10.00";
        // # digits are optional. 12.5 and 3 drop trailing zeros, and 0.123456 stops at four places
        // as 0.1235.
        QTest::newRow("optional digits") << 12.5 << "#########0.####"
                                         << "12.5";
        QTest::newRow("optional none") << 3.0 << "#########0.####"
                                       << "3";
        QTest::newRow("optional cut") << 0.123456 << "#########0.####"
                                      << "0.1235";
        QTest::newRow("thousands") << 1234567.891 << "#,##0.00"
                                   << "1,234,567.89";
        // A value that rounds to zero shows without a minus sign.
        QTest::newRow("negative zero") << -0.001 << "0.00"
                                       << "0.00";
        // Quoted text is copied literally, so the point inside the quotes is not a decimal point:
        // 5 gives 共5.条.
        QTest::newRow("quoted text") << 5.0 << "'共'0'.条'"
                                     << "共5.条";
    }
    void formatNumber() {
        QFETCH(double, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(tarvo::widgets::formatNumber(value, format), expected);
    }

    void formatValue_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // With an empty format, a date shows as yyyy-MM-dd and a real in its shortest form. A null
        // gives empty text whatever the format. Text passes through with its blanks even under a
        // number format. An integer takes the number format, so 7 gives 7.00.
        const QDateTime t(QDate(2024, 3, 9), QTime(14, 5, 6));
        QTest::newRow("date default") << QVariant(t) << ""
                                      << "2024-03-09";
        QTest::newRow("date given") << QVariant(t) << "yyyy-MM-dd hh:mm"
                                    << "2024-03-09 14:05";
        QTest::newRow("null") << QVariant() << "0.00"
                              << "";
        QTest::newRow("real shortest") << QVariant(12.5) << ""
                                       << "12.5";
        QTest::newRow("real whole") << QVariant(3.0) << ""
                                    << "3";
        QTest::newRow("integer formatted") << QVariant(qint64(7)) << "0.00"
                                           << "7.00";
        QTest::newRow("text") << QVariant(QString(" 京A ")) << "0.00"
                              << " 京A ";
    }
    void formatValue() {
        QFETCH(QVariant, value);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(tarvo::widgets::formatValue(value, format), expected);
    }

    void dataSetHelpers() {
        MemoryDataSet ds;
        // A set with no fields and no rows has no current row and reads null for any name.
        QCOMPARE(ds.currentRow(), -1);
        QVERIFY(ds.fieldByName("carno").isNull());
        fill(ds, 3);
        // Appending rows makes the first row current.
        QCOMPARE(ds.currentRow(), 0);
        // fieldByName ignores case and reads the current row.
        QCOMPARE(ds.fieldByName("CARNO").toString(), QString("京A000"));
        QVERIFY(ds.fieldByName("nosuch").isNull());
        // setCurrentRow clamps into 0..rowCount-1. With three rows, 99 gives 2 and -5 gives 0.
        ds.setCurrentRow(99);
        QCOMPARE(ds.currentRow(), 2);
        ds.setCurrentRow(-5);
        QCOMPARE(ds.currentRow(), 0);
        // locate trims the text before comparing and moves the current row to the match.
        QVERIFY(ds.locate("carno", " 京A002  "));
        QCOMPARE(ds.currentRow(), 2);
        // Numbers compare by value: 1.5 is row 1, since row i holds i + 0.5.
        QVERIFY(ds.locate("bxje", 1.5));
        QCOMPARE(ds.currentRow(), 1);
        // A failed locate, or one on an unknown field, leaves the current row where it was.
        QVERIFY(!ds.locate("carno", "京B"));
        QCOMPARE(ds.currentRow(), 1);
        QVERIFY(!ds.locate("nosuch", "x"));
        // clear removes the rows and the current row. close also leaves the set not open with no
        // rows.
        ds.clear();
        QCOMPARE(ds.currentRow(), -1);
        QVERIFY(ds.isEmpty());
        QVERIFY(!ds.locate("carno", "京A000"));
        ds.close();
        QVERIFY(!ds.isOpen());
        QCOMPARE(ds.rowCount(), 0);
    }

    void memoryDataSetEditsOnlyEditableFields() {
        MemoryDataSet ds;
        fill(ds, 2);
        QSignalSpy changed(&ds, &DataSet::valueChanged);
        // Field 0 is not editable, and row 5 is out of range for two rows. Both are refused, and
        // only the accepted edit emits valueChanged.
        QVERIFY(!ds.setValue(0, 0, "京B"));
        QVERIFY(ds.setValue(1, 4, true));
        QCOMPARE(ds.value(1, 4), QVariant(true));
        QCOMPARE(changed.size(), 1);
        QVERIFY(!ds.setValue(5, 4, true));
        QVERIFY(ds.value(0, 4).isNull());
    }

    void modelPassesTheTester() {
        MemoryDataSet ds;
        DataGrid grid;
        // The tester checks the model's signals and answers after each step: reset through fill,
        // sorting, one value change, a shorter column list, unsorting, clear, close and detaching.
        QAbstractItemModelTester tester(grid.view()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        fill(ds, 20);
        grid.sortByColumn(2, Qt::DescendingOrder);
        ds.setValue(3, 4, true);
        grid.setColumns(registerColumns().mid(0, 3));
        grid.sortByColumn(-1, Qt::AscendingOrder);
        ds.clear();
        ds.close();
        grid.setDataSet(nullptr);
    }

    void navigatorHints() {
        DataGrid grid;
        QStringList hints;
        // Tooltips are read in the order the navigator lays out its buttons.
        for (auto move : {DataGrid::First, DataGrid::PriorPage, DataGrid::Prior, DataGrid::Next,
                          DataGrid::NextPage, DataGrid::Last}) {
            hints.append(grid.navigatorButton(move)->toolTip());
        }
        QCOMPARE(hints, (QStringList{"首记录", "页首记录", "上一记录", "下一记录", "页尾记录", "尾记录"}));
    }

    // start and expected are view rows; "page" stands for the grid's page size.
    void navigatorMoves_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("move");
        QTest::addColumn<QString>("expected");
        // With 50 rows, view rows run 0..49. Single steps stop at either end, and page moves stop
        // there too, so 47 plus a page gives 49.
        QTest::newRow("first") << 10 << int(DataGrid::First) << "0";
        QTest::newRow("last") << 10 << int(DataGrid::Last) << "49";
        QTest::newRow("prior") << 10 << int(DataGrid::Prior) << "9";
        QTest::newRow("prior at top") << 0 << int(DataGrid::Prior) << "0";
        QTest::newRow("next") << 10 << int(DataGrid::Next) << "11";
        QTest::newRow("next at bottom") << 49 << int(DataGrid::Next) << "49";
        QTest::newRow("next page") << 0 << int(DataGrid::NextPage) << "page";
        QTest::newRow("next page at bottom") << 47 << int(DataGrid::NextPage) << "49";
        QTest::newRow("prior page") << 48 << int(DataGrid::PriorPage) << "48-page";
        QTest::newRow("prior page at top") << 2 << int(DataGrid::PriorPage) << "0";
    }
    void navigatorMoves() {
        QFETCH(int, start);
        QFETCH(int, move);
        QFETCH(QString, expected);
        MemoryDataSet ds;
        fill(ds, 50);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // pageSize depends on the shown height, so it is read after the window is exposed. page >
        // 2 lets the runs from 47 and 2 reach the ends, and page < 40 keeps the page moves from 0
        // and 48 away from them.
        const int page = grid.pageSize();
        QVERIFY(page > 2 && page < 40);
        ds.setCurrentRow(start);
        grid.navigatorButton(DataGrid::Move(move))->click();
        // Turns the symbolic expectation into a row. With a page of 12, next page from 0 gives 12
        // and prior page from 48 gives 36.
        const int want = expected == "page" ? page : expected == "48-page" ? 48 - page : expected.toInt();
        QCOMPARE(ds.currentRow(), want);
        // No sort is set, so the view row equals the data row.
        QCOMPARE(grid.view()->currentIndex().row(), want);
    }

    void navigatorFollowsTheSortedView() {
        MemoryDataSet ds;
        fill(ds, 5);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        // Descending on carno puts data row 4 (京A004) at view row 0. First, Next and Last
        // therefore give data rows 4, 3 and 0: the navigator moves through the view.
        grid.sortByColumn(0, Qt::DescendingOrder);
        grid.move(DataGrid::First);
        QCOMPARE(ds.currentRow(), 4);
        grid.move(DataGrid::Next);
        QCOMPARE(ds.currentRow(), 3);
        grid.move(DataGrid::Last);
        QCOMPARE(ds.currentRow(), 0);
    }

    void navigatorOnEmptyDataSetDoesNothing() {
        MemoryDataSet ds;
        ds.setFields(registerFields());
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        // With no rows, the move leaves the current row at -1. With no data set at all, it must
        // simply return.
        grid.move(DataGrid::Last);
        QCOMPARE(ds.currentRow(), -1);
        grid.setDataSet(nullptr);
        grid.move(DataGrid::Next);
    }

    void footerCountsAndSumsOnReset() {
        MemoryDataSet ds;
        DataGrid grid;
        grid.setColumns(registerColumns());
        // Before any data set, each footer shows its format applied to zero.
        grid.setFooter({{"carno", DataGrid::Count, "条目数：0条"}, {"bxje", DataGrid::Sum, "0.00"}});
        QCOMPARE(grid.footerText("carno"), QString("条目数：0条"));
        QCOMPARE(grid.footerText("bxje"), QString("0.00"));
        // A field with no footer entry gives empty text.
        QCOMPARE(grid.footerText("dano"), QString());
        grid.setDataSet(&ds);
        ds.setFields(registerFields());
        QCOMPARE(grid.footerText("carno"), QString("条目数：0条"));
        ds.appendRow({"京A1", "D1", 1000.25});
        ds.appendRow({"京A2", "D2", QVariant()});
        ds.appendRow({"京A3", "D3", 234.25});
        ds.endAppend();
        // Count counts all three rows, null bxje included. Sum adds 1000.25 and 234.25 and the
        // null adds nothing, giving 1234.50.
        QCOMPARE(grid.footerText("carno"), QString("条目数：3条"));
        QCOMPARE(grid.footerText("bxje"), QString("1234.50"));
        ds.close();
        // Closing the set returns both footers to their zero text.
        QCOMPARE(grid.footerText("carno"), QString("条目数：0条"));
        QCOMPARE(grid.footerText("bxje"), QString("0.00"));
    }

    void headerClickSortsTheCurrentView() {
        MemoryDataSet ds;
        ds.setFields(registerFields());
        ds.appendRow({"京C", "D1", 30.0});
        ds.appendRow({"京A", "D2", QVariant()});
        ds.appendRow({"京B", "D3", 10.0});
        ds.appendRow({"京A", "D4", 20.0});
        ds.endAppend();
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        ds.setCurrentRow(2); // 京B
        QCOMPARE(viewColumnTexts(grid, 1), (QStringList{"D1", "D2", "D3", "D4"}));

        QHeaderView* header = grid.view()->horizontalHeader();
        const auto clickHeader = [&](int column) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
        };
        clickHeader(0);
        // Stable: equal plates keep the data set's order.
        QCOMPARE(viewColumnTexts(grid, 1), (QStringList{"D2", "D4", "D3", "D1"}));
        // dataRow maps a view row to a data row, and viewRow does the reverse. View row 0 is data
        // row 1 (京A, D2), and data row 0 (京C) sits at view row 3.
        QCOMPARE(grid.dataRow(0), 1);
        QCOMPARE(grid.viewRow(0), 3);
        QCOMPARE(grid.viewValue(3, 0), QVariant("京C"));
        QCOMPARE(ds.currentRow(), 2);
        QCOMPARE(grid.view()->currentIndex().row(), 2); // selection stays on 京B
        // A second click on the same header reverses the order. The two 京A rows still keep data
        // order, D2 before D4.
        clickHeader(0);
        QCOMPARE(viewColumnTexts(grid, 1), (QStringList{"D1", "D3", "D2", "D4"}));

        // Numbers sort as numbers, NULL first.
        clickHeader(2);
        // Row D2's null bxje sorts first and shows as empty text. The others show through 0.00.
        QCOMPARE(viewColumnTexts(grid, 2), (QStringList{"", "10.00", "20.00", "30.00"}));
        QCOMPARE(grid.viewValue(0, 2), QVariant());

        // A reload keeps the sort.
        ds.appendRow({"京D", "D5", 15.0});
        // 京D with 15 lands between 10 and 20 without another header click.
        ds.endAppend();
        QCOMPARE(viewColumnTexts(grid, 2), (QStringList{"", "10.00", "15.00", "20.00", "30.00"}));
        // Column -1 clears the sort, so the view returns to data order.
        grid.sortByColumn(-1, Qt::AscendingOrder);
        QCOMPARE(viewColumnTexts(grid, 1), (QStringList{"D1", "D2", "D3", "D4", "D5"}));
    }

    // Text sorts as the database orders it: ASCII case ignored, Latin first, Chinese by pinyin.
    void textSortsByPinyin() {
        MemoryDataSet ds;
        ds.setFields({{"dwname"}});
        for (const char* name : {"厦门物流", "b站", "北京公交", "广州客运", "长沙运输", "A站", "上海出租"}) {
            ds.appendRow({QString::fromUtf8(name)});
        }
        ds.endAppend();
        DataGrid grid;
        grid.setColumns({{"单位", "dwname"}});
        grid.setDataSet(&ds);
        grid.sortByColumn(0, Qt::AscendingOrder);
        // 厦 sorts as xia, so 厦门物流 comes after 上海出租 (shang).
        QCOMPARE(viewColumnTexts(grid, 0),
                 (QStringList{"A站", "b站", "北京公交", "长沙运输", "广州客运", "上海出租", "厦门物流"}));
    }

    // Names that agree in their first four Chinese characters (the eight bytes every row is first
    // ordered by) still sort by the whole text.
    void longTextsSortByTheWholeText() {
        MemoryDataSet ds;
        ds.setFields({{"dwname"}});
        // Row 2 ends in a blank, and rows 0 and 3 are equal.
        for (const char* name : {"长沙运输公司二队", "长沙运输公司", "长沙运输公司一队 ", "长沙运输公司二队"})
            ds.appendRow({QString::fromUtf8(name)});
        ds.endAppend();
        DataGrid grid;
        grid.setColumns({{"单位", "dwname"}});
        grid.setDataSet(&ds);
        grid.sortByColumn(0, Qt::AscendingOrder);
        // The shortest name, row 1, sorts first because it is a prefix of the others.
        QCOMPARE(grid.dataRow(0), 1);
        QCOMPARE(grid.dataRow(1), 0); // 二 (er) before 一 (yi); equal names keep their order
        QCOMPARE(grid.dataRow(2), 3);
        // Row 2's 一队 follows both 二队 rows despite its trailing blank.
        QCOMPARE(grid.dataRow(3), 2);
    }

    // Dates sort by date and time, NULL first, descending as well.
    void dateSortsByTime() {
        MemoryDataSet ds;
        // lrdt is declared with no type, unlike dtdq. Its view text here is the full ISO form with
        // milliseconds.
        ds.setFields({{"lrdt"}});
        // 23:59:59.999 on the last day of 2023 checks that milliseconds do not carry into the next
        // year. 08:59 and 09:00 on one day check the time part.
        for (const QVariant& v : {QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0))), QVariant(),
                                  QVariant(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999))),
                                  QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 59)))})
            ds.appendRow({v});
        ds.endAppend();
        DataGrid grid;
        grid.setColumns({{"登记日期", "lrdt"}});
        grid.setDataSet(&ds);
        grid.sortByColumn(0, Qt::AscendingOrder);
        QCOMPARE(viewColumnTexts(grid, 0),
                 (QStringList{"", "2023-12-31T23:59:59.999", "2024-03-01T08:59:00.000",
                              "2024-03-01T09:00:00.000"}));
        grid.sortByColumn(0, Qt::DescendingOrder);
        QCOMPARE(viewColumnTexts(grid, 0), (QStringList{"2024-03-01T09:00:00.000", "2024-03-01T08:59:00.000",
                                                        "2023-12-31T23:59:59.999", ""}));
    }

    void currentViewDescribesColumns() {
        DataGrid grid;
        grid.setColumns(registerColumns());
        // The column description is available before any data set is attached, with zero rows.
        QCOMPARE(grid.viewColumnCount(), 5);
        QCOMPARE(grid.viewColumn(2).caption, QString("保险金额"));
        QCOMPARE(grid.viewColumn(2).field, QString("bxje"));
        QCOMPARE(grid.viewColumn(2).format, QString("0.00"));
        QCOMPARE(grid.viewRowCount(), 0);
        MemoryDataSet ds;
        fill(ds, 2);
        grid.setDataSet(&ds);
        // dtdq has no column format, so it shows as a date only. Row 1 is 2024-01-01 plus one day.
        QCOMPARE(grid.viewText(1, 3), QString("2024-01-02"));
        QCOMPARE(grid.viewValue(1, 3), QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 30))));
        QCOMPARE(grid.view()->model()->headerData(0, Qt::Horizontal).toString(), QString("车牌号"));
    }

    // Hidden columns stay numbered as declared; shownColumns lists the visible ones left to right
    // as displayed, through reloads, new column lists and moved header sections.
    void hiddenColumns() {
        MemoryDataSet ds;
        fill(ds, 3);
        QList<GridColumn> columns = registerColumns();
        columns[1].visible = false;
        DataGrid grid;
        grid.setColumns(columns);
        grid.setDataSet(&ds);
        QCOMPARE(grid.shownColumns(), (QList<int>{0, 2, 3, 4}));
        QVERIFY(!grid.isColumnVisible(1));
        QVERIFY(grid.view()->isColumnHidden(1));
        QVERIFY(!grid.columns().at(1).visible);
        QCOMPARE(grid.viewText(2, 1), QString("D2")); // still readable

        // Hiding 3 and showing 1 again gives 0, 1, 2, 4.
        grid.setColumnVisible(3, false);
        grid.setColumnVisible(1, true);
        grid.setColumnVisible(9, false); // out of range: nothing
        QCOMPARE(grid.shownColumns(), (QList<int>{0, 1, 2, 4}));
        QVERIFY(!grid.viewColumn(3).visible);
        fill(ds, 5); // reloaded: what is hidden stays hidden
        QCOMPARE(grid.shownColumns(), (QList<int>{0, 1, 2, 4}));
        // moveSection takes visual positions. No section has moved yet, so position 4 holds column
        // 4. It moves to the front, and the hidden 3 stays out of the list.
        grid.view()->horizontalHeader()->moveSection(4, 0);
        QCOMPARE(grid.shownColumns(), (QList<int>{4, 0, 1, 2}));

        grid.setColumns(registerColumns()); // a new column list shows what it declares
        // The new list declares every column visible, so all five show again.
        QCOMPARE(grid.shownColumns().size(), 5);
        QVERIFY(grid.isColumnVisible(3));
    }

    void tickColumnTextIsYesOrNo() {
        MemoryDataSet ds;
        fill(ds, 2);
        ds.setValue(1, 4, true);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        // Row 0's field 4 was never set. Null shows as 否, like false.
        QCOMPARE(viewColumnTexts(grid, 4), (QStringList{"否", "是"}));
        QCOMPARE(grid.view()->model()->data(grid.view()->model()->index(1, 4)), QVariant()); // a box, no text
    }

    void currentRowFollowsBothWays() {
        MemoryDataSet ds;
        fill(ds, 10);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        QAbstractItemModel* model = grid.view()->model();
        QCOMPARE(grid.view()->currentIndex().row(), 0);
        // The vertical header marks the current row with ▶ and leaves the other rows empty.
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString("▶"));

        ds.setCurrentRow(6);
        QCOMPARE(grid.view()->currentIndex().row(), 6);
        QVERIFY(grid.view()->selectionModel()->isRowSelected(6, {}));
        QCOMPARE(model->headerData(6, Qt::Vertical).toString(), QString("▶"));
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QString());

        // The other direction: the view's current index moves the data set's current row, and
        // fieldByName follows it.
        grid.view()->setCurrentIndex(model->index(3, 1));
        QCOMPARE(ds.currentRow(), 3);
        QCOMPARE(ds.fieldByName("dano").toString(), QString("D3"));

        QSignalSpy dbl(&grid, &DataGrid::cellDoubleClicked);
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QRect cell = grid.view()->visualRect(model->index(2, 1));
        // The single click makes row 2 current. cellDoubleClicked then reports the view row and
        // column, 2 and 1.
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(dbl.size(), 1);
        QCOMPARE(dbl[0][0].toInt(), 2);
        QCOMPARE(dbl[0][1].toInt(), 1);
        QCOMPARE(ds.currentRow(), 2);
    }

    void tickColumnEditsTheDataSet() {
        MemoryDataSet ds;
        fill(ds, 3);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setDataSet(&ds);
        grid.resize(700, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QAbstractItemModel* model = grid.view()->model();
        // fill leaves field 4 null, which shows as Unchecked.
        QCOMPARE(model->data(model->index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(model->flags(model->index(1, 4)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model->flags(model->index(1, 0)) & Qt::ItemIsUserCheckable));
        // Columns other than the tick column refuse edits through the model.
        QVERIFY(!model->setData(model->index(1, 0), "京Z", Qt::EditRole));

        const QRect cell = grid.view()->visualRect(model->index(1, 4));
        QStyleOptionViewItem option;
        option.initFrom(grid.view());
        option.rect = cell;
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        // The indicator's rectangle comes from the style, for an item option over that cell with
        // HasCheckIndicator set. Its centre is where the click aims.
        const QPoint box = grid.view()
                               ->style()
                               ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid.view())
                               .center();
        QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, box);
        // QTRY_COMPARE retries until the value arrives or the wait runs out.
        QTRY_COMPARE(ds.value(1, 4), QVariant(true));
        QCOMPARE(model->data(model->index(1, 4), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Only row 1 changed.
        QVERIFY(ds.value(0, 4).isNull());

        // A tick column over a field that the data set does not let users edit stays read-only.
        grid.setColumns({{"车牌号", "carno", {}, 100, true}});
        QVERIFY(!(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable));
        QVERIFY(!model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    }

    void hundredThousandRowsAreNotCopied() {
        CountingDataSet ds(100000);
        DataGrid grid;
        grid.setColumns({{"车牌号", "carno"}, {"里程", "lc"}});
        grid.setFooter({{"carno", DataGrid::Count, "条目数：0条"}});
        grid.setDataSet(&ds);
        grid.resize(600, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The count comes from rowCount, 100000 rows, without reading values.
        QCOMPARE(grid.footerText("carno"), QString("条目数：100000条"));
        QCOMPARE(grid.viewRowCount(), 100000);
        // Only what is painted is read: a few screens of cells, not 200,000 values.
        QVERIFY2(ds.reads < 5000, qPrintable(QString::number(ds.reads)));

        // Last moves to data row 99999, and viewText reads just that cell.
        grid.move(DataGrid::Last);
        QCOMPARE(ds.currentRow(), 99999);
        QCOMPARE(grid.viewText(99999, 0), QString("京A99999"));
        // Values are read where they are: a change below shows without a reload.
        ds.setPrefix("沪B");
        // Row 5 reads 沪B5 with no reset, so the model keeps no copy of the values.
        QCOMPARE(grid.view()->model()->index(5, 0).data().toString(), QString("沪B5"));
        QVERIFY(ds.reads < 10000);
    }

    void dataSetDestroyedBeforeTheGrid() {
        DataGrid grid;
        grid.setColumns(registerColumns());
        {
            MemoryDataSet ds;
            fill(ds, 3);
            grid.setDataSet(&ds);
        }
        // Destroying the set in its own scope must clear the grid's pointer and rows. A later move
        // must do nothing.
        QVERIFY(!grid.dataSet());
        QCOMPARE(grid.viewRowCount(), 0);
        grid.move(DataGrid::Next);
    }

    void dataSetLifetimes_data() {
        QTest::addColumn<bool>("closesWhenDestroyed");
        // silent uses a plain MemoryDataSet; closes itself uses ClosingDataSet.
        QTest::newRow("silent") << false;
        QTest::newRow("closes itself") << true;
    }

    // A data set that goes away while a grid shows it: the grid and its view let go of its rows.
    void dataSetLifetimes() {
        QFETCH(bool, closesWhenDestroyed);
        DataGrid grid;
        grid.setColumns(registerColumns());
        grid.setFooter({{"dano", DataGrid::Count, "0"}});
        grid.resize(600, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The tester is attached before the set, so it also checks the attach and the loss.
        QAbstractItemModelTester tester(grid.view()->model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        MemoryDataSet* ds = makeDataSet(closesWhenDestroyed, nullptr);
        fill(*ds, 3);
        grid.setDataSet(ds);
        ds->setCurrentRow(1);
        // One vertical header section per row shows that the view really took the rows.
        QCOMPARE(grid.view()->verticalHeader()->count(), 3);
        // The set is deleted directly, so the grid learns of it only while it is destroyed. For
        // ClosingDataSet, a reset comes first.
        delete ds;
        QVERIFY(!grid.dataSet());
        QCOMPARE(grid.viewRowCount(), 0);
        QCOMPARE(grid.view()->verticalHeader()->count(), 0);
        // The footer falls back to its format at zero.
        QCOMPARE(grid.footerText("dano"), QString("0"));
        // repaint paints at once, over a model that must no longer reach the deleted rows.
        grid.repaint();
    }

    // Reuses the two rows: silent and closes itself.
    void dataSetOwnedByTheGrid_data() { dataSetLifetimes_data(); }

    // A screen may parent its data set to the grid: destroying the grid destroys the data set,
    // whose last signals must not reach the grid's parts already gone.
    void dataSetOwnedByTheGrid() {
        QFETCH(bool, closesWhenDestroyed);
        // The grid is on the heap so it can be deleted while its child set is still alive.
        auto* grid = new DataGrid;
        grid->setColumns(registerColumns());
        grid->setFooter({{"dano", DataGrid::Count, "0"}});
        MemoryDataSet* ds = makeDataSet(closesWhenDestroyed, grid);
        fill(*ds, 3);
        grid->setDataSet(ds);
        ds->setCurrentRow(2);
        QCOMPARE(grid->viewRowCount(), 3);
        QSignalSpy gone(ds, &QObject::destroyed);
        // Deleting the grid deletes its child data set. The spy sees exactly one destroyed signal.
        delete grid;
        QCOMPARE(gone.size(), 1);
    }
};

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
