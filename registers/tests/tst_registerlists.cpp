// The five register lists: the statements each sends (query, today's entries, delete), their
// refresh rules, footers, and bad input in the query panel.
#include "registertest.h"

#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "registers/formtables.h"
#include "registers/registerlist.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>

using registers::Register;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

// Registering Register and MessageBox::Icon as metatypes lets them serve as QTest data columns,
// which addColumn and QFETCH need for types that are not built in.
Q_DECLARE_METATYPE(registers::Register)
Q_DECLARE_METATYPE(tarvo::ui::MessageBox::Icon)

namespace {

// Each pair is a filter's object name and the text typed into it. The quote in "运'输" shows up
// doubled ('') in the expected statements. "Y_1" passes through unchanged, and "HG%" becomes
// '%HG%%'.
const QList<QPair<QString, QString>> kTyped = {{"edtdano", "A01"}, {"edtcarno", "湘A"}, {"edtdw", "运'输"},
                                               {"edtyyno", "Y_1"}, {"edthgzno", "HG%"}, {"edtcz", "王"},
                                               {"edtssdw", "长沙"}};

// Types the same text into every filter of the list that has the field, and sets its ranges.
void fillPanel(QWidget* list) {
    // The lists differ in which filters they have; the expected statements differ in which
    // conditions appear. The findChild check types only into fields the list actually has.
    for (const auto& [name, text] : kTyped)
        if (list->findChild<QLineEdit*>(name))
            typeInto(list, name, text);
    // The expected statements render this main range as between '2024-01-01' and '2024-12-31'.
    setDate(list, "dt1", QDate(2024, 1, 1));
    setDate(list, "dt2", QDate(2024, 12, 31));
    // Only the insurance and annual review statements carry a dtdq condition, and that condition
    // is fed from this second range.
    if (list->findChild<QWidget*>("dq1")) {
        setDate(list, "dq1", QDate(2025, 1, 1));
        setDate(list, "dq2", QDate(2025, 6, 30));
    }
}

// The list is shown and waited on until exposed, so that later mouse clicks on grid cells land on
// a visible viewport. The caller owns the returned list.
std::unique_ptr<registers::RegisterList> openList(Register kind) {
    std::unique_ptr<registers::RegisterList> list(registers::createRegisterList(kind));
    list->resize(1200, 600);
    list->show();
    if (!QTest::qWaitForWindowExposed(list.get()))
        QTest::qFail("the list is not shown", __FILE__, __LINE__);
    return list;
}

} // namespace

// Each test function, and each of its data rows, runs against a fresh RegisterTest: init creates
// it and cleanup destroys it.
class TestRegisterLists : public QObject {
    Q_OBJECT
    std::unique_ptr<RegisterTest> program;

private slots:
    void init() { program = std::make_unique<RegisterTest>(); }
    void cleanup() { program.reset(); }

    void statements_data();
    void statements();
    void skippedRanges_data();
    void skippedRanges();
    void deletion_data();
    void deletion();
    void maintenanceDeleteFailureIsShown();
    void otherDeleteFailuresReachTheErrorReport();
    void refreshAfterChange_data();
    void refreshAfterChange();
    void doubleClick_data();
    void doubleClick();
    void footers();
    void printWithTheMemberTemplate_data();
    void printWithTheMemberTemplate();
    void vehicleJoin();
    void hostileFilters();
    void oneClockForScreensAndDatabase();
};

// Each row holds the exact text 查询 must send after fillPanel, and the text a confirmed 新增 sends.
// The strings are compared character for character with the log, so their doubled spaces and
// letter case matter.
void TestRegisterLists::statements_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("today");

    // Maintenance filters its date range on a.whdt and has no due-date range. It is the only list
    // whose statement has a hgzno condition.
    QTest::newRow("maintenance")
        << Register::Maintenance
        << "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join tblcar b on "
           "a.carno=b.carno where 1=1 and b.dano like '%A01%' and a.carno like '%湘A%' and b.dwname like  "
           "'%运''输%' and b.yyno like '%Y_1%' and a.hgzno like '%HG%%' and b.cz like '%王%' and "
           "convert(char(10),a.whdt,120) between '2024-01-01' and '2024-12-31' order by a.lrdt desc"
        << QString();
    // The today statement swaps "1=1" for a match between a.lrdt's date and getdate()'s date, and
    // keeps every other filter.
    QTest::newRow("rating")
        << Register::Rating
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz from tblcar_pd a inner join tblcar b on "
           "a.carno=b.carno where 1=1 and b.dano like '%A01%' and a.carno like '%湘A%' and b.dwname  like "
           "'%运''输%' and b.yyno like '%Y_1%' and b.cz like '%王%'  and  convert(char(10),pddt,120) between "
           "'2024-01-01'  and  '2024-12-31' order by a.lrdt desc"
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_pd a inner join tblcar b on "
           "a.carno=b.carno where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) and b.dano "
           "like "
           "'%A01%' and a.carno like '%湘A%' and b.dwname  like '%运''输%' and b.yyno like '%Y_1%' and b.cz "
           "like '%王%'  and  convert(char(10),pddt,120) between '2024-01-01'  and  '2024-12-31' order by "
           "lrdt "
           "desc";
    // Accident dates its range by sgdt and otherwise mirrors rating, apart from spacing.
    QTest::newRow("accident")
        << Register::Accident
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join tblcar b on "
           "a.carno=b.carno where 1=1 and b.dano  like '%A01%' and a.carno like '%湘A%' and b.dwname like  "
           "'%运''输%' and b.yyno  like '%Y_1%' and b.cz like '%王%'  and  convert(char(10),sgdt,120) "
           "between "
           "'2024-01-01'  and  '2024-12-31' order by a.lrdt desc"
        << "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from tblcar_sg a inner join tblcar b on "
           "a.carno=b.carno where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120) and b.dano  "
           "like '%A01%' and a.carno like '%湘A%' and b.dwname like  '%运''输%' and b.yyno  like '%Y_1%' and "
           "b.cz like '%王%'  and  convert(char(10),sgdt,120) between '2024-01-01'  and  '2024-12-31' order "
           "by "
           "lrdt desc";
    // Insurance uses a left join to v_car. Its policy number (a.bdno) comes from the edtdano field
    // and its unit from edtssdw. It adds the dtdq range between '2025-01-01' and '2025-06-30'.
    QTest::newRow("insurance")
        << Register::Insurance
        << "select a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where 1=1 and a.bdno like "
           "'%A01%' and a.carno like '%湘A%' and b.cz like '%王%' and b.dwname like '%长沙%' and "
           "convert(char(10),a.dtbx,120) between  '2024-01-01' and '2024-12-31' and "
           "convert(char(10),a.dtdq,120) between  '2025-01-01' and '2025-06-30' order by lrdt DESC"
        << "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) and bdno like '%A01%' and a.carno "
           "like "
           "'%湘A%' and b.cz like '%王%' and b.dwname like '%长沙%' and convert(char(10),dtbx,120) between  "
           "'2024-01-01' and '2024-12-31' and convert(char(10),dtdq,120) between  '2025-01-01' and "
           "'2025-06-30' order by lrdt DESC";
    // The annual review statement has no number or business-licence condition. It filters plate,
    // owner, unit and both date ranges.
    QTest::newRow("annual review")
        << Register::Review
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1 and a.carno like "
           "'%湘A%' and b.cz like '%王%' and b.dwname like '%长沙%' and convert(char(10),dtns,120) between "
           "'2024-01-01' and '2024-12-31' and convert(char(10),dtdq,120) between '2025-01-01' and "
           "'2025-06-30' "
           "order by lrdt DESC"
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where "
           "convert(char(10),lrdt,120)=convert(char(10),getdate(),120) and a.carno like '%湘A%' and b.cz "
           "like "
           "'%王%' and b.dwname like '%长沙%' and convert(char(10),dtns,120) between '2024-01-01' and "
           "'2024-12-31' and convert(char(10),dtdq,120) between '2025-01-01' and '2025-06-30' order by lrdt "
           "DESC";
}

// 查询 and 刷新 send the member's statement; 新增 closed with OK sends today's statement over the
// same panel (nothing for maintenance). The statements run: the list opens.
void TestRegisterLists::statements() {
    QFETCH(Register, kind);
    QFETCH(QString, query);
    QFETCH(QString, today);
    auto list = openList(kind);
    // Before any click the query is closed, yet the carno footer already shows a count of zero.
    QCOMPARE(list->Qry1->isOpen(), false);
    QCOMPARE(list->cxGrid1->footerText("carno"), QStringLiteral("条目数：0条"));

    // With every filter empty the condition collapses to "where 1=1 order by". Only that fragment
    // is checked, because the full text differs per list.
    click(list.get(), "SbQuery");
    const QString base = RegisterTest::listStatements().value(0);
    QVERIFY(base.contains(" where 1=1 order by ", Qt::CaseInsensitive));
    QVERIFY(list->Qry1->isOpen());

    fillPanel(list.get());
    // Clearing the log leaves only 查询 and 刷新 in the comparison. Both must log the same text, so 刷新
    // rebuilds from the same panel values.
    DM->clearStatementLog();
    click(list.get(), "SbQuery");
    click(list.get(), "Sbrefresh");
    QCOMPARE(RegisterTest::listStatements(), QStringList({query, query}));
    QVERIFY2(list->Qry1->isOpen(), "the statement runs");

    DM->clearStatementLog();
    // The queued handler accepts the form the list opens modally. Lists with an empty today column
    // must log nothing even after OK.
    ModalRunner::enqueue([](QDialog& form) { form.accept(); });
    click(list.get(), "SbAdd");
    QCOMPARE(RegisterTest::listStatements(), today.isEmpty() ? QStringList() : QStringList{today});
    QVERIFY(list->Qry1->isOpen());

    DM->clearStatementLog();
    // A rejected form sends no statement at all. pendingHandlers being 0 shows that each 新增 click
    // consumed exactly one queued handler.
    ModalRunner::enqueue([](QDialog& form) { form.reject(); });
    click(list.get(), "SbAdd");
    QCOMPARE(RegisterTest::listStatements(), QStringList());
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
}

// Only the lists with a range that fillPanel sets are tested here; rating and accident have no
// rows.
void TestRegisterLists::skippedRanges_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("maintenance")
        << Register::Maintenance
        << "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join "
           "tblcar b on a.carno=b.carno where 1=1 and a.carno like '%湘A%' order by "
           "a.lrdt desc";
    QTest::newRow("insurance")
        << Register::Insurance
        << "select a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
           "1=1 and a.carno like '%湘A%' order by lrdt DESC";
    QTest::newRow("annual review")
        << Register::Review
        << "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where "
           "1=1 and a.carno like '%湘A%' order by lrdt DESC";
}

// A reversed range and a range with one end empty add nothing, silently; the filters still apply.
void TestRegisterLists::skippedRanges() {
    QFETCH(Register, kind);
    QFETCH(QString, expected);
    auto list = openList(kind);
    // The spaces around the plate are trimmed, so the pattern becomes '%湘A%'.
    typeInto(list.get(), "edtcarno", "  湘A ");
    // dt1 is set after dt2, so the main range is reversed.
    setDate(list.get(), "dt1", QDate(2024, 12, 31));
    setDate(list.get(), "dt2", QDate(2024, 1, 1));
    // Only the end of the due-date range is set; dq1 stays empty.
    if (list->findChild<QWidget*>("dq1"))
        setDate(list.get(), "dq2", QDate(2025, 1, 1)); // no start
    click(list.get(), "SbQuery");
    QCOMPARE(RegisterTest::listStatements(), QStringList{expected});
    // No message box warns about the dropped ranges.
    QCOMPARE(MessageBox::shown().size(), 0);
}

// Each row seeds one record with autoid 7. It gives the confirmation text, its icon, the exact
// delete statement and the success text, all of which differ per list. Maintenance deletes through
// provcarwh_del, passing autoid and the plate as an N'' literal; the others delete by autoid.
void TestRegisterLists::deletion_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QString>("question");
    QTest::addColumn<MessageBox::Icon>("icon");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    QTest::newRow("maintenance")
        << Register::Maintenance
        << "INSERT INTO tblcar_wh (autoid,carno,whdt,lb) VALUES (7,'湘A12345','2024-05-01','小修')"
        << "您是否要删除记录" << MessageBox::Information << "exec provcarwh_del @autoid=7, @carno=N'湘A12345'"
        << "删除成功";
    QTest::newRow("rating")
        << Register::Rating
        << "INSERT INTO tblcar_pd (autoid,carno,pddt,dj) VALUES (7,'湘A12345','2024-05-01','一级')"
        << "您是否确定要删除数据" << MessageBox::NoIcon << "delete from tblcar_pd where autoid=7"
        << "数据删除成功";
    QTest::newRow("accident")
        << Register::Accident
        << "INSERT INTO tblcar_sg (autoid,carno,sgdt,sgxz) VALUES (7,'湘A12345','2024-05-01','轻微')"
        << "您是否确定要删除数据" << MessageBox::NoIcon << "delete from tblcar_sg where autoid=7"
        << "数据删除完成";
    QTest::newRow("insurance")
        << Register::Insurance
        << "INSERT INTO tblcar_bx (autoid,carno,bdno,bxlb) VALUES (7,'湘A12345','P1','交强险')"
        << "您确定要删除数据吗？" << MessageBox::Information << "delete from tblcar_bx where autoid=7"
        << "数据删除成功";
    QTest::newRow("annual review") << Register::Review
                                   << "INSERT INTO tblcar_ns (autoid,carno,dtns,dtdq) VALUES "
                                      "(7,'湘A12345','2024-05-01','2025-05-01')"
                                   << "您是否要删除数据？" << MessageBox::Information
                                   << "delete from tblcar_ns where autoid=7"
                                   << "数据删除成功";
}

// 删除 asks its question (Cancel keeps the row), deletes by autoid, says so and queries again.
void TestRegisterLists::deletion() {
    QFETCH(Register, kind);
    QFETCH(QString, insert);
    QFETCH(QString, question);
    QFETCH(MessageBox::Icon, icon);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    auto list = openList(kind);
    // With nothing queried there is no current row, so no question is asked.
    click(list.get(), "SbDelete"); // nothing queried yet: nothing happens
    QCOMPARE(MessageBox::shown().size(), 0);
    // The row is inserted after the list opened, so it reaches the grid only through the next 查询.
    TestProgram::exec(insert);
    click(list.get(), "SbQuery");
    QCOMPARE(list->Qry1->rowCount(), 1);

    // setNextAnswer decides what the next question box returns. After Cancel the statement log
    // must stay empty.
    MessageBox::setNextAnswer(MessageBox::Cancel);
    DM->clearStatementLog();
    click(list.get(), "SbDelete");
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().text, question);
    QCOMPARE(MessageBox::lastShown().icon, icon);
    QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel));
    QCOMPARE(DM->statementLog(), QStringList());

    // Emptying shown() makes the count of 2 below cover exactly the question and the success
    // message.
    MessageBox::clear();
    MessageBox::setNextAnswer(MessageBox::Ok);
    click(list.get(), "SbDelete");
    // The delete statement is logged first, before the re-query.
    QCOMPARE(DM->statementLog().value(0), statement);
    // Exactly one list statement follows, the re-query, and it finds no rows.
    QCOMPARE(RegisterTest::listStatements().size(), 1);
    QCOMPARE(MessageBox::shown().size(), 2);
    QCOMPARE(MessageBox::lastShown().text, message);
    QCOMPARE(list->Qry1->rowCount(), 0);
}

// The maintenance list shows a failing delete (here: the connection is lost) itself; the others
// leave it to the error report. Either way neither the success message nor the refresh follows.
void TestRegisterLists::maintenanceDeleteFailureIsShown() {
    auto list = openList(Register::Maintenance);
    TestProgram::exec("INSERT INTO tblcar_wh (autoid,carno,whdt) VALUES (3,'湘A12345','2024-05-01')");
    click(list.get(), "SbQuery");
    // Closing the connection after the query leaves the row in the grid but makes the delete fail.
    DM->CloseConnection();
    MessageBox::setNextAnswer(MessageBox::Ok);
    DM->clearStatementLog();
    click(list.get(), "SbDelete");
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Information);
    // The two boxes are the question and the list's own Information box about the failure; no
    // success box follows.
    QCOMPARE(MessageBox::shown().size(), 2);
    // No list statement is logged, so the list did not re-query.
    QCOMPARE(RegisterTest::listStatements(), QStringList());
}

void TestRegisterLists::otherDeleteFailuresReachTheErrorReport() {
    auto rating = openList(Register::Rating);
    TestProgram::exec("INSERT INTO tblcar_pd (autoid,carno,pddt) VALUES (3,'湘A12345','2024-05-01')");
    click(rating.get(), "SbQuery");
    DM->CloseConnection();
    // shown() is cleared so the count of 2 covers only the question and the failure box.
    MessageBox::clear();
    MessageBox::setNextAnswer(MessageBox::Ok);
    DM->clearStatementLog();
    click(rating.get(), "SbDelete");
    QCOMPARE(MessageBox::shown().size(), 2);
    // The Critical icon marks the failure box that comes from the error report, not the list's
    // Information box as in maintenance.
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Critical);
    QCOMPARE(RegisterTest::listStatements(), QStringList());
}

// afterCancel is true where the list re-queries even when the edit form is rejected.
void TestRegisterLists::refreshAfterChange_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<bool>("afterCancel");
    QTest::newRow("maintenance") << Register::Maintenance << true;
    QTest::newRow("rating") << Register::Rating << true;
    QTest::newRow("accident") << Register::Accident << true;
    QTest::newRow("insurance") << Register::Insurance << false;
    QTest::newRow("annual review") << Register::Review << false;
}

// 修改 opens the form on the current row; afterwards the list queries again, after a cancelled
// form only in the maintenance, rating and accident lists.
void TestRegisterLists::refreshAfterChange() {
    QFETCH(Register, kind);
    QFETCH(bool, afterCancel);
    auto list = openList(kind);
    const QString table = registers::listMember(kind).table;
    // Only carno is inserted, and the table name comes from listMember, so the same row fits every
    // register.
    TestProgram::exec("INSERT INTO " + table + " (carno) VALUES ('湘A12345')");
    click(list.get(), "SbQuery");
    DM->clearStatementLog();
    ModalRunner::enqueue([](QDialog& form) { form.reject(); });
    click(list.get(), "SbEdit");
    // Worked counts: rating logs 1 after the reject and 2 after the accept; insurance logs 0 and
    // then 1.
    QCOMPARE(RegisterTest::listStatements().size(), afterCancel ? 1 : 0);
    ModalRunner::enqueue([](QDialog& form) { form.accept(); });
    click(list.get(), "SbEdit");
    QCOMPARE(RegisterTest::listStatements().size(), afterCancel ? 2 : 1);
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
}

// opensForm says whether a double click opens the register's form; queries is how many list
// statements follow. Insurance opens no form yet still queries once, while annual review does
// neither.
void TestRegisterLists::doubleClick_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<bool>("opensForm");
    QTest::addColumn<int>("queries");
    QTest::newRow("maintenance") << Register::Maintenance << true << 1;
    QTest::newRow("rating") << Register::Rating << true << 1;
    QTest::newRow("accident") << Register::Accident << true << 1;
    QTest::newRow("insurance") << Register::Insurance << false << 1;
    QTest::newRow("annual review") << Register::Review << false << 0;
}

void TestRegisterLists::doubleClick() {
    QFETCH(Register, kind);
    QFETCH(bool, opensForm);
    QFETCH(int, queries);
    auto list = openList(kind);
    TestProgram::exec("INSERT INTO " + registers::listMember(kind).table + " (carno) VALUES ('湘A12345')");
    click(list.get(), "SbQuery");
    DM->clearStatementLog();
    if (opensForm)
        ModalRunner::enqueue(registers::formTable(kind).className, [](QDialog& form) { form.reject(); });
    QTableView* view = list->cxGrid1->view();
    // The target is the centre of row 0, column 1. The single click selects the row before the
    // double click.
    const QRect cell = view->visualRect(view->model()->index(0, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // executed() records the dialogs that ran modally; lists without a form must record none.
    QCOMPARE(ModalRunner::executed().size(), opensForm ? 1 : 0);
    QCOMPARE(RegisterTest::listStatements().size(), queries);
}

// Each list prints with its own template file.
void TestRegisterLists::printWithTheMemberTemplate_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("file");
    QTest::newRow("maintenance") << Register::Maintenance << "carwh.frf";
    QTest::newRow("rating") << Register::Rating << "carpd.frf";
    QTest::newRow("accident") << Register::Accident << "carsg.frf";
    QTest::newRow("insurance") << Register::Insurance << "carbx.frf";
    QTest::newRow("annual review") << Register::Review << "carns.frf";
}

// 打印 previews and 报表设计 designs the member's template over the list's rows; without rows or
// without the template nothing opens.
void TestRegisterLists::printWithTheMemberTemplate() {
    QFETCH(Register, kind);
    QFETCH(QString, file);
    auto list = openList(kind);
    // This first print runs before any query, when there are no rows.
    click(list.get(), "Sbprint");
    TestProgram::exec("INSERT INTO " + registers::listMember(kind).table + " (carno) VALUES ('湘A12345')");
    click(list.get(), "SbQuery");
    click(list.get(), "Sbprint");
    click(list.get(), "SbDesign");
    // Nothing opened: the first print had no rows, and the later print and design had no template
    // file yet.
    QCOMPARE(ModalRunner::executed(), QStringList());

    // The template is copied from the source tree, named by the TARVO_SOURCE_DIR environment
    // variable, into the program folder's rpt directory. QFile::copy fails if that variable is
    // missing or the target already exists.
    QDir().mkpath(program->folder() + "/rpt");
    QVERIFY(QFile::copy(qEnvironmentVariable("TARVO_SOURCE_DIR") + "/rpt/" + file,
                        program->folder() + "/rpt/" + file));
    // The preview handler is bound to the dialog class PreviewWindow; the design click takes an
    // unnamed handler.
    ModalRunner::enqueue("PreviewWindow", [](QDialog& d) { d.reject(); });
    click(list.get(), "Sbprint");
    ModalRunner::enqueue([](QDialog& d) { d.reject(); });
    click(list.get(), "SbDesign");
    QCOMPARE(ModalRunner::executed().size(), 2);
    // The two executed entries differ, so preview and design open different dialogs.
    QVERIFY2(ModalRunner::executed().last() != ModalRunner::executed().first(),
             qPrintable(ModalRunner::executed().join(',')));
    QCOMPARE(MessageBox::shown().size(), 0);
}

// Row counts and sums with their formats.
void TestRegisterLists::footers() {
    // Worked sums: bxje 1500.5 + 300 = 1800.50, csbf 1000 + 0 = 1000.00, szbf 500.5 + 0 = 500.50.
    // mpbf, never inserted, shows 0.00.
    TestProgram::exec(
        "INSERT INTO tblcar_bx (carno,bdno,bxje,csbf,szbf) VALUES ('湘A12345','P1',1500.5,1000,500.5),"
        "('湘B00001','P2',300,0,0)");
    // Annual review je: 300 + 150.25 = 450.25, shown with two decimals.
    TestProgram::exec("INSERT INTO tblcar_ns (carno,je) VALUES ('湘A12345',300),('湘B00001',150.25)");
    // Accident jjss: 2000 + 500 = 2500, shown without decimals. Its inner join to tblcar keeps
    // both rows only if both plates are in the archive.
    TestProgram::exec("INSERT INTO tblcar_sg (carno,jjss) VALUES ('湘A12345',2000),('湘B00001',500)");
    auto insurance = openList(Register::Insurance);
    click(insurance.get(), "SbQuery");
    QCOMPARE(insurance->cxGrid1->footerText("carno"), QStringLiteral("条目数：2条"));
    QCOMPARE(insurance->cxGrid1->footerText("bxje"), QStringLiteral("1800.50"));
    QCOMPARE(insurance->cxGrid1->footerText("csbf"), QStringLiteral("1000.00"));
    QCOMPARE(insurance->cxGrid1->footerText("szbf"), QStringLiteral("500.50"));
    QCOMPARE(insurance->cxGrid1->footerText("mpbf"), QStringLiteral("0.00"));
    // The three lists stay open at once; each runs its own query.
    auto review = openList(Register::Review);
    click(review.get(), "SbQuery");
    QCOMPARE(review->cxGrid1->footerText("je"), QStringLiteral("450.25"));
    auto accident = openList(Register::Accident);
    click(accident.get(), "SbQuery");
    QCOMPARE(accident->cxGrid1->footerText("carno"), QStringLiteral("条目数：2条"));
    QCOMPARE(accident->cxGrid1->footerText("jjss"), QStringLiteral("2500"));
}

// A row of a vehicle no longer in the archive: the insurance and review lists show it with empty
// vehicle cells, the maintenance, rating and accident lists leave it out. The grid shows the
// register's own plate.
void TestRegisterLists::vehicleJoin() {
    // Every register table gets a row for 粤Z99999, a plate with no archive row.
    for (const Register kind : registers::allRegisters())
        TestProgram::exec("INSERT INTO " + registers::listMember(kind).table +
                          " (carno) VALUES ('粤Z99999')");
    for (const Register kind : registers::allRegisters()) {
        auto list = openList(kind);
        click(list.get(), "SbQuery");
        // Only insurance and annual review use left joins, per their statements in
        // statements_data.
        const bool shown = kind == Register::Insurance || kind == Register::Review;
        QCOMPARE(list->cxGrid1->viewRowCount(), shown ? 1 : 0);
        if (shown) {
            // Column 0 holds the register's own carno. Column 1, the archive number, stays empty
            // because no vehicle row joined.
            QCOMPARE(list->cxGrid1->viewText(0, 0), QStringLiteral("粤Z99999"));
            QCOMPARE(list->cxGrid1->viewText(0, 1), QString());
        }
    }
}

// Quotes, wildcards and long text stay inside the pattern: the statement runs and finds what the
// pattern says.
void TestRegisterLists::hostileFilters() {
    // The two policy numbers contain a quote and an underscore.
    TestProgram::exec("INSERT INTO tblcar_bx (carno,bdno) VALUES ('湘A12345','P''1'),('湘B00001','P_2')");
    auto list = openList(Register::Insurance);
    // Worked matches: "P_" becomes '%P_%', where _ matches any single character, so both P'1 and
    // P_2 match. "_2" matches only P_2, and "%" matches both. The quote text and the
    // 3000-character text match nothing.
    const QList<QPair<QString, int>> cases = {{"P'1", 1}, {"'; delete from tblcar_bx --", 0},
                                              {"P_", 2},  {"%", 2},
                                              {"_2", 1},  {QString(3000, QChar(u'长')), 0}};
    for (const auto& [typed, found] : cases) {
        typeInto(list.get(), "edtdano", typed);
        click(list.get(), "SbQuery");
        QVERIFY2(list->Qry1->isOpen(), qPrintable(typed));
        QCOMPARE(list->Qry1->rowCount(), found);
    }
    // Both rows survive the typed delete text, so it stayed inside the pattern.
    QCOMPARE(TestProgram::rows("select count(*) from tblcar_bx"), QStringList{"2"});
}

// A time set for the test is "today" for the screens (a blank date field starts from it) and for
// the database (the save stamps getdate(); today's entries select by it), whatever the wall clock.
void TestRegisterLists::oneClockForScreensAndDatabase() {
    // Clock::setNow fixes "now" until Clock::clear at the end.
    tarvo::ui::Clock::setNow(QDateTime(QDate(2031, 7, 4), QTime(10, 15)));
    auto list = openList(Register::Review);
    QString shownToday;
    ModalRunner::enqueue(registers::formTable(Register::Review).className, [&shownToday](QDialog& form) {
        typeInto(&form, "edtcarno", "湘A12345");
        QWidget* date = child(&form, "dtns");
        date->setFocus();
        // Down undoes the step Up took, leaving the date the field started from.
        QTest::keyClick(date, Qt::Key_Up); // a blank date starts from today, a year on
        QTest::keyClick(date, Qt::Key_Down);
        // The shown text is read from the line edit inside the date widget.
        shownToday = date->findChild<QLineEdit*>()->text();
        click(&form, "SbEdit");
    });
    click(list.get(), "SbAdd");
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QCOMPARE(shownToday, QStringLiteral("2031-07-04"));
    // The two selected columns are joined by '|'. Both lrdt (stamped by getdate()) and dtns equal
    // the set date, so the database follows the same clock.
    QCOMPARE(TestProgram::rows("select convert(char(10),lrdt,120),convert(char(10),dtns,120) from tblcar_ns"),
             QStringList{"2031-07-04|2031-07-04"});
    QCOMPARE(list->cxGrid1->viewRowCount(), 1); // today's entries, selected by getdate()
    QCOMPARE(list->cxGrid1->viewText(0, 0), QStringLiteral("湘A12345"));
    tarvo::ui::Clock::clear();
}

QTEST_MAIN(TestRegisterLists)
#include "tst_registerlists.moc"
