/*
 * Test helpers: TestProgram builds the fixture database, connects the data module and empties its
 * statement log, so loggedStartingWith sees only what the test caused. The helpers look up widgets
 * by objectName and end the run on a miss. Input goes through QTest events sent to the widgets and
 * to the views' viewports, so the real signal paths run. Readers flatten queries, grids and tool
 * strips into strings that tests compare.
 */
#include "core/screen/testkit/testkit.h"

#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

TestProgram::TestProgram(int demoVehicles)
    : m_fixture(CoreFixture::Database{QStringLiteral("sa-test"), demoVehicles}) {
    // The log is cleared after connecting, so statements logged while the connection was made are
    // dropped.
    m_fixture.connectDM();
    DM->clearStatementLog();
}

void TestProgram::exec(const QString& sql, const QVariantList& params) {
    try {
        DM->ExecuteSql(sql, params);
    } catch (const tarvo::Error& e) {
        // Unlike QVERIFY, qFail cannot return from the calling test function; the test goes on
        // after the failure is recorded.
        QTest::qFail(
            qPrintable(QStringLiteral("statement failed: ") + sql + QStringLiteral(": ") + e.message()),
            __FILE__, __LINE__);
    }
}

void TestProgram::verifyNothingPending() {
    // QCOMPARE returns from this helper at the first mismatch, so pending answers are not checked
    // while handlers are still pending.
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

namespace tarvo::test {

QObject* findOrDie(const QObject* root, const QString& name, const QMetaObject& type) {
    // root itself counts first; after that, the first recursive child with the name that inherits
    // type wins.
    if (root && root->objectName() == name && root->metaObject()->inherits(&type))
        return const_cast<QObject*>(root);
    const QList<QObject*> found = root ? root->findChildren<QObject*>(name) : QList<QObject*>();
    for (QObject* o : found)
        if (o->metaObject()->inherits(&type))
            return o;
    qFatal("no %s named \"%s\" in %s", type.className(), qPrintable(name),
           root ? root->metaObject()->className() : "null");
    return nullptr;
}

void showActive(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    // A window that does not become active only prints a warning; focus checks that follow may
    // then fail.
    if (!QTest::qWaitForWindowActive(&window))
        qWarning("window %s did not become active", window.metaObject()->className());
}

QString focusedName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

void click(const QObject& root, const QString& name) {
    auto* w = find<QWidget>(root, name);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void type(const QObject& root, const QString& name, const QString& text) {
    auto* edit = find<QLineEdit>(root, name);
    // Clearing with select-all and Delete goes through key events, so the edit's user-edit signals
    // fire as they would for a real user.
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    typeText(edit, text);
}

void typeText(QWidget* widget, const QString& text) {
    // One key event per character, carrying the character as its text (Chinese included).
    for (const QChar c : text) {
        // Only ASCII letters and digits get a key code, in upper case as Qt key codes are: 'a'
        // sends Key_A with text "a", while '长' sends Key_unknown with text "长".
        const Qt::Key code =
            c.unicode() < 0x80 && c.isLetterOrNumber() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, code, QString(c), Qt::NoModifier);
    }
}

void key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    // A focus widget in another window is ignored; the key goes to this window's focus widget, or
    // to the window itself.
    if (!target || target->window() != window.window())
        target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, key, modifiers);
}

namespace {
QPoint cellCentre(QAbstractItemView* view, int row, int column) {
    const QModelIndex index = view->model()->index(row, column);
    // Scrolling first keeps the cell's centre inside the viewport, so the click lands on that row.
    view->scrollTo(index);
    return view->visualRect(index).center();
}
} // namespace

void clickRow(tarvo::widgets::DataGrid* grid, int row) {
    clickItem(grid->view(), row, 0);
}

void doubleClickRow(tarvo::widgets::DataGrid* grid, int row) {
    QTableView* view = grid->view();
    const QPoint at = cellCentre(view, row, 0);
    // A plain click comes before the double click, as it does when a user double clicks.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void clickItem(QAbstractItemView* view, int row, int column) {
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cellCentre(view, row, column));
}

QStringList toolBar(QWidget* screen) {
    QList<QToolButton*> buttons;
    for (QToolButton* b : screen->findChildren<QToolButton*>())
        if (b->objectName().startsWith(QLatin1String("ToolButton")))
            buttons << b;
    // Ordered by horizontal position within the screen, so the list follows the on-screen order
    // and not the order the buttons were created; hidden buttons are listed too.
    std::sort(buttons.begin(), buttons.end(), [screen](QToolButton* a, QToolButton* b) {
        return a->mapTo(screen, QPoint()).x() < b->mapTo(screen, QPoint()).x();
    });
    QStringList out;
    for (QToolButton* b : buttons)
        out << b->objectName() + QLatin1Char('=') + b->text();
    return out;
}

QStringList loggedStartingWith(const QString& prefix) {
    QStringList out;
    for (const QString& sql : DM->statementLog())
        if (sql.startsWith(prefix))
            out << sql;
    return out;
}

QStringList gridRows(const tarvo::widgets::DataGrid* grid) {
    QStringList out;
    for (int r = 0; r < grid->viewRowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid->viewColumnCount(); ++c)
            cells << grid->viewText(r, c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace tarvo::test
