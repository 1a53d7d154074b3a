/*
 * Gives each screen test its own database, queries for checking that database's contents, and a
 * listing of a screen's tool buttons. The constructor connects DM to the fixture's database and
 * clears the statement log, so checks of the log see only statements issued by the test itself.
 * Statements and queries go through DM, the same path the screens use.
 */
#include "testprogram.h"

#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"

#include <QTest>
#include <QToolButton>

#include <algorithm>

TestProgram::TestProgram(int demoVehicles)
    : m_fixture(CoreFixture::Database{QStringLiteral("sa-test"), demoVehicles}) {
    m_fixture.connectDM();
    // The log is cleared after connecting, so the statements the connection itself issues are not
    // counted.
    DM->clearStatementLog();
}

void TestProgram::exec(const QString& sql, const QVariantList& params) {
    try {
        DM->ExecuteSql(sql, params);
    } catch (const tarvo::Error& e) {
        // The failure is recorded with the statement and the database's message. The calling test
        // keeps running, because qFail does not leave the caller.
        QTest::qFail(
            qPrintable(QStringLiteral("statement failed: ") + sql + QStringLiteral(": ") + e.message()),
            __FILE__, __LINE__);
    }
}

void TestProgram::verifyNothingPending() {
    // A failed QCOMPARE returns from this function, so the message box check is skipped when the
    // first count already differs.
    QCOMPARE(tarvo::ui::ModalRunner::pendingHandlers(), 0);
    QCOMPARE(tarvo::ui::MessageBox::pendingAnswers(), 0);
}

QStringList TestProgram::rows(const QString& sql) {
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

QStringList loggedStartingWith(const QString& prefix) {
    QStringList out;
    for (const QString& sql : DM->statementLog())
        if (sql.startsWith(prefix))
            out << sql;
    return out;
}

QStringList toolBar(QWidget* screen) {
    QList<QToolButton*> buttons;
    for (QToolButton* b : screen->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("ToolButton")))
            buttons << b;
    // Buttons are ordered by their x position within the screen rather than by creation order, so
    // the list matches what the user sees.
    std::sort(buttons.begin(), buttons.end(), [screen](QToolButton* a, QToolButton* b) {
        return a->mapTo(screen, QPoint()).x() < b->mapTo(screen, QPoint()).x();
    });
    QStringList out;
    for (QToolButton* b : buttons)
        out << b->objectName() + QLatin1Char('=') + b->text();
    return out;
}
