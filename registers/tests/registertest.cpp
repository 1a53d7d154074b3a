/*
 * Builds the database state that each register test starts from, plus helpers that drive forms the
 * way a user does. The constructor inserts two vehicles and four units and then clears the
 * statement log, so a test's log holds only what its own actions sent. Every helper finds its
 * field through child, which fails the test when the objectName is unknown. A helper skips its
 * action when the field is missing or is a different widget type.
 */
#include "registertest.h"

#include "platform/widgets/dateedit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

RegisterTest::RegisterTest() {
    CurrentUserName = QStringLiteral("张三");
    exec("INSERT INTO tblcar (dano,carno,dwname,cz,htele,yyno,whdt,hddt,nsdt,jqxdt) VALUES "
         "('A001','湘A12345','长沙运输公司','王伟','13800000001','YY001','2024-01-10','2024-02-01','2024-03-"
         "01',"
         "'2024-04-01'),"
         "('A002','湘B00001','株洲货运站','李娜','13800000002','YY002',NULL,NULL,NULL,NULL)");
    exec("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES ('0001','长沙修理厂','CSXLC','02'),"
         "('0002','湘运检测站','XYJCZ','04'),('0003','省评定中心','SPDZX','03'),('0004','众诚保险','ZCBX','"
         "05')");
    // Cleared last so the inserts above never appear in loggedStartingWith results.
    DM->clearStatementLog();
}

QStringList RegisterTest::listStatements() {
    // Both prefixes are collected because list queries may be logged with one or two spaces after
    // select.
    return tarvo::test::loggedStartingWith(QStringLiteral("select a.")) +
           tarvo::test::loggedStartingWith(QStringLiteral("select  a."));
}

QWidget* child(QWidget* w, const QString& name) {
    auto* found = w->findChild<QWidget*>(name);
    if (!found)
        QTest::qFail(qPrintable(QStringLiteral("no field ") + name), __FILE__, __LINE__);
    return found;
}

void typeInto(QWidget* w, const QString& name, const QString& text) {
    QWidget* field = child(w, name);
    if (!field)
        return;
    field->setFocus();
    // Selecting first makes the typed text replace the old content; an empty text deletes the
    // selection instead.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Delete);
    else
        tarvo::test::typeText(field, text);
}

void setDate(QWidget* w, const QString& name, const QDate& date) {
    if (auto* field = qobject_cast<tarvo::widgets::DateEdit*>(child(w, name)))
        field->setValue(date);
}

void choose(QWidget* w, const QString& name, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(child(w, name));
    if (!combo)
        return;
    combo->setFocus();
    // Home starts at the first entry, and the loop stops after count presses, so a missing entry
    // ends on the last one and fails below. Each press makes its entry current, so any rule tied
    // to a passed entry runs along the way.
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
    if (combo->currentText() != text)
        QTest::qFail(qPrintable(QStringLiteral("no entry ") + text + QStringLiteral(" in ") + name), __FILE__,
                     __LINE__);
}

void click(QWidget* w, const QString& name) {
    if (auto* button = qobject_cast<QAbstractButton*>(child(w, name)))
        QTest::mouseClick(button, Qt::LeftButton);
}
