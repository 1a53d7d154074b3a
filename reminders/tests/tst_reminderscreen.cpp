// The reminder screen: its statements for every overdue state and horizon unit, the plate
// filter, the ticks, CheckDue, the double click into the registers' entry forms and a renewal
// that clears the reminder.

#include "remindertest.h"

#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numberedit.h"
#include "registers/registerform.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"
#include "testsupport/xlsshown.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo::test;
using reminders::TFrm_tx;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// "carno|lb|offset" with the offset in days from today, as the list shows it.
QStringList expectedRows(const QStringList& rows) {
    // Replaces each offset with its date from the database's today, so "…|-5" becomes the date
    // five days earlier.
    QStringList out;
    for (const QString& row : rows) {
        QStringList parts = row.split(u'|');
        parts[2] = ReminderTest::day(parts[2].toInt());
        out << parts.join(u'|');
    }
    return out;
}

// Every list statement is kBase, then the conditions, then kOrder. The category comes before the
// date condition.
const QString kBase = QStringLiteral("select * from v_carinfo where 1=1");
const QString kOrder = QStringLiteral(" order by carno,dt");

// Returns the list row, not the view row, of the first match, or -1 when there is none.
int rowOf(const TFrm_tx& screen, const QString& carno, const QString& lb) {
    for (int r = 0; r < screen.qry1->rowCount(); ++r)
        if (screen.qry1->text(r, reminders::ReminderList::Carno) == carno &&
            screen.qry1->text(r, reminders::ReminderList::Lb) == lb)
            return r;
    return -1;
}

} // namespace

class TestReminderScreen : public QObject {
    Q_OBJECT
private slots:
    void statements_data();
    void statements();
    void plateFilterRunsOnEnterOnly();
    void ticksAndFooter();
    void checkDue_data();
    void checkDue();
    void checkDueError();
    void doubleClickOpensEntryForm_data();
    void doubleClickOpensEntryForm();
    void renewalClearsTheReminder();
    void exportList();
};

void TestReminderScreen::statements_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QStringList>("rows");
    // The dates are compared as yyyy-mm-dd texts, so the time of day never counts.
    const QString over = QStringLiteral(" and convert(char(10),dt,120)<convert(char(10),getdate(),120)");
    // Two weeks are 14 days, which takes -5, 0 and +10 of 湘A00001 and +3 of 湘A00002. The +20 item
    // is out.
    QTest::newRow("全部 2 周: 14 days, overdue included")
        << "全部"
        << "2"
        << "周"
        << " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,14,getdate()),120)"
        << QStringList{"湘A00001|行驶证年审|-5", "湘A00001|等级评定|0", "湘A00001|维护保养|10",
                       "湘A00002|行驶证年审|3"};
    // One month counts as 30 days, which adds the +20 item; the +40 item stays out.
    QTest::newRow("全部 1 月: 30 days")
        << "全部"
        << "1"
        << "月"
        << " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,30,getdate()),120)"
        << QStringList{"湘A00001|行驶证年审|-5", "湘A00001|等级评定|0", "湘A00001|维护保养|10",
                       "湘A00001|交强险|20", "湘A00002|行驶证年审|3"};
    // A blank horizon becomes dateadd 0, leaving only the past and today.
    QTest::newRow("全部, blank horizon counts 0: today and overdue")
        << "全部"
        << ""
        << "天"
        << " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,0,getdate()),120)"
        << QStringList{"湘A00001|行驶证年审|-5", "湘A00001|等级评定|0"};
    // The horizon does not appear in the statement, so only the -5 item shows.
    QTest::newRow("已过期 ignores the horizon") << "已过期"
                                                << "1000"
                                                << "月" << over << QStringList{"湘A00001|行驶证年审|-5"};
    // The between condition drops the -5 item.
    QTest::newRow("未过期 2 周: today to 14 days")
        << "未过期"
        << "2"
        << "周"
        << " and convert(char(10),dt,120) between  convert(char(10),getdate(),120) and  "
           "convert(char(10),dateadd(d,14,getdate()),120)"
        << QStringList{"湘A00001|等级评定|0", "湘A00001|维护保养|10", "湘A00002|行驶证年审|3"};
    // 1000 months are 30000 days. The rows are ordered by carno, then dt, giving 7 in all.
    QTest::newRow("未过期 1000 月: all six of a vehicle by date")
        << "未过期"
        << "1000"
        << "月"
        << " and convert(char(10),dt,120) between  convert(char(10),getdate(),120) and  "
           "convert(char(10),dateadd(d,30000,getdate()),120)"
        << QStringList{"湘A00001|等级评定|0",  "湘A00001|维护保养|10", "湘A00001|交强险|20",
                       "湘A00001|商业险|40",   "湘A00001|承运险|200",  "湘A00002|行驶证年审|3",
                       "湘B0'003|维护保养|100"};
}

// Each change of the three lists and of the horizon queries at once; the last statement is the
// strip as it stands.
void TestReminderScreen::statements() {
    QFETCH(QString, state);
    QFETCH(QString, number);
    QFETCH(QString, unit);
    QFETCH(QString, condition);
    QFETCH(QStringList, rows);
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    // Each change queries again, so the last statement reflects the state, the horizon and the
    // unit together.
    choose(&screen, "cbb3", state);
    typeInto(&screen, "numday", number);
    choose(&screen, "cbb2", unit);
    QCOMPARE(reminderStatements().last(), kBase + condition + kOrder);
    QCOMPARE(reminderRows(screen), expectedRows(rows));
    // The footer counts the rows shown.
    QCOMPARE(screen.cxGrid1->footerText("carno"), QStringLiteral("条目数：%1条").arg(rows.size()));

    // A category narrows the same statement.
    choose(&screen, "cbb1", "行驶证年审");
    QCOMPARE(reminderStatements().last(), kBase + " and lb='行驶证年审'" + condition + kOrder);
    QStringList reviews;
    for (const QString& row : rows)
        if (row.contains("行驶证年审"))
            reviews << row;
    QCOMPARE(reminderRows(screen), expectedRows(reviews));
}

// The plate text goes into a LIKE pattern with its quote doubled, and only 查询 (or Enter) runs it.
void TestReminderScreen::plateFilterRunsOnEnterOnly() {
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    typeInto(&screen, "numday", "1000");
    // Typing the plate adds no query; only Return does.
    const int queries = int(reminderStatements().size());
    typeInto(&screen, "edtcar", " B0'0 ");
    QCOMPARE(reminderStatements().size(), queries);
    QTest::keyClick(screen.edtcar, Qt::Key_Return);
    // The blanks are trimmed, the quote is doubled, and % wraps both sides.
    QCOMPARE(reminderStatements().last(),
             kBase + " and carno like '%B0''0%'" +
                 " and convert(char(10),dt,120)<=convert(char(10),dateadd(d,1000,getdate()),120)" + kOrder);
    QCOMPARE(reminderRows(screen), expectedRows({"湘B0'003|维护保养|100"}));
}

// Only the tick can change; the next query clears every tick.
void TestReminderScreen::ticksAndFooter() {
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    typeInto(&screen, "numday", "1000");
    tickRows(screen, {0, 2});
    QStringList rows = reminderRows(screen);
    QVERIFY2(rows[0].endsWith("|√") && !rows[1].endsWith("|√") && rows[2].endsWith("|√"),
             qPrintable(rows.join(',')));
    // At 1000 days the list has 8 rows: six for 湘A00001, plus +3 and +100.
    QCOMPARE(screen.cxGrid1->footerText("carno"), QStringLiteral("条目数：8条"));
    // The plate column rejects edits; setValue answers false.
    QVERIFY(!screen.qry1->setValue(0, reminders::ReminderList::Carno, "X"));
    // 1000 weeks still lists all 8 rows, but the new query clears the ticks.
    choose(&screen, "cbb2", "周");
    for (const QString& row : reminderRows(screen))
        QVERIFY2(!row.endsWith("|√"), qPrintable(row));
    QCOMPARE(screen.qry1->rowCount(), 8);
}

void TestReminderScreen::checkDue_data() {
    QTest::addColumn<bool>("vehicles");
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("result");
    // At 0 days the overdue item counts, giving 1. An empty fleet gives 0 even at 1000 days.
    QTest::newRow("overdue counts at 0 days") << true << 0 << 1;
    QTest::newRow("an empty fleet has nothing due") << false << 1000 << 0;
}

// CheckDue answers the procedure's value and the screen then opens with its horizon.
void TestReminderScreen::checkDue() {
    QFETCH(bool, vehicles);
    QFETCH(int, days);
    QFETCH(int, result);
    ReminderTest program(vehicles);
    TFrm_tx screen;
    // CheckDue is called before the screen shows; FormShow then puts the horizon into numday.
    QCOMPARE(screen.CheckDue(days), result);
    showActive(screen);
    QCOMPARE(screen.numday->text(), QString::number(days));
    // Exactly one statement is sent, because filling the strip on show does not query once per
    // change.
    QCOMPARE(reminderStatements(),
             QStringList{kBase +
                         QStringLiteral(" and convert(char(10),dt,120)<=convert(char(10),dateadd(d,%1,"
                                        "getdate()),120)")
                             .arg(days) +
                         kOrder});
    QCOMPARE(screen.qry1->rowCount() > 0, vehicles);
    QCOMPARE(MessageBox::shown().size(), 0);
}

void TestReminderScreen::checkDueError() {
    ReminderTest program;
    // Dropping the view and the table makes the procedure fail.
    TestProgram::exec("DROP VIEW v_carinfo");
    TestProgram::exec("DROP TABLE tblcar");
    TFrm_tx screen;
    QCOMPARE(screen.CheckDue(7), 0);
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QVERIFY2(MessageBox::lastShown().text.contains("tblcar"), qPrintable(MessageBox::lastShown().text));
    // The horizon is remembered even when the check fails.
    QCOMPARE(screen.horizonDefault(), 7);
}

void TestReminderScreen::doubleClickOpensEntryForm_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("form");
    QTest::addColumn<bool>("byEnter");
    // The category picks the form. 承运险 opens the insurance form, and only that form's chosen
    // category is compared.
    QTest::newRow("维护保养") << "维护保养"
                              << "registers::TFm_car_wh_add" << false;
    QTest::newRow("等级评定 by Enter") << "等级评定"
                                       << "registers::TFmcar_pd_add" << true;
    QTest::newRow("行驶证年审") << "行驶证年审"
                                << "registers::TFmcar_ns_add" << false;
    QTest::newRow("承运险") << "承运险"
                            << "registers::TFmcar_bx_add" << false;
}

// The row's form opens for a new record of its plate; the list is not reloaded afterwards.
void TestReminderScreen::doubleClickOpensEntryForm() {
    QFETCH(QString, category);
    QFETCH(QString, form);
    QFETCH(bool, byEnter);
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    typeInto(&screen, "numday", "1000");
    const int row = rowOf(screen, "湘A00001", category);
    QVERIFY(row >= 0);
    QString plate;
    QString chosen;
    ModalRunner::enqueue(form, [&](QDialog& d) {
        auto& f = static_cast<registers::RegisterForm&>(d);
        plate = f.fieldText("edtcarno");
        chosen = f.fieldText("edtlb");
        // RecordId 0 means the form opens for a new record.
        QCOMPARE(f.RecordId, 0);
        d.reject();
    });
    const int queries = int(reminderStatements().size());
    if (byEnter) {
        // Clicking a row and pressing Return opens it like a double click.
        clickRow(screen.cxGrid1, screen.cxGrid1->viewRow(row));
        QTest::keyClick(screen.cxGrid1->view(), Qt::Key_Return);
    } else {
        doubleClickRow(screen.cxGrid1, screen.cxGrid1->viewRow(row));
    }
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QCOMPARE(plate, QStringLiteral("湘A00001"));
    if (form.endsWith("bx_add"))
        QCOMPARE(chosen, category);
    // The statement count does not change, so opening the form does not reload the list.
    QCOMPARE(reminderStatements().size(), queries);
}

// Recording the annual review from the reminder moves the due date: the next query no longer
// lists it.
void TestReminderScreen::renewalClearsTheReminder() {
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    // At 30 days the +3 review of 湘A00002 is listed.
    typeInto(&screen, "numday", "30");
    const int row = rowOf(screen, "湘A00002", "行驶证年审");
    QVERIFY(row >= 0);
    ModalRunner::enqueue("registers::TFmcar_ns_add", [](QDialog& d) {
        auto* done = d.findChild<tarvo::widgets::DateEdit*>("dtns");
        done->setValue(ReminderTest::today()); // the next review follows a year later
        // SbEdit saves the record. If the form is still open afterwards, reject closes it.
        QTest::mouseClick(d.findChild<QWidget*>("SbEdit"), Qt::LeftButton);
        if (d.isVisible())
            d.reject();
    });
    doubleClickRow(screen.cxGrid1, screen.cxGrid1->viewRow(row));
    QCOMPARE(MessageBox::lastShown().text.trimmed(), QStringLiteral("数据保存成功"));
    QVERIFY(rowOf(screen, "湘A00002", "行驶证年审") >= 0); // not reloaded yet
    click(screen, "SbQuery");
    QCOMPARE(rowOf(screen, "湘A00002", "行驶证年审"), -1);
    // Saving moved the next review 365 days from today.
    QCOMPARE(TestProgram::rows("select convert(char(10),nsdt,120) from tblcar where carno='湘A00002'"),
             QStringList{ReminderTest::day(365)});
}

// 导出 writes what the grid shows, the ticks as 是/否.
void TestReminderScreen::exportList() {
    ReminderTest program;
    TFrm_tx screen;
    showActive(screen);
    // With no CheckDue the horizon is 0, so two rows show (-5 and today), and the second is
    // ticked.
    tickRows(screen, {1});
    QTemporaryDir dir;
    const QString file = dir.filePath("提醒.xls");
    tarvo::ui::FileDialog::setNextFileName(file);
    click(screen, "sbExcel");
    const auto sheet = readXlsShown(file);
    // The sheet holds the header and the two rows.
    QCOMPARE(sheet.size(), 3);
    QStringList header;
    for (const XlsCell& c : sheet[0])
        header << c.shown;
    QCOMPARE(header,
             (QStringList{"车牌号", "类别", "有效期限", "单位名称", "车主", "手机号", "是否发送短息"}));
    QCOMPARE(sheet[1][0].shown, QStringLiteral("湘A00001"));
    // The unticked row exports as 否 and the ticked one as 是.
    QCOMPARE(sheet[1][6].shown, QStringLiteral("否"));
    QCOMPARE(sheet[2][2].shown, ReminderTest::day(0));
    QCOMPARE(sheet[2][6].shown, QStringLiteral("是"));
}

QTEST_MAIN(TestReminderScreen)
#include "tst_reminderscreen.moc"
