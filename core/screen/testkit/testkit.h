#pragma once
// The test kit of the screen tests. A test acts as a user does: it finds widgets by objectName
// and drives them with clicks and keys, so the signal wiring is tested with the handlers.
//
//   TestProgram program;                       // fresh database, DM connected, seams in test mode
//   TfrmUnit screen;
//   showActive(screen);
//   click(screen, "ToolButton4");              // 添加
//   type(screen, "rzedtUName", "长沙站");
//   key(screen, Qt::Key_Down);                 // to the focused widget
//   clickRow(find<DataGrid>(screen, "rzdbgrdUnit"), 1);

#include "core/testkit/fixture.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariantList>

class QAbstractItemView;
class QWidget;

namespace tarvo::widgets {
class DataGrid;
}

// The program folder of a screen test: the shared fixture's fresh database (connection password
// "sa-test"), DM connected to it with an empty statement log, and the seams in test mode. One per
// test function.
class TestProgram {
public:
    // demoVehicles > 0 also loads the demo fleet.
    explicit TestProgram(int demoVehicles = 0);

    QString folder() const { return m_fixture.dir(); }

    // Runs a statement through the data module (fails the test on error).
    static void exec(const QString& sql, const QVariantList& params = {});
    // Rows of a query, each row's fields joined by "|" (NULL as ""); {"<failed>"} when it fails.
    static QStringList rows(const QString& sql);
    // Fails the test when a queued dialog handler or message box answer was left unused.
    static void verifyNothingPending();

private:
    CoreFixture m_fixture;
};

namespace tarvo::test {

// The child of root with that objectName and type; a missing widget ends the test program.
QObject* findOrDie(const QObject* root, const QString& name, const QMetaObject& type);
template <typename T> T* find(const QObject& root, const QString& name) {
    return static_cast<T*>(findOrDie(&root, name, T::staticMetaObject));
}

// Shows the window, makes it the active window and waits until it is (focus tests need it).
void showActive(QWidget& window);
// The widget that has the keyboard focus (its objectName; "" when none).
QString focusedName();

// A left click in the middle of the named widget (a button: its clicked signal fires).
void click(const QObject& root, const QString& name);
// Clears the named line edit by keys and types text into it.
void type(const QObject& root, const QString& name, const QString& text);
// Types text into the widget, one key per character (Chinese as well).
void typeText(QWidget* widget, const QString& text);
// A key press on the widget that has the focus (the window's focus widget when none has).
void key(QWidget& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// A click on a row of a grid (view row order) or of an item view, and a double click.
void clickRow(tarvo::widgets::DataGrid* grid, int row);
void doubleClickRow(tarvo::widgets::DataGrid* grid, int row);
void clickItem(QAbstractItemView* view, int row, int column = 0);

// The tool buttons named ToolButton<n> of a screen, left to right, each as "name=caption".
QStringList toolBar(QWidget* screen);
// The statements logged since the last clear that start with prefix.
QStringList loggedStartingWith(const QString& prefix);
// The grid's rows as shown, each row's cells joined by "|".
QStringList gridRows(const tarvo::widgets::DataGrid* grid);

} // namespace tarvo::test
