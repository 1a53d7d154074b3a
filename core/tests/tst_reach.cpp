// Users who do not use the mouse reach every control of the login and the main window: by Tab,
// with the focus visible on each button it reaches, and, for screen readers and UI automation,
// through the accessible tree, where each control is found from the window down by the name
// users see and with its role.
#include "core/testkit/fixture.h"

#include "core/login.h"
#include "core/mainwindow.h"
#include "core/screens.h"
#include "platform/ui/desktop.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/focusframe.h"
#include "platform/widgets/memorydataset.h"
#include "platform/widgets/sidebar.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

namespace {
struct Node {
    QAccessible::Role role;
    QString name;
    QAccessibleInterface* iface;
};

// The visible part of the accessible tree below a window, depth first.
void walk(QAccessibleInterface* node, QList<Node>& out) {
    if (!node || node->state().invisible)
        return;
    out.append({node->role(), node->text(QAccessible::Name), node});
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out);
}

QList<Node> tree(QWidget* window) {
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

// The first node with that name and role, null when there is none.
QAccessibleInterface* findNamed(const QList<Node>& nodes, const QString& name, QAccessible::Role role) {
    for (const Node& n : nodes)
        if (n.name == name && n.role == role)
            return n.iface;
    return nullptr;
}

// The named nodes with their roles, for a failure's message.
QByteArray names(const QList<Node>& nodes) {
    QStringList seen;
    for (const Node& n : nodes)
        if (!n.name.isEmpty())
            seen << QStringLiteral("%1(%2)").arg(n.name).arg(int(n.role), 0, 16);
    return seen.join(QLatin1Char(' ')).toUtf8();
}

// Presses Tab from the focused widget until the focus comes back to it; returns the object names
// of the tool buttons reached, failing the test at a button reached without a visible focus.
QStringList buttonsReachedByTab(QWidget* start) {
    QStringList reached;
    start->setFocus(Qt::TabFocusReason);
    for (int presses = 0; presses < 200; ++presses) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == start)
            break;
        if (qobject_cast<QToolButton*>(focus)) {
            if (tarvo::widgets::focusMarkedWidget() != focus)
                return {QStringLiteral("no visible focus on ") + focus->objectName()};
            reached << focus->objectName();
        }
    }
    return reached;
}

void showActive(QWidget& window) {
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// A tab screen holding a grid of three vehicles.
QWidget* vehicleGrid() {
    auto* screen = new QWidget;
    auto* rows = new tarvo::widgets::MemoryDataSet(screen);
    rows->setFields({{QStringLiteral("carno")}, {QStringLiteral("dano")}});
    for (const char* carno : {"京A10001", "京A10002", "京A10003"})
        rows->appendRow({QString::fromUtf8(carno), QStringLiteral("D1")});
    rows->endAppend();
    auto* grid = new tarvo::widgets::DataGrid(screen);
    grid->setColumns({{QStringLiteral("车牌号"), QStringLiteral("carno")},
                      {QStringLiteral("档案号"), QStringLiteral("dano")}});
    grid->setDataSet(rows);
    grid->view()->setAccessibleName(QStringLiteral("档案管理"));
    grid->setGeometry(0, 0, 600, 300);
    return screen;
}
} // namespace

class TestReach : public QObject {
    Q_OBJECT
private slots:
    void login_data();
    void login();
    void mainWindow_data();
    void mainWindow();
    void groupHeaderOpensItsGroup();
    void gridWithItsRows();
    void loginFocusVisible();
    void mainWindowFocusVisible();
    void enterOnFocusedButtons();
};

void TestReach::login_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("objectName");
    QTest::newRow("name field") << "用户名" << int(QAccessible::EditableText) << "dxedtName";
    QTest::newRow("password field") << "密码" << int(QAccessible::EditableText) << "dxedtPWD";
    QTest::newRow("login button") << "登录" << int(QAccessible::Button) << "sbtnLogin";
    QTest::newRow("cancel button") << "取消" << int(QAccessible::Button) << "sbtnCancel";
}

void TestReach::login() {
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, objectName);
    CoreFixture f;
    f.connectDM();
    TfrmLogin window;
    window.show();
    const QList<Node> nodes = tree(&window);
    QAccessibleInterface* found = findNamed(nodes, name, QAccessible::Role(role));
    QVERIFY2(found, names(nodes));
    QCOMPARE(found->object()->objectName(), objectName);
}

void TestReach::mainWindow_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("objectName");
    // Group headers are named without their "◆"; the first group is open.
    QTest::newRow("group header") << "车辆管理" << int(QAccessible::Button) << "RzGroup1";
    QTest::newRow("closed group header") << "辅助功能" << int(QAccessible::Button) << "RzGroup10";
    QTest::newRow("exit group header") << "退出系统" << int(QAccessible::Button) << "RzGroup11";
    QTest::newRow("item") << "档案管理" << int(QAccessible::Button) << "RzGroup1Items0";
    QTest::newRow("last item") << "年审管理" << int(QAccessible::Button) << "RzGroup1Items5";
}

void TestReach::mainWindow() {
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, objectName);
    CoreFixture f;
    f.connectDM();
    TfrmMain window;
    window.show();
    const QList<Node> nodes = tree(&window);
    QAccessibleInterface* found = findNamed(nodes, name, QAccessible::Role(role));
    QVERIFY2(found, names(nodes));
    QCOMPARE(found->object()->objectName(), objectName);
}

// A header says whether its group is open, and opens it as a press of the button does.
void TestReach::groupHeaderOpensItsGroup() {
    CoreFixture f;
    f.connectDM();
    TfrmMain window;
    window.show();
    QAccessibleInterface* header = findNamed(tree(&window), QStringLiteral("辅助功能"), QAccessible::Button);
    QVERIFY(header);
    QVERIFY(header->state().expandable && header->state().collapsed && !header->state().expanded);
    QVERIFY(!findNamed(tree(&window), QStringLiteral("计算器"), QAccessible::Button));
    header->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(header->state().expanded);
    QVERIFY(findNamed(tree(&window), QStringLiteral("计算器"), QAccessible::Button));
}

// A grid in a tab of the workspace is a table with its rows and cells; the tab carries its
// caption, the navigator's buttons their hints.
void TestReach::gridWithItsRows() {
    CoreFixture f;
    f.connectDM();
    RegisterSideBarTab(QStringLiteral("档案管理"), [] { return vehicleGrid(); });
    TfrmMain window;
    window.show();
    const auto [group, item] = window.RzGroupBar1->findItem(QStringLiteral("档案管理"));
    window.RzGroupBar1->item(group, item)->click();
    const QList<Node> nodes = tree(&window);
    QVERIFY2(findNamed(nodes, QStringLiteral("档案管理"), QAccessible::PageTab), names(nodes));
    QVERIFY2(findNamed(nodes, QStringLiteral("下一记录"), QAccessible::Button), names(nodes));
    QAccessibleInterface* table = findNamed(nodes, QStringLiteral("档案管理"), QAccessible::Table);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), 3);
    QCOMPARE(table->tableInterface()->columnCount(), 2);
    QCOMPARE(table->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), QStringLiteral("京A10002"));
    QCOMPARE(table->tableInterface()->columnDescription(0), QStringLiteral("车牌号"));
}

void TestReach::loginFocusVisible() {
    CoreFixture f;
    f.connectDM();
    TfrmLogin window;
    showActive(window);
    QCOMPARE(buttonsReachedByTab(window.dxedtName), (QStringList{"sbtnLogin", "sbtnCancel"}));
}

// Headers of every group and the items of the open one (the enabled ones).
void TestReach::mainWindowFocusVisible() {
    CoreFixture f;
    f.connectDM();
    RegisterSideBarTab(QStringLiteral("档案管理"), [] { return new QWidget; });
    TfrmMain window;
    showActive(window);
    const QStringList reached = buttonsReachedByTab(window.RzGroupBar1->groupButton(0));
    QCOMPARE(reached.mid(0, 2), (QStringList{"RzGroup1Items0", "RzGroup7"}));
    for (const char* header : {"RzGroup9", "RzGroup10", "RzGroup11"})
        QVERIFY2(reached.contains(QLatin1String(header)), qPrintable(reached.join(',')));
}

// Enter on a button reached by Tab clicks it: 登录 logs in, a side-bar header opens its group, an
// item runs.
void TestReach::enterOnFocusedButtons() {
    CoreFixture f;
    f.connectDM();
    TfrmLogin login;
    showActive(login);
    login.dxedtName->setFocus();
    QTest::keyClicks(login.dxedtName, QStringLiteral("Admin"));
    QTest::keyClick(login.dxedtName, Qt::Key_Tab);
    QTest::keyClick(login.dxedtPWD, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), login.sbtnLogin);
    QTest::keyClick(login.sbtnLogin, Qt::Key_Return);
    QVERIFY(login.MainWindow() && login.MainWindow()->isVisible());

    TfrmMain& window = *login.MainWindow();
    showActive(window);
    QToolButton* header = window.RzGroupBar1->groupButton(3); // 辅助功能
    header->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header, Qt::Key_Enter);
    QVERIFY(window.RzGroupBar1->isGroupExpanded(3));
    QTest::keyClick(header, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("dxBarButton16")); // 计算器
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(tarvo::ui::Desktop::requests().size(), 1);
    QCOMPARE(tarvo::ui::Desktop::requests().first().program, QStringLiteral("calc.exe"));
}

QTEST_MAIN(TestReach)
#include "tst_reach.moc"
