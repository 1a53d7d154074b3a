/*
 * Builds the program folder for the reminder tests and the keyboard helpers that the screen tests
 * share. The constructor logs a user in and, if asked, inserts three vehicles whose due dates are
 * offsets from the database's own today. It then clears the statement log, so the tests see only
 * what the screens send. The helpers drive widgets with QTest key clicks instead of setters, so
 * the screens' own change handling runs.
 */
#include "remindertest.h"

#include "platform/widgets/datagrid.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

ReminderTest::ReminderTest(bool withVehicles) {
    CurrentUserName = QStringLiteral("张三");
    CurrentUserCode = QStringLiteral("Admin");
    if (withVehicles) {
        // Dates come from the server's getdate(), not the local clock, so the offsets match what
        // the view's conditions compare against.
        const auto d = [](int offset) { return QStringLiteral("'") + day(offset) + QStringLiteral("'"); };
        exec(QStringLiteral(
                 "INSERT INTO tblcar (dano,carno,dwname,cz,htele,nsdt,hddt,whdt,jqxdt,syxdt,cyxdt) VALUES "
                 "('A001','湘A00001','长沙运输公司','王伟','13800000001',%1,%2,%3,%4,%5,%6),"
                 "('A002','湘A00002','株洲货运站','','',%7,NULL,NULL,NULL,NULL,NULL),"
                 "('A003','湘B0''003','湘运物流','李娜','13800000003',NULL,NULL,%8,NULL,NULL,NULL)")
                 .arg(d(-5), d(0), d(10), d(20), d(40), d(200), d(3), d(100)));
    }
    // The log is cleared after the inserts, so reminderStatements starts from the screen's first
    // query.
    DM->clearStatementLog();
}

QDate ReminderTest::today() {
    // Style 120 into char(10) yields the yyyy-mm-dd form that fromString expects.
    const QStringList rows = TestProgram::rows(QStringLiteral("select convert(char(10),getdate(),120)"));
    return QDate::fromString(rows.value(0), QStringLiteral("yyyy-MM-dd"));
}

QString ReminderTest::day(int offset) {
    return today().addDays(offset).toString(QStringLiteral("yyyy-MM-dd"));
}

QStringList reminderStatements() {
    return tarvo::test::loggedStartingWith(QStringLiteral("select * from v_carinfo"));
}

QStringList reminderRows(const reminders::TFrm_tx& screen) {
    using reminders::ReminderList;
    QStringList rows;
    for (int r = 0; r < screen.qry1->rowCount(); ++r)
        rows << screen.qry1->text(r, ReminderList::Carno) + u'|' + screen.qry1->text(r, ReminderList::Lb) +
                    u'|' + screen.qry1->text(r, ReminderList::Dt) +
                    (screen.qry1->ticked(r) ? QStringLiteral("|√") : QString());
    return rows;
}

void choose(QWidget* w, const QString& name, const QString& text) {
    auto* combo = w->findChild<QComboBox*>(name);
    QVERIFY2(combo, qPrintable(name));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    // The count bounds the search. If the text is absent, the box stops on some entry and the
    // QCOMPARE below fails.
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentText(), text);
}

void typeInto(QWidget* w, const QString& name, const QString& text) {
    auto* edit = w->findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        tarvo::test::typeText(edit, text);
}

void tickRows(reminders::TFrm_tx& screen, const QList<int>& rows) {
    QTableView* view = screen.cxGrid1->view();
    view->setFocus();
    for (const int row : rows) {
        // Each row starts again from the top. viewRow maps the list row to its place in the view,
        // which may be ordered differently.
        QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier); // first row
        for (int r = 0; r < screen.cxGrid1->viewRow(row); ++r)
            QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_End); // the tick, the row's last cell
        QTest::keyClick(view, Qt::Key_Space);
    }
}
