// Data module services: queries, statements, drop-down filling, export, tabs, checks and rights.
#include "core/testkit/fixture.h"

#include "core/dmengine.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/runningprograms.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/tabworkspace.h"

#include <QComboBox>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using tarvo::ui::MessageBox;

class TestDataServices : public QObject {
    Q_OBJECT
private slots:
    void quotedStr_data();
    void quotedStr();
    void connectionString_data();
    void connectionString();
    void dataModuleCreate();
    void openQuery();
    void openQueryFailureLeavesQueryClosed();
    void queryCursorAndLocate();
    void openParamQuery();
    void executeSql();
    void callProcedure();
    void fillComboFromTable();
    void fillComboKeepsItemsWhenNothingMatches();
    void exportGridEmpty();
    void exportGridWritesAllRows();
    void exportGridExistingFile();
    void showInTab();
    void checkInUse();
    void hasRight_data();
    void hasRight();
    void setToolButtons();
    void recordCountExceeds_data();
    void recordCountExceeds();
    void encrypt();
    void gridSortsAsOrderBy();
    void transaction_data();
    void transaction();
};

// Each quote inside is doubled and the whole is wrapped in single quotes: two quotes become six
// characters, four inside plus the two around.
void TestDataServices::quotedStr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quoted");
    QTest::newRow("plain") << "abc"
                           << "'abc'";
    QTest::newRow("empty") << ""
                           << "''";
    QTest::newRow("quote inside") << "O'Neil"
                                  << "'O''Neil'";
    QTest::newRow("only quotes") << "''"
                                 << "''''''";
    QTest::newRow("injection") << "x' OR '1'='1"
                               << "'x'' OR ''1''=''1'";
}

void TestDataServices::quotedStr() {
    QFETCH(QString, text);
    QFETCH(QString, quoted);
    QCOMPARE(QuotedStr(text), quoted);
    // The LIKE pattern quotes the same way; wildcards typed by the user stay wildcards.
    QCOMPARE(QuotedLike(text), "'%" + quoted.mid(1, quoted.size() - 2) + "%'");
    // Worked case: 5_% keeps its _ and %, and gets one % on each side, giving '%5_%%'.
    QCOMPARE(QuotedLike("5_%"), QStringLiteral("'%5_%%'"));
    QCOMPARE(QuotedDate(QDate(2024, 3, 1)), QStringLiteral("'2024-03-01'"));
    // An invalid date becomes the bare word NULL, with no quotes.
    QCOMPARE(QuotedDate(QDate()), QStringLiteral("NULL"));
}

// The rows show what gets trimmed: server and database lose surrounding blanks, while the password
// keeps them, as in Password= a=b ;.
void TestDataServices::connectionString_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "(local)"
                           << "CLGL"
                           << "secret"
                           << "Provider=SQLOLEDB.1;Password=secret;Persist Security Info=True;User ID=sa;"
                              "Initial Catalog=CLGL;Data Source=(local)";
    QTest::newRow("names trimmed, password kept")
        << "  (local) "
        << " CLGL  "
        << " a=b "
        << "Provider=SQLOLEDB.1;Password= a=b ;Persist Security Info=True;User ID=sa;"
           "Initial Catalog=CLGL;Data Source=(local)";
    QTest::newRow("empty password") << "(local)"
                                    << "CLGL"
                                    << ""
                                    << "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;"
                                       "Initial Catalog=CLGL;Data Source=(local)";
    QTest::newRow("empty password, names trimmed")
        << " (local)  "
        << "\tCLGL "
        << ""
        << "Provider=SQLOLEDB.1;Password=;Persist Security Info=True;User ID=sa;"
           "Initial Catalog=CLGL;Data Source=(local)";
}

void TestDataServices::connectionString() {
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, password);
    QFETCH(QString, expected);
    CoreFixture f;
    TDM& dm = f.createDM();
    // OpenConnection throws for a password the engine refuses; the connection string is checked
    // either way.
    try {
        dm.OpenConnection(server, database, password);
    } catch (const tarvo::Error&) {
        // a wrong password is refused by the engine; the string is built all the same
    }
    QCOMPARE(dm.ConnectionString(), expected);
    // The database was made with the empty sa password: only that one opens it.
    QCOMPARE(tarvo::core::EngineDoor::adoCon(dm).isOpen(), password.isEmpty());
    // Parameters are read only from an open connection; the stored server and database are the
    // trimmed texts while the password is kept as given.
    if (tarvo::core::EngineDoor::adoCon(dm).isOpen()) {
        QCOMPARE(tarvo::core::EngineDoor::adoCon(dm).params().server, server.trimmed());
        QCOMPARE(tarvo::core::EngineDoor::adoCon(dm).params().database, database.trimmed());
        QCOMPARE(tarvo::core::EngineDoor::adoCon(dm).params().password, password);
    }
}

void TestDataServices::dataModuleCreate() {
    using tarvo::ui::Clock;
    using tarvo::ui::Desktop;
    using tarvo::ui::RunningPrograms;
    // Without the starter: no version, nothing started, no wait.
    {
        CoreFixture f;
        f.createDM().DataModuleCreate();
        QCOMPARE(ProgramVersion, QString());
        QVERIFY(Desktop::requests().isEmpty());
        QVERIFY(Clock::sleeps().isEmpty());
    }
    // With the starter, not running: started from its folder, then 5000 ms.
    {
        CoreFixture f;
        // The script's content does not matter here: the start is recorded by the Desktop seam,
        // whose requests are checked below.
        f.writeFile(QStringLiteral("data/binn/Quillet"), "#!/bin/sh\n");
        f.createDM().DataModuleCreate();
        QCOMPARE(ProgramVersion, QStringLiteral(TARVO_VERSION));
        QCOMPARE(Desktop::requests().size(), 1);
        QCOMPARE(Desktop::requests().first().program, f.file(QStringLiteral("data/binn/Quillet")));
        QCOMPARE(Desktop::requests().first().workingDirectory, f.file(QStringLiteral("data/binn")));
        // The 5000 ms wait is recorded by the Clock seam, so the test does not actually wait.
        QCOMPARE(Clock::sleeps(), QList<int>{5000});
    }
    // With the starter already running (under any case of its name): neither started again nor
    // waited for.
    {
        CoreFixture f;
        f.writeFile(QStringLiteral("data/binn/Quillet"), "#!/bin/sh\n");
        // Listed as QUILLET.EXE yet taken as running, while the seam is asked about Quillet.
        RunningPrograms::setRunning({QStringLiteral("QUILLET.EXE")});
        f.createDM().DataModuleCreate();
        QCOMPARE(RunningPrograms::asked(), QStringList{QStringLiteral("Quillet")});
        QCOMPARE(ProgramVersion, QStringLiteral(TARVO_VERSION));
        QVERIFY(Desktop::requests().isEmpty());
        QVERIFY(Clock::sleeps().isEmpty());
    }
    // The list of processes cannot be read: the reason is shown, then the starter is started.
    {
        CoreFixture f;
        f.writeFile(QStringLiteral("data/binn/Quillet"), "#!/bin/sh\n");
        // The seam makes the process list fail with this text, which the message box must show
        // unchanged.
        RunningPrograms::setFailure(QStringLiteral("Oops... /proc: Permission denied"));
        f.createDM().DataModuleCreate();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Oops... /proc: Permission denied"));
        QCOMPARE(Desktop::requests().size(), 1);
        QCOMPARE(Clock::sleeps(), QList<int>{5000});
    }
}

void TestDataServices::openQuery() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    dm.clearStatementLog();
    Query q;
    const QString sql = QStringLiteral("select dataname from tblbase\nwhere info='PDDJ'");
    dm.OpenQuery(sql, q);
    QVERIFY(q.isOpen());
    // OpenQuery binds the query to DM's own connection.
    QCOMPARE(tarvo::core::EngineDoor::connection(q), &tarvo::core::EngineDoor::adoCon(dm));
    QCOMPARE(q.sql(), sql);
    // The template holds three PDDJ rows; DATANAME finds the lower-case column, so field lookup
    // ignores case.
    QCOMPARE(q.rowCount(), 3);
    QCOMPARE(q.currentRow(), 0);
    QCOMPARE(q.fieldByName(QStringLiteral("DATANAME")).toString(), QStringLiteral("一级"));
    // The statement is logged exactly as passed, newline included.
    QCOMPARE(dm.statementLog(), QStringList{sql});
    // A successful open shows no message box.
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestDataServices::openQueryFailureLeavesQueryClosed() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    Query q;
    dm.OpenQuery(QStringLiteral("select * from tblbase"), q);
    QVERIFY(q.isOpen());
    // Spy set up after the first open, so only resets from the failing open are counted.
    QSignalSpy resets(&q, &tarvo::widgets::DataSet::reset);
    // A failing statement closes and empties the query instead of throwing, and shows nothing to
    // the user.
    dm.OpenQuery(QStringLiteral("select * from no_such_table"), q);
    QVERIFY(!q.isOpen());
    QCOMPARE(q.rowCount(), 0);
    QVERIFY(q.isEmpty());
    QVERIFY(q.eof());
    QVERIFY(!q.fieldByName(QStringLiteral("dataname")).isValid());
    QVERIFY(resets.count() >= 1);
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestDataServices::queryCursorAndLocate() {
    Query unbound; // runs on DM's connection: none yet
    unbound.setSql(QStringLiteral("select 1 as n"));
    // Opening throws while DM has no connection.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, unbound.open());
    CoreFixture f;
    TDM& dm = f.connectDM();
    Query q;
    dm.OpenQuery(QStringLiteral("select dataname from tblbase where info='WXLB' order by autoid"), q);
    QStringList seen;
    for (q.first(); !q.eof(); q.next())
        seen << q.fieldText(QStringLiteral("dataname"));
    QCOMPARE(seen, (QStringList{"二级维护", "一级维护", "小修", "大修", "总成修理"}));
    // The sought text is trimmed: " 大修 " finds the row at index 3, the fourth in autoid order.
    QVERIFY(q.locate(QStringLiteral("dataname"), QStringLiteral(" 大修 ")));
    QCOMPARE(q.currentRow(), 3);
    QVERIFY(!q.eof());
    QVERIFY(!q.locate(QStringLiteral("dataname"), QStringLiteral("无此项")));
    // requery keeps the current row at 3.
    q.requery();
    QCOMPARE(q.currentRow(), 3);
    q.close();
    QVERIFY(!q.isOpen());
    // A closed query reports row -1.
    QCOMPARE(q.currentRow(), -1);
    // The same unbound query now opens, because the fixture's DM has connected in the meantime.
    unbound.open();
    QCOMPARE(unbound.rowCount(), 1);
    QCOMPARE(unbound.fieldText(QStringLiteral("n")), QStringLiteral("1"));
}

void TestDataServices::openParamQuery() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    const QString sql = QStringLiteral("select cUName from tUser where cUCode=:code and bUsed=:used");
    // Two parameters bound by name in order: :code takes Admin and :used takes 1; the result is
    // the named field of the first row.
    QCOMPARE(dm.OpenParamQuery(sql, 2, {"Admin", "1"}, QStringLiteral("cUName")).toString(),
             QStringLiteral("系统管理员"));
    // No row: a null value. The text is bound, never spliced into the statement.
    const QVariant none = dm.OpenParamQuery(sql, 2, {"x' OR '1'='1", "1"}, QStringLiteral("cUName"));
    // Either an invalid or a null QVariant counts as no row.
    QVERIFY(!none.isValid() || none.isNull());
    // Failures give "0".
    QCOMPARE(dm.OpenParamQuery(QStringLiteral("select x from nowhere"), 0, {}, QStringLiteral("x")),
             QVariant(QStringLiteral("0")));
    // An unknown result field also gives the text 0, like a failing statement.
    QCOMPARE(dm.OpenParamQuery(sql, 2, {"Admin", "1"}, QStringLiteral("nosuchfield")),
             QVariant(QStringLiteral("0")));
}

void TestDataServices::executeSql() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    // The doubled quote in the literal is stored as one: a'b.
    dm.ExecuteSql(QStringLiteral("insert into tblbase (info,dataname) values ('TST','a''b')"));
    // Values bound in order to :info and :name, so no quoting is needed.
    dm.ExecuteSql(QStringLiteral("insert into tblbase (info,dataname) values (:info,:name)"),
                  {QStringLiteral("TST"), QStringLiteral("c")});
    Query q;
    dm.OpenQuery(QStringLiteral("select dataname from tblbase where info='TST' order by autoid"), q);
    QCOMPARE(q.rowCount(), 2);
    QCOMPARE(q.value(0, 0).toString(), QStringLiteral("a'b"));
    QCOMPARE(q.value(1, 0).toString(), QStringLiteral("c"));
    // A failing statement throws from ExecuteSql, unlike OpenQuery, which only closes the query.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, dm.ExecuteSql(QStringLiteral("delete from no_such_table")));
}

void TestDataServices::callProcedure() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    // The procedure is run by name with its arguments as statement text, adding one TST row.
    dm.ExecuteSql(QStringLiteral("prTdatabase_add '1','1','新条目','TST'"));
    Query q;
    dm.OpenQuery(QStringLiteral("select autoid from tblbase where info='TST'"), q);
    QCOMPARE(q.rowCount(), 1);
    // Named parameter @autoid takes the id of the row just added; requery then finds nothing.
    dm.CallProcedure(QStringLiteral("prTdatabase_del"), {{QStringLiteral("@autoid"), q.value(0, 0)}});
    q.requery();
    QCOMPARE(q.rowCount(), 0);
    // An unknown procedure throws.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, dm.CallProcedure(QStringLiteral("pr_no_such_procedure"), {}));
}

void TestDataServices::fillComboFromTable() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    // Units inserted out of clb order and one with a padded name, to show the ordering by clb and
    // the trimming of items.
    dm.ExecuteSql(QStringLiteral("insert into tUnit (cCode,cName,cLB) values ('0001',' 乙厂 ','02'),"
                                 "('0002','甲厂','01'),('0003','丙厂','02')"));
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"old"});
    combo.setEditText(QStringLiteral("typed"));
    dm.clearStatementLog();
    // Kind 1 reads tblbase dataname and appends the filter after where 1=1, as the logged text
    // shows.
    dm.FillComboFromTable(&combo, QStringLiteral(" and info='PDDJ'"), 1);
    QCOMPARE(dm.statementLog().value(0),
             QStringLiteral("select dataname from tblbase where 1=1  and info='PDDJ'"));
    QCOMPARE(combo.count(), 3);
    QCOMPARE(combo.itemText(0), QStringLiteral("一级"));
    // Filling replaces the old item and clears the typed text.
    QCOMPARE(combo.currentText(), QString());

    dm.clearStatementLog();
    dm.FillComboFromTable(&combo, QString(), 0);
    // Kind 0 reads unit names ordered by clb, so 甲厂 with clb 01 comes first.
    QCOMPARE(dm.statementLog().value(0), QStringLiteral("SELECT cname FROM TUNIT WHERE 1=1  order by clb"));
    QCOMPARE(combo.itemText(0), QStringLiteral("甲厂"));
    QCOMPARE(combo.count(), 3);
    QVERIFY(combo.findText(QStringLiteral("乙厂")) >= 0); // trimmed

    dm.clearStatementLog();
    dm.FillComboFromTable(&combo, QString(), 2); // unknown kind: nothing at all
    QVERIFY(dm.statementLog().isEmpty());
    QCOMPARE(combo.count(), 3);
}

void TestDataServices::fillComboKeepsItemsWhenNothingMatches() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({"a", "b"});
    combo.setEditText(QStringLiteral("kept"));
    // Both an empty result and a failing filter leave the items and the typed text as they were.
    dm.FillComboFromTable(&combo, QStringLiteral(" and info='NOTHING'"), 1);
    dm.FillComboFromTable(&combo, QStringLiteral(" and no_such_column=1"), 1);
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.currentText(), QStringLiteral("kept"));
}

namespace {
// A grid over the dictionary rows of one category, columns "类别" and "名 称".
struct GridOver {
    // Declared before grid so the grid is destroyed first: members are destroyed in reverse order.
    Query query;
    tarvo::widgets::DataGrid grid;
    GridOver(TDM& dm, const QString& category) {
        grid.setColumns({{QStringLiteral("类别"), QStringLiteral("info")},
                         {QStringLiteral("名 称"), QStringLiteral("dataname")}});
        grid.setDataSet(&query);
        // The category is quoted with QuotedStr; rows come in autoid order.
        dm.OpenQuery(QStringLiteral("select * from tblbase where info=") + QuotedStr(category) +
                         QStringLiteral(" order by autoid"),
                     query);
    }
};

// Rows of the first sheet of an .xls file, read by xlrd (an independent reader).
QStringList readXls(const QString& file) {
    // Needs /usr/bin/python3 with xlrd; each row's values are joined with | and written as UTF-8
    // lines.
    QProcess python;
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import sys,xlrd\n"
             "s=xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
             "for r in range(s.nrows):\n"
             "  sys.stdout.buffer.write(('|'.join(str(v) for v in s.row_values(r))+'\\n').encode())\n"),
         file});
    // Waits up to two minutes; a failure only logs stderr, and the empty output then fails the
    // caller's comparisons.
    python.waitForFinished(120000);
    if (python.exitCode() != 0)
        qWarning().noquote() << "xlrd failed:" << python.readAllStandardError();
    // Empty lines are dropped, so the trailing newline adds no row.
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

void TestDataServices::exportGridEmpty() {
    CoreFixture f;
    GridOver g(f.connectDM(), QStringLiteral("NOTHING"));
    // With no rows the export stops at the message and opens no file dialog.
    DM->ExportGridToExcel(&g.grid);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起，没有可导出的数据！"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Question);
    QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Ok));
    QVERIFY(tarvo::ui::FileDialog::requests().isEmpty());
}

void TestDataServices::exportGridWritesAllRows() {
    CoreFixture f;
    GridOver g(f.connectDM(), QStringLiteral("WXLB"));
    // Moves the cursor to the third row; the export still writes every row.
    g.query.setCurrentRow(2); // a selection does not limit the export
    tarvo::ui::FileDialog::setNextFileName(f.file(QStringLiteral("list.XLS")));
    DM->ExportGridToExcel(&g.grid);
    QCOMPARE(tarvo::ui::FileDialog::requests().first().directory, f.file(QStringLiteral("Excel")));
    QVERIFY(tarvo::ui::FileDialog::requests().first().filter.contains(QStringLiteral("Excel文档")));
    // A name ending in .XLS still gets .xls added, so the upper-case suffix is not taken as the
    // extension.
    const QString written = f.file(QStringLiteral("list.XLS.xls"));
    QVERIFY(QFile::exists(written));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("导出成功！"));
    const QStringList rows = readXls(written);
    // One header row plus the five WXLB rows.
    QCOMPARE(rows.size(), 6);
    QCOMPARE(rows.at(0), QStringLiteral("类别|名 称"));
    QCOMPARE(rows.at(1), QStringLiteral("WXLB|二级维护"));
    QCOMPARE(rows.at(5), QStringLiteral("WXLB|总成修理"));

    // Cancelling the dialog writes nothing and shows nothing more.
    MessageBox::clear();
    // An empty name means the dialog was cancelled.
    tarvo::ui::FileDialog::setNextFileName(QString());
    DM->ExportGridToExcel(&g.grid);
    QVERIFY(MessageBox::shown().isEmpty());

    // A file that cannot be written: the error reaches the caller and no success is reported.
    tarvo::ui::FileDialog::setNextFileName(f.file(QStringLiteral("no-such-folder/list")));
    // The write error is thrown to the caller, and no success message appears.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, DM->ExportGridToExcel(&g.grid));
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestDataServices::exportGridExistingFile() {
    CoreFixture f;
    GridOver g(f.connectDM(), QStringLiteral("PDDJ"));
    f.writeFile(QStringLiteral("out.xls"), "old");
    // The chosen name out becomes out.xls, which exists, so the replace question is asked.
    tarvo::ui::FileDialog::setNextFileName(f.file(QStringLiteral("out")));
    MessageBox::setNextAnswer(MessageBox::No);
    DM->ExportGridToExcel(&g.grid);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起文件已存在，是否替换现有文件?"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Question);
    QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
    // Answering No keeps the old bytes.
    QCOMPARE(f.readFile(QStringLiteral("out.xls")), QByteArray("old"));

    tarvo::ui::FileDialog::setNextFileName(f.file(QStringLiteral("out.xls")));
    MessageBox::setNextAnswer(MessageBox::Yes);
    DM->ExportGridToExcel(&g.grid);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("导出成功！"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Question);
    QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Ok));
    // Header plus the three PDDJ rows.
    QCOMPARE(readXls(f.file(QStringLiteral("out.xls"))).size(), 4);
}

void TestDataServices::showInTab() {
    CoreFixture f;
    TDM& dm = f.createDM();
    tarvo::widgets::TabWorkspace workspace;
    int made = 0;
    // Counts the screens built, to show that an existing tab is reused rather than built again.
    const auto factory = [&made] {
        ++made;
        return new QWidget;
    };
    // The caption is kept with its leading spaces as the tab text.
    QWidget* first = dm.ShowInTab(QStringLiteral("  档案管理"), factory, &workspace);
    QVERIFY(first);
    QCOMPARE(workspace.count(), 1);
    QCOMPARE(workspace.tabText(0), QStringLiteral("  档案管理"));
    QWidget* second = dm.ShowInTab(QStringLiteral("  维护保养"), factory, &workspace);
    QVERIFY(second);
    QCOMPARE(workspace.currentIndex(), 1);
    QPointer<QWidget> watch(first);
    // Same caption apart from surrounding spaces: the existing tab comes to the front.
    QCOMPARE(dm.ShowInTab(QStringLiteral("档案管理 "), factory, &workspace), nullptr);
    // The factory is not called for the reused tab.
    QCOMPARE(made, 2);
    QCOMPARE(workspace.count(), 2);
    QCOMPARE(workspace.currentIndex(), 0);
    QVERIFY(first->isVisibleTo(&workspace));
    // The screen is destroyed with its tab.
    QWidget* page = workspace.widget(0);
    // removeTab only takes the page out of the workspace; the delete destroys it and clears the
    // QPointer.
    workspace.removeTab(0);
    delete page;
    QVERIFY(watch.isNull());
}

void TestDataServices::checkInUse() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    dm.ExecuteSql(QStringLiteral("insert into tJYB (cDWBH) values ('O''Neil')"));
    dm.clearStatementLog();
    // Table, field and value are trimmed and the value is quoted with its quote doubled, as the
    // logged statement shows.
    QCOMPARE(CheckInUse(QStringLiteral(" tJYB "), QStringLiteral(" cDWBH"), QStringLiteral(" O'Neil ")),
             QStringLiteral("该数据在 tJYB 表中已被使用,不能删除!"));
    QCOMPARE(dm.statementLog().value(0), QStringLiteral("SELECT 1 FROM tJYB WHERE cDWBH='O''Neil'"));
    // No matching row gives the text 正常.
    QCOMPARE(CheckInUse(QStringLiteral("tGFB"), QStringLiteral("cDWBH"), QStringLiteral("O'Neil")),
             QStringLiteral("正常"));
    // A table that cannot be opened gives a failure message naming it instead of throwing.
    QCOMPARE(CheckInUse(QStringLiteral("tNone"), QStringLiteral("cDWBH"), QStringLiteral("1")),
             QStringLiteral("打开tNone表失败!"));
}

void TestDataServices::hasRight_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("granted");
    // User "u1" asks for action "0301".
    QTest::newRow("enabled administrator")
        << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',1,1)" << true;
    QTest::newRow("disabled administrator, no grant")
        << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',0,1)" << false;
    // A direct grant with iFlag 1 allows the action even though the account is disabled.
    QTest::newRow("disabled administrator, direct grant")
        << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',0,1);"
           "insert into tURAuth (cURCode,cACode,iFlag) values ('u1','0301',1)"
        << true;
    QTest::newRow("role grant") << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',1,0);"
                                   "insert into tUserRole (cUCode,cRCode) values ('u1','R1');"
                                   "insert into tURAuth (cURCode,cACode,iFlag) values ('R1','0301',2)"
                                << true;
    // Role grants use iFlag 2; a role code granted with iFlag 1 is taken as a user grant and does
    // not match u1.
    QTest::newRow("role code granted as a user")
        << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',1,0);"
           "insert into tUserRole (cUCode,cRCode) values ('u1','R1');"
           "insert into tURAuth (cURCode,cACode,iFlag) values ('R1','0301',1)"
        << false;
    QTest::newRow("other action") << "insert into tUser (cUCode,bUsed,bAdmin) values ('u1',1,0);"
                                     "insert into tURAuth (cURCode,cACode,iFlag) values ('u1','0302',1)"
                                  << false;
    // With tUser dropped the user lookup fails, and the answer is false despite the direct grant.
    QTest::newRow("failing user query ends the test")
        << "insert into tURAuth (cURCode,cACode,iFlag) values ('u1','0301',1);drop table tUser" << false;
}

void TestDataServices::hasRight() {
    QFETCH(QString, setup);
    QFETCH(bool, granted);
    CoreFixture f;
    TDM& dm = f.connectDM();
    // Setup rows hold several statements separated by ';', run one at a time.
    for (const QString& statement : setup.split(QLatin1Char(';')))
        dm.ExecuteSql(statement);
    // User and action codes are trimmed before the lookup.
    QCOMPARE(HasRight(QStringLiteral(" u1 "), QStringLiteral("0301 ")), granted);
}

void TestDataServices::setToolButtons() {
    QWidget screen;
    QList<QPushButton*> buttons;
    for (int n : {1, 2, 4, 5, 6, 8, 9}) { // no ToolButton10 on this screen
        auto* b = new QPushButton(&screen);
        b->setObjectName(QStringLiteral("ToolButton%1").arg(n));
        buttons << b;
    }
    for (bool browsing : {true, false}) {
        // Browsing enables every button except ToolButton1 and ToolButton2, which are enabled only
        // when not browsing; the missing ToolButton10 raises no error.
        SetToolButtons(&screen, browsing);
        for (QPushButton* b : buttons) {
            const bool editButton = b->objectName() == QLatin1String("ToolButton1") ||
                                    b->objectName() == QLatin1String("ToolButton2");
            QCOMPARE(b->isEnabled(), editButton ? !browsing : browsing);
        }
    }
}

void TestDataServices::recordCountExceeds_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("exceeds");
    QTest::addColumn<QString>("prefix");
    const QString prefix = "select * from tblbase where info='";
    // Limit 0 with WXLB rows gives true and limit 5 with the five rows gives false, so a count
    // must be strictly above the limit.
    QTest::newRow("one row, limit 0") << "WXLB" << 0 << true << prefix;
    QTest::newRow("five rows, limit 5") << "WXLB" << 5 << false << prefix;
    QTest::newRow("no row") << "NONE" << 0 << false << prefix;
    // The value is quoted before use, so the typed quotes stay inside the literal and match no
    // row.
    QTest::newRow("typed quotes stay inside the literal") << "x' OR '1'='1" << 0 << false << prefix;
    // Without its opening quote the prefix does not form a valid literal, and the answer is true.
    QTest::newRow("prefix without its quote refuses")
        << "WXLB" << 0 << true << "select * from tblbase where info=";
}

void TestDataServices::recordCountExceeds() {
    QFETCH(QString, value);
    QFETCH(int, limit);
    QFETCH(bool, exceeds);
    QFETCH(QString, prefix);
    CoreFixture f;
    f.connectDM();
    // The third argument is the closing text placed after the value.
    QCOMPARE(RecordCountExceeds(prefix, value, QStringLiteral("'"), limit), exceeds);
}

void TestDataServices::encrypt() {
    CoreFixture f;
    TDM& dm = f.createDM();
    // Empty input gives empty output for both; a non-empty password encodes to digits only.
    QCOMPARE(dm.Encrypt(QString(), 1234), QString());
    QCOMPARE(dm.EncodePassword(QString()), QString());
    const QString code = dm.EncodePassword(QStringLiteral("abc"));
    QVERIFY(!code.isEmpty());
    QVERIFY(std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }));
    // Chinese characters become capital initials and the rest is kept: A1车辆 gives A1CL.
    QCOMPARE(dm.GetPinyinInitials(QStringLiteral("A1车辆")), QStringLiteral("A1CL"));
}

// A click on a grid's column header orders texts as the database's ORDER BY does, both ways: ASCII
// case, trailing blanks, Chinese of both levels, the GBK extension, CJK extension A, the
// supplementary planes, empty and NULL. Equal texts keep their order on both sides.
void TestDataServices::gridSortsAsOrderBy() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    const QStringList texts = {"z",
                               "啊",
                               "㐀",
                               "𠀀",
                               "Zhang",
                               "zhang  ",
                               "ZHANG",
                               "亍",
                               "座",
                               "丂",
                               "",
                               "张三",
                               "李四",
                               "a",
                               "B",
                               "10",
                               "9",
                               " b",
                               "齄",
                               "𠀀a",
                               "Ａ",
                               "长沙运输公司二队",
                               "长沙运输公司一队",
                               "长沙运输公司"};
    // Bound through ?, so texts with blanks, quotes and supplementary-plane characters go in
    // unchanged.
    for (const QString& text : texts)
        dm.ExecuteSql(QStringLiteral("insert into tblbase (info,dataname) values ('SORT',?)"), {text});
    // NULL inserted on its own, kept apart from the empty text.
    dm.ExecuteSql(QStringLiteral("insert into tblbase (info,dataname) values ('SORT',NULL)"));

    Query q;
    dm.OpenQuery(QStringLiteral("select autoid,dataname from tblbase where info='SORT' order by autoid"), q);
    tarvo::widgets::DataGrid grid;
    grid.setColumns({{QStringLiteral("名称"), QStringLiteral("dataname")},
                     {QStringLiteral("编号"), QStringLiteral("autoid")}});
    grid.setDataSet(&q);
    // The grid is shown and exposed so the header click lands on a real section.
    grid.resize(600, 400);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QHeaderView* header = grid.view()->horizontalHeader();
    // The first click sorts ascending and the second descending; each result is compared to ORDER
    // BY with autoid breaking ties.
    for (const char* direction : {"", " desc"}) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
        Query ordered;
        dm.OpenQuery(QStringLiteral("select autoid from tblbase where info='SORT' order by dataname") +
                         QLatin1String(direction) + QStringLiteral(",autoid"),
                     ordered);
        QStringList expected, shown;
        for (ordered.first(); !ordered.eof(); ordered.next())
            expected << ordered.fieldText(QStringLiteral("autoid"));
        for (int row = 0; row < grid.viewRowCount(); ++row)
            shown << grid.viewValue(row, 1).toString();
        // One more row than texts, for the NULL row.
        QCOMPARE(shown.size(), texts.size() + 1);
        QCOMPARE(shown, expected);
    }
}

void TestDataServices::transaction_data() {
    QTest::addColumn<bool>("commit");
    QTest::addColumn<bool>("failing"); // a statement between the two inserts fails
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("committed") << true << false << QStringList{"A", "B"};
    QTest::newRow("left without commit") << false << false << QStringList();
    QTest::newRow("left by a failing statement") << true << true << QStringList();
}

// DM->transaction() keeps the statements only when committed; leaving its scope otherwise, by an
// error too, rolls them back, and the connection takes the next transaction.
void TestDataServices::transaction() {
    QFETCH(bool, commit);
    QFETCH(bool, failing);
    QFETCH(QStringList, kept);
    CoreFixture f;
    TDM& dm = f.connectDM();
    const QString insert = QStringLiteral("insert into tblbase (info,dataname) values ('TX',?)");
    try {
        // The guard lives until the end of the try block; without commit it rolls back there, also
        // when the failing insert throws.
        auto transaction = dm.transaction();
        dm.ExecuteSql(insert, {QStringLiteral("A")});
        if (failing)
            dm.ExecuteSql(QStringLiteral("insert into no_such_table values (1)"));
        dm.ExecuteSql(insert, {QStringLiteral("B")});
        if (commit)
            transaction.commit();
    } catch (const tarvo::Error&) {
        // Only the failing row may throw.
        QVERIFY(failing);
    }
    Query q;
    dm.OpenQuery(QStringLiteral("select dataname from tblbase where info='TX' order by dataname"), q);
    QStringList rows;
    for (q.first(); !q.eof(); q.next())
        rows << q.fieldText(QStringLiteral("dataname"));
    QCOMPARE(rows, kept);
    // A new transaction has to work after either a rollback or a commit.
    auto next = dm.transaction();
    dm.ExecuteSql(insert, {QStringLiteral("C")});
    next.commit();
    // The kept rows plus C.
    QCOMPARE(dm.OpenParamQuery(QStringLiteral("select count(*) as n from tblbase where info='TX'"), 0, {},
                               QStringLiteral("n"))
                 .toInt(),
             kept.size() + 1);
}

QTEST_MAIN(TestDataServices)
#include "tst_dataservices.moc"
