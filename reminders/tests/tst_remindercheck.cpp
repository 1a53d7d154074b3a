// The main window's reminders: the automatic due check (side-bar item and Timer2) with its ring,
// the popup rule on activation, and the popup's list, filters and export.

#include "remindertest.h"

#include "core/mainwindow.h"
#include "core/screens.h"
#include "platform/ui/clock.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/sound.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "platform/widgets/sidebar.h"
#include "reminders/popup.h"
#include "reminders/reminderlist.h"
#include "reminders/reminders.h"
#include "reminders/remindscreen.h"
#include "testsupport/xlsshown.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tarvo::test;
using reminders::TFrm_tx;
using reminders::TfrmMRTX;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Enabled is checked first, so a disabled item fails the test instead of ignoring the click.
void clickReminderItem(TfrmMain& main) {
    const auto [group, item] = main.RzGroupBar1->findItem(QStringLiteral("到期提醒"));
    QVERIFY(group >= 0);
    QVERIFY(main.RzGroupBar1->item(group, item)->isEnabled());
    main.RzGroupBar1->item(group, item)->click();
}

// The timer is found by its object name, so the main window's timer must keep the name Timer2.
QTimer* timer2(TfrmMain& main) {
    return main.findChild<QTimer*>(QStringLiteral("Timer2"));
}

// The window system's activation of the main window.
void activate(TfrmMain& main) {
    // Sending the event directly runs the activation handling without a window manager.
    // processEvents then lets any queued work run.
    QEvent event(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&main, &event);
    QCoreApplication::processEvents();
}

// Keeps only the popup's statements: the tBase category '19' lookup, the prTMRTX call and the
// selection from tx.
QStringList popupStatements() {
    QStringList sent;
    for (const QString& s : DM->statementLog())
        if (s.contains("tBase WHERE cCCode='19'") || s.contains("prTMRTX") || s.contains(" from tx "))
            sent << s;
    return sent;
}

// The two trailing blanks are part of the statement; filters are appended after them and compared
// word for word.
const QString kList =
    QStringLiteral("select dxiang  项目, xxiang  类别, Dqdate  到期日期, beizu  备注 from tx where 1=1  ");

} // namespace

class TestReminderCheck : public QObject {
    Q_OBJECT
private slots:
    void init();
    void automaticCheck_data();
    void automaticCheck();
    void opensAboveAnOpenDialog();
    void popupRule_data();
    void popupRule();
    void popupReturnsOnlyAfterAnHour();
    void popupListAndFilters();
    void popupFieldsCarryTheirCaptions();
    void popupExport();
    void popupExportRefusals();
};

// Each test's program folder clears the registrations when it goes.
void TestReminderCheck::init() {
    RegisterReminderScreens();
    // Cleared so that played() lists only this test's ring.
    tarvo::ui::Sound::clear();
}

void TestReminderCheck::automaticCheck_data() {
    QTest::addColumn<QByteArray>("settings"); // 提醒参数.ini; empty: no file
    QTest::addColumn<bool>("overdue");        // 湘A00001 keeps its overdue and today's items
    QTest::addColumn<bool>("ring");
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<int>("horizon"); // -1: nothing opens
    // Row 1: with no file the horizon is 0, and the items at -5 and today are due.
    QTest::newRow("no file: 0 days, overdue shows") << QByteArray() << true << true << false << 0;
    // Row 2: the overdue items are removed, the nearest is +3, and nothing is due at 0 days, so
    // nothing opens.
    QTest::newRow("no file: due in 3 days is not shown") << QByteArray() << false << true << true << -1;
    // Row 3: a horizon of 5 reaches the +3 annual review.
    QTest::newRow("num 5 by the timer") << QByteArray("[SOFT]\nnum=5\n") << false << true << true << 5;
    // Row 4: a non-numeric num counts as 0, and with the overdue items removed nothing opens.
    QTest::newRow("num not a number counts 0")
        << QByteArray("[soft]\nNUM=junk\n") << false << true << false << -1;
    // Row 5: the blanks around 3 are ignored, the +3 item is due, and there is no ring file.
    QTest::newRow("ring file missing") << QByteArray("[SOFT]\nnum= 3 \n") << false << false << false << 3;
}

// The check asks CheckDue with the file's horizon; when something is due the timer stops for
// good, the ring plays (or its loss is told first) and the screen opens with that horizon.
void TestReminderCheck::automaticCheck() {
    QFETCH(QByteArray, settings);
    QFETCH(bool, overdue);
    QFETCH(bool, ring);
    QFETCH(bool, byTimer);
    QFETCH(int, horizon);
    ReminderTest program;
    if (!settings.isEmpty())
        write(program.folder() + "/提醒参数.ini", settings);
    if (ring)
        write(program.folder() + "/提醒铃声.wav", QByteArray("RIFF"));
    if (!overdue)
        TestProgram::exec("update tblcar set nsdt=NULL, hddt=NULL where carno='湘A00001'");
    TfrmMain main;
    // Timer2 is already running every 5000 ms once the window is built.
    QVERIFY(timer2(main)->isActive());
    QCOMPARE(timer2(main)->interval(), 5000);

    int boxesBefore = -1;
    QString shownDays;
    int rows = 0;
    if (horizon >= 0)
        ModalRunner::enqueue("reminders::TFrm_tx", [&](QDialog& d) {
            auto& screen = static_cast<TFrm_tx&>(d);
            boxesBefore = int(MessageBox::shown().size());
            shownDays = screen.numday->text();
            rows = screen.qry1->rowCount();
            d.reject();
        });
    // Searches the whole statement log for the due-check procedure.
    const auto checked = [] { return !loggedStartingWith("").filter("provcheck_cardq").isEmpty(); };
    if (byTimer) {
        // With an interval of 1 the timer fires within QTRY's wait instead of after five seconds.
        timer2(main)->setInterval(1);
        QTRY_VERIFY(checked());
        QTRY_COMPARE(ModalRunner::pendingHandlers(), 0);
    } else {
        clickReminderItem(main);
    }
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    QVERIFY(checked());
    // When nothing is due, the timer keeps running, and no box or sound comes.
    if (horizon < 0) {
        QVERIFY(timer2(main)->isActive());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(tarvo::ui::Sound::played().isEmpty());
        return;
    }
    // Once something is due, the timer is stopped.
    QVERIFY(!timer2(main)->isActive());
    QCOMPARE(shownDays, QString::number(horizon));
    QVERIFY(rows > 0);
    if (ring) {
        QCOMPARE(tarvo::ui::Sound::played(), QStringList{program.folder() + "/提醒铃声.wav"});
        // With the ring present no box precedes the screen. Without it, exactly one box (the loss
        // warning) comes before the screen opens.
        QCOMPARE(boxesBefore, 0);
    } else {
        QCOMPARE(boxesBefore, 1);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("声音文件（提醒.wav）文件丢失，请检查"));
    }
}

// The timer's check can come while another dialog is open: the screen opens above it.
void TestReminderCheck::opensAboveAnOpenDialog() {
    ReminderTest program;
    TfrmMain main;
    // A modal dialog is already showing when the timer fires.
    QDialog other(&main);
    other.setModal(true);
    other.show();
    QWidget* parent = nullptr;
    ModalRunner::enqueue("reminders::TFrm_tx", [&](QDialog& d) {
        parent = d.parentWidget();
        d.reject();
    });
    timer2(main)->setInterval(1);
    QTRY_COMPARE(ModalRunner::pendingHandlers(), 0);
    // The screen must be parented to that dialog, so it opens above it rather than behind it.
    QCOMPARE(parent, &other);
}

void TestReminderCheck::popupRule_data() {
    QTest::addColumn<QString>("setting"); // cName of tBase '30'/'0002'; "-": no row
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("shown");
    // Row 1: an administrator sees the popup when the setting is TRUE.
    QTest::newRow("TRUE, administrator") << "TRUE"
                                         << "Admin" << true;
    // Row 2: the blanks and the lower case are accepted, and u2 holds right 0301.
    QTest::newRow("' true ', right granted") << " true "
                                             << "u2" << true;
    // Row 3: u1 holds only 0101.
    QTest::newRow("true, no right 0301") << "true"
                                         << "u1" << false;
    // Rows 4 and 5: false, or no setting row at all, keep the popup closed even for an
    // administrator.
    QTest::newRow("false") << "false"
                           << "Admin" << false;
    QTest::newRow("no row") << "-"
                            << "Admin" << false;
}

void TestReminderCheck::popupRule() {
    QFETCH(QString, setting);
    QFETCH(QString, user);
    QFETCH(bool, shown);
    ReminderTest program;
    // Both users are enabled and neither is an administrator, so only their rights decide.
    TestProgram::exec("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES "
                      "('u1','李四','LS','',1,0),('u2','赵六','ZL','',1,0)");
    TestProgram::exec("INSERT INTO tURAuth (cURCode,cACode,iFlag) VALUES ('u2','0301',1),('u1','0101',1)");
    if (setting == "-")
        TestProgram::exec("DELETE FROM tBase WHERE cCCode='30' AND cCode='0002'");
    else
        TestProgram::exec("UPDATE tBase SET cName=" + QuotedStr(setting) +
                          " WHERE cCCode='30' AND cCode='0002'");
    CurrentUserCode = user;
    TfrmMain main;
    // Stopped so that the due check cannot open the reminder screen during the test.
    timer2(main)->stop();
    if (shown)
        ModalRunner::enqueue("reminders::TfrmMRTX", [](QDialog& d) { d.reject(); });
    activate(main);
    QCOMPARE(ModalRunner::executed().contains("reminders::TfrmMRTX"), shown);
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    // No case shows a box: a refused popup stays silent.
    QVERIFY(MessageBox::shown().isEmpty());
}

// Closing the popup makes the main window active again: the popup stays closed for an hour.
void TestReminderCheck::popupReturnsOnlyAfterAnHour() {
    ReminderTest program;
    TestProgram::exec("UPDATE tBase SET cName='TRUE' WHERE cCCode='30' AND cCode='0002'");
    // The hour is measured on the fixed clock set here, not on real time.
    const QDateTime start(QDate(2026, 3, 2), QTime(9, 0));
    tarvo::ui::Clock::setNow(start);
    TfrmMain main;
    timer2(main)->stop();
    ModalRunner::enqueue("reminders::TfrmMRTX", [](QDialog& d) { d.reject(); });
    activate(main);
    QCOMPARE(ModalRunner::executed().size(), 1);
    // After 59 minutes, activation does not reopen the popup.
    tarvo::ui::Clock::setNow(start.addSecs(59 * 60));
    activate(main);
    QCOMPARE(ModalRunner::executed().size(), 1);
    // After 61 minutes it opens again.
    tarvo::ui::Clock::setNow(start.addSecs(61 * 60));
    ModalRunner::enqueue("reminders::TfrmMRTX", [](QDialog& d) { d.reject(); });
    activate(main);
    QCOMPARE(ModalRunner::executed().size(), 2);
    // Clears the fixed time before the test ends.
    tarvo::ui::Clock::setNow({});
}

// The popup's statements word for word; the item list drops the category filter.
// Screen readers name the popup's fields by the captions beside them: the pick lists, whose
// name is their chosen entry, through the label that labels them.
void TestReminderCheck::popupFieldsCarryTheirCaptions() {
    ReminderTest program;
    TfrmMRTX popup;
    for (const auto& [field, name] :
         {std::pair{"EEType", "提醒项目"}, std::pair{"RzComboBox1", "提醒类别"}}) {
        // For each pick list, exactly one Label relation must exist, and its name must be the
        // caption beside the list.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(find<QWidget>(popup, field));
        const auto labels = list->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QString::fromUtf8(name));
    }
    // The day count field carries the caption as its own name.
    QCOMPARE(QAccessible::queryAccessibleInterface(popup.rzsedtTXTS5)->text(QAccessible::Name),
             QStringLiteral("未来天数"));
}

void TestReminderCheck::popupListAndFilters() {
    ReminderTest program;
    TfrmMRTX popup;
    showActive(popup);
    // The popup starts with a 30-day horizon.
    QCOMPARE(popup.rzsedtTXTS5->text(), QStringLiteral("30"));
    // The statements come in this order: categories, then the procedure with 30, then the
    // unfiltered list.
    QCOMPARE(popupStatements(),
             (QStringList{"SELECT cName FROM tBase WHERE cCCode='19'",
                          "exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 30", kList}));
    // Five items fall within 30 days: -5, 0, +10 and +20 for 湘A00001, and +3 for 湘A00002.
    QCOMPARE(gridRows(popup.rzdbgrdNS).size(), 5);

    DM->clearStatementLog();
    // Choosing a category runs the procedure again and appends the xxiang filter.
    choose(&popup, "RzComboBox1", "保险到期");
    QCOMPARE(popupStatements(), (QStringList{"exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 30",
                                             kList + " and xxiang ='保险到期'"}));
    QStringList rows = gridRows(popup.rzdbgrdNS);
    // Only the +20 insurance item fits, because the +40 one is beyond 30 days.
    QCOMPARE(rows.size(), 1);
    QVERIFY2(rows[0].startsWith("保险|保险到期|" + ReminderTest::day(20) + "|湘A00001"), qPrintable(rows[0]));

    DM->clearStatementLog();
    // Choosing an item narrows the category list to (全部) alone and filters on dxiang.
    choose(&popup, "EEType", "保养");
    QCOMPARE(popup.RzComboBox1->count(), 1);
    QCOMPARE(popup.RzComboBox1->currentText(), QStringLiteral("(全部)"));
    QCOMPARE(popupStatements(), (QStringList{"exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 30",
                                             kList + " and dxiang ='保养'"}));
    typeInto(&popup, "rzsedtTXTS5", "200");
    // The list statement is last, while the procedure call with 200 is looked for anywhere in the
    // log.
    QCOMPARE(popupStatements().last(), kList + " and dxiang ='保养'");
    QVERIFY(popupStatements().contains("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', 200"));
    QCOMPARE(gridRows(popup.rzdbgrdNS).size(), 2); // 湘A00001 in 10 days, 湘B0'003 in 100
}

// 导出execl writes A1 = organisation + caption, the column names in row 3, the rows from row 4.
void TestReminderCheck::popupExport() {
    ReminderTest program;
    // The company name has blanks around it; A1 must show it trimmed and followed by the caption.
    write(program.folder() + "/Config_ini.ini", QByteArray("[使用单位]\ncompany_Name= 长沙运输公司 \n"));
    TfrmMRTX popup;
    showActive(popup);
    QTemporaryDir dir;
    const QString file = dir.filePath("提醒.xls");
    tarvo::ui::FileDialog::setNextFileName(file);
    QAction* exportAction = popup.findChild<QAction*>("execl1");
    // The action must be on the grid view's own actions, so it is reached from the list.
    QVERIFY(popup.rzdbgrdNS->view()->actions().contains(exportAction));
    QCOMPARE(exportAction->text(), QStringLiteral("导出execl"));
    exportAction->trigger();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Excel 文件保存成功!"));
    const auto sheet = readXlsShown(file);
    // Three rows come first: the title in A1, then row 2, which is not checked, then the header in
    // row 3. The five data rows follow.
    QCOMPARE(sheet.size(), 3 + 5);
    QCOMPARE(sheet[0][0].shown, QStringLiteral("长沙运输公司到期提醒"));
    QStringList header;
    for (const XlsCell& c : sheet[2])
        header << c.shown;
    QCOMPARE(header, (QStringList{"项目", "类别", "到期日期", "备注"}));
    const QStringList shown = gridRows(popup.rzdbgrdNS);
    for (int r = 0; r < 5; ++r) {
        QStringList cells;
        for (const XlsCell& c : sheet[3 + r])
            cells << c.shown;
        // Each sheet row joined with | must equal the grid's shown row.
        QCOMPARE(cells.join('|'), shown[r]);
    }
}

void TestReminderCheck::popupExportRefusals() {
    // With an empty fleet the list is empty, so export refuses before any file dialog is
    // requested.
    ReminderTest program(false);
    TfrmMRTX popup;
    showActive(popup);
    QAction* exportAction = popup.findChild<QAction*>("execl1");
    exportAction->trigger();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起，当前无数据!"));
    QCOMPARE(tarvo::ui::FileDialog::requests().size(), 0);

    // One vehicle long overdue makes a one-row list at a horizon of 1.
    TestProgram::exec("INSERT INTO tblcar (dano,carno,nsdt) VALUES ('A9','湘A99999','2000-01-01')");
    typeInto(&popup, "rzsedtTXTS5", "1");
    QCOMPARE(gridRows(popup.rzdbgrdNS).size(), 1);
    QTemporaryDir dir;
    // A folder that does not exist makes the save fail.
    tarvo::ui::FileDialog::setNextFileName(dir.filePath("没有的文件夹/提醒.xls"));
    exportAction->trigger();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("Excel 文件保存失败!"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
}

QTEST_MAIN(TestReminderCheck)
#include "tst_remindercheck.moc"
