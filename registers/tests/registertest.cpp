#include "registertest.h"

#include "platform/text/error.h"
#include "platform/widgets/dateedit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

RegisterTest::RegisterTest()
    : m_fixture(CoreFixture::Database{QStringLiteral("sa-test"), 0}) {
    m_fixture.connectDM();
    CurrentUserName = QStringLiteral("张三");
    exec("INSERT INTO tblcar (dano,carno,dwname,cz,htele,yyno,whdt,hddt,nsdt,jqxdt) VALUES "
         "('A001','湘A12345','长沙运输公司','王伟','13800000001','YY001','2024-01-10','2024-02-01','2024-03-"
         "01',"
         "'2024-04-01'),"
         "('A002','湘B00001','株洲货运站','李娜','13800000002','YY002',NULL,NULL,NULL,NULL)");
    exec("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES ('0001','长沙修理厂','CSXLC','02'),"
         "('0002','湘运检测站','XYJCZ','04'),('0003','省评定中心','SPDZX','03'),('0004','众诚保险','ZCBX','"
         "05')");
    DM->clearStatementLog();
}

void RegisterTest::exec(const QString& sql, const QVariantList& params) {
    try {
        DM->ExecuteSql(sql, params);
    } catch (const tarvo::Error& e) {
        QTest::qFail(
            qPrintable(QStringLiteral("statement failed: ") + sql + QStringLiteral(": ") + e.message()),
            __FILE__, __LINE__);
    }
}

QStringList RegisterTest::rows(const QString& sql) {
    Query q;
    DM->OpenQuery(sql, q);
    if (!q.isOpen())
        return {QStringLiteral("<failed>")};
    QStringList out;
    for (int r = 0; r < q.rowCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < q.fieldCount(); ++f)
            fields << q.value(r, f).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

QStringList RegisterTest::logged(const QString& prefix) {
    QStringList out;
    for (const QString& sql : DM->statementLog())
        if (sql.startsWith(prefix))
            out << sql;
    return out;
}

QStringList RegisterTest::listStatements() {
    return logged(QStringLiteral("select a.")) + logged(QStringLiteral("select  a."));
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
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(field))
        memo->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(field, Qt::Key_Delete);
        return;
    }
    // Latin letters come as key presses, Chinese characters as the input method commits them.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClicks(field, QString(c));
        } else if (field->testAttribute(Qt::WA_InputMethodEnabled)) {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
    }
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
