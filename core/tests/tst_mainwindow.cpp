// Main window: side bar, tabs and their icons, status texts, outside programs and exit.
#include "core/testkit/fixture.h"

#include "core/application.h"
#include "core/mainwindow.h"
#include "core/screens.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/sidebar.h"
#include "platform/widgets/tabworkspace.h"

#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using tarvo::ui::MessageBox;

namespace {
// The side-bar items that open tabs, in the order of the first group; kTabCaptions holds the
// caption each item's tab gets, at the same index, so 维护管理 opens a tab titled "  维护保养".
const QStringList kTabItems = {"档案管理", "维护管理", "评定管理", "事故管理", "保险管理", "年审管理"};
const QStringList kTabCaptions = {"  档案管理", "  维护保养", "  等级评定",
                                  "  事故管理", "  保险管理", "  年审管理"};

// Registers a tab screen for every item, and names each screen after its item so a test can find
// it inside the current tab page. The lambda copies item because the loop variable does not
// outlive the loop.
void registerTabScreens() {
    for (const QString& item : kTabItems)
        RegisterSideBarTab(item, [item] {
            auto* screen = new QWidget;
            screen->setObjectName(item);
            return screen;
        });
}

// Finds the item by caption and clicks it. A negative group means no item has that caption. The
// failed check returns only from this helper, so the calling test keeps running with the failure
// recorded.
void clickItem(TfrmMain& w, const QString& caption) {
    const auto [group, item] = w.RzGroupBar1->findItem(caption);
    QVERIFY2(group >= 0, qPrintable(caption));
    w.RzGroupBar1->item(group, item)->click();
}

// Gives the tab texts of the workspace from left to right, leading spaces included, for comparison
// with kTabCaptions.
QStringList tabCaptions(const TfrmMain& w) {
    QStringList captions;
    for (int i = 0; i < w.page1->count(); ++i)
        captions << w.page1->tabText(i);
    return captions;
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void sideBarLayout();
    void itemsFollowRegistrations();
    void hooksRunAtCreation();
    void oneTabPerCaption();
    void closeTab_data();
    void closeTab();
    void switchingMarksLeftTab();
    void statusPanels();
    void outsidePrograms();
    void outsideProgramMissing_data();
    void outsideProgramMissing();
    void exit_data();
    void exit();
};

void TestMainWindow::sideBarLayout() {
    CoreFixture f(false);
    TfrmMain w;
    const QList<QPair<QString, QStringList>> expected = {
        {"◆ 车辆管理", kTabItems},
        {"◆ 自动提醒", {"到期提醒"}},
        {"◆ 系统设置", {"数据字典", "往来单位", "人员管理", "修改密码"}},
        {"◆ 辅助功能", {"计算器", "记事本", "数据备份", "数据恢复"}},
        {"◆ 退出系统", {"退出系统"}},
    };
    // Expects five groups in this order, with only group 0 expanded. Each group's item texts must
    // match the list exactly, order included.
    QCOMPARE(w.RzGroupBar1->groupCount(), expected.size());
    for (int g = 0; g < expected.size(); ++g) {
        QCOMPARE(w.RzGroupBar1->groupCaption(g), expected[g].first);
        QCOMPARE(w.RzGroupBar1->isGroupExpanded(g), g == 0);
        QStringList items;
        for (int i = 0; i < w.RzGroupBar1->itemCount(g); ++i)
            items << w.RzGroupBar1->item(g, i)->text();
        QCOMPARE(items, expected[g].second);
    }
    // These buttons are looked up by object name only, so renaming them fails these checks.
    QVERIFY(w.findChild<QToolButton*>(QStringLiteral("RzGroup9Items4")));
    QVERIFY(w.findChild<QToolButton*>(QStringLiteral("dxBarButton1")));
    // A fresh window opens no tab and keeps its status bar hidden. Timer1 runs every 60000 ms, one
    // minute, and its tick updates the time panel.
    QCOMPARE(w.page1->count(), 0);
    QVERIFY(w.dxStatusBar1->isHidden());
    QCOMPARE(w.Timer1->interval(), 60000);
    QVERIFY(w.Timer1->isActive());
}

void TestMainWindow::itemsFollowRegistrations() {
    CoreFixture f(false);
    {
        TfrmMain w; // nothing registered: only the programs, backup, restore and the exit work
        // An item whose screen or dialog was never registered is built disabled.
        for (const QString& item : QStringList{"档案管理", "到期提醒", "数据字典", "往来单位", "人员管理"}) {
            const auto [g, i] = w.RzGroupBar1->findItem(item);
            QVERIFY2(!w.RzGroupBar1->isItemEnabled(g, i), qPrintable(item));
        }
        for (const QString& item : QStringList{"计算器", "记事本", "数据备份", "数据恢复", "退出系统"}) {
            const auto [g, i] = w.RzGroupBar1->findItem(item);
            QVERIFY2(w.RzGroupBar1->isItemEnabled(g, i), qPrintable(item));
        }
    }
    // The dialog is registered after the first window is gone, so only the second window, built
    // afterwards, sees it. Enabled state is settled when the window is constructed.
    QList<QWidget*> calls;
    RegisterSideBarDialog(QStringLiteral("往来单位"), [&calls](QWidget* main) { calls << main; });
    TfrmMain w;
    const auto [g, i] = w.RzGroupBar1->findItem(QStringLiteral("往来单位"));
    QVERIFY(w.RzGroupBar1->isItemEnabled(g, i));
    clickItem(w, QStringLiteral("往来单位"));
    clickItem(w, QStringLiteral("往来单位"));
    // Each click calls the dialog once, passing the main window. Two clicks give two calls, with
    // no guard against repeats.
    QCOMPARE(calls, (QList<QWidget*>{&w, &w}));
}

void TestMainWindow::hooksRunAtCreation() {
    CoreFixture f(false);
    QStringList seen;
    // Hooks run in registration order, so "a" comes before "b". "b:1" means exactly one QTimer
    // child exists when the hooks run.
    RegisterMainWindowHook([&seen](QWidget* main) { seen << QStringLiteral("a:") + main->objectName(); });
    RegisterMainWindowHook([&seen](QWidget* main) {
        seen << QStringLiteral("b:") + QString::number(main->findChildren<QTimer*>().size());
    });
    TfrmMain w;
    QCOMPARE(seen, (QStringList{"a:frmMain", "b:1"})); // after the window's own members exist
}

void TestMainWindow::oneTabPerCaption() {
    CoreFixture f(false);
    f.createDM();
    registerTabScreens();
    TfrmMain w;
    w.show();
    for (const QString& item : kTabItems)
        clickItem(w, item);
    // Clicking all six items in order opens six tabs with these captions.
    QCOMPARE(tabCaptions(w), kTabCaptions);
    // Clicking an item that is already open selects its tab instead of adding one. The count stays
    // six, and the first tab becomes current with icon 4.
    clickItem(w, QStringLiteral("档案管理"));
    QCOMPARE(w.page1->count(), kTabItems.size());
    QCOMPARE(w.page1->currentIndex(), 0);
    QCOMPARE(w.TabIconIndex(0), 4);
    QVERIFY(w.page1->currentWidget()->findChild<QWidget*>(QStringLiteral("档案管理")));
}

void TestMainWindow::closeTab_data() {
    QTest::addColumn<int>("open");   // tabs opened (the first n items)
    QTest::addColumn<int>("active"); // tab active when closing
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("nowActive");
    // The rows trace how the new current tab is chosen. Closing index 0 of three leaves 0, the
    // former second tab. Closing index 1 leaves 0. Closing the last, index 2, leaves 1. Closing
    // the only tab leaves -1, no current tab.
    QTest::newRow("first of three") << 3 << 0 << QStringList{"  维护保养", "  等级评定"} << 0;
    QTest::newRow("middle of three") << 3 << 1 << QStringList{"  档案管理", "  等级评定"} << 0;
    QTest::newRow("last of three") << 3 << 2 << QStringList{"  档案管理", "  维护保养"} << 1;
    QTest::newRow("only tab") << 1 << 0 << QStringList{} << -1;
}

void TestMainWindow::closeTab() {
    QFETCH(int, open);
    QFETCH(int, active);
    QFETCH(QStringList, remaining);
    QFETCH(int, nowActive);
    CoreFixture f(false);
    f.createDM();
    registerTabScreens();
    TfrmMain w;
    w.show();
    for (int i = 0; i < open; ++i)
        clickItem(w, kTabItems[i]);
    w.page1->setCurrentIndex(active);
    // The QPointer turns null once its widget is deleted, which shows that the close deletes the
    // page rather than only removing it.
    QPointer<QWidget> closing = w.page1->currentWidget();
    // Forget the icons the tabs got so far, to see which ones the close sets.
    for (int i = 0; i < w.page1->count(); ++i)
        w.page1->widget(i)->setProperty("tabIconIndex", QVariant());
    // Acts as the user's request to close the active tab.
    emit w.page1->closeRequested(active);
    QVERIFY(closing.isNull());
    QCOMPARE(tabCaptions(w), remaining);
    QCOMPARE(w.page1->currentIndex(), nowActive);
    // After the close, only the new current tab gets icon 4. The others keep the cleared property
    // and read back as -1.
    for (int i = 0; i < w.page1->count(); ++i)
        QCOMPARE(w.TabIconIndex(i), i == nowActive ? 4 : -1);
}

void TestMainWindow::switchingMarksLeftTab() {
    CoreFixture f(false);
    f.createDM();
    registerTabScreens();
    TfrmMain w;
    w.show();
    clickItem(w, kTabItems[0]);
    QCOMPARE(w.TabIconIndex(0), 4);
    clickItem(w, kTabItems[1]);
    // Opening a second tab sets the left tab's icon to 3 and the new tab's to 4. Switching back
    // swaps them, so icon 4 follows the current tab.
    QCOMPARE(w.TabIconIndex(0), 3);
    QCOMPARE(w.TabIconIndex(1), 4);
    w.page1->setCurrentIndex(0);
    QCOMPARE(w.TabIconIndex(0), 4);
    QCOMPARE(w.TabIconIndex(1), 3);
}

void TestMainWindow::statusPanels() {
    CoreFixture f(false);
    // Clock::setNow fixes the time the window reads. Panel 1 formats it as year-month-day
    // hours:minutes, and panel 2 gives the weekday.
    tarvo::ui::Clock::setNow(QDateTime(QDate(2024, 5, 5), QTime(9, 7))); // a Sunday
    // CurrentUserName is shared outside the window. It is cleared at the end so later tests do not
    // see this name.
    CurrentUserName = QStringLiteral("张三");
    TfrmMain w;
    w.OrganisationName = QStringLiteral("某运输公司");
    w.show();
    QCOMPARE(w.StatusPanelText(0), QStringLiteral(" 操作员：张三"));
    QCOMPARE(w.StatusPanelText(1), QStringLiteral(" 系统时间：2024-05-05 09:07"));
    QCOMPARE(w.StatusPanelText(2), QStringLiteral(" 星期日"));
    QCOMPARE(w.StatusPanelText(3), QStringLiteral(" 使用单位：某运输公司"));
    tarvo::ui::Clock::setNow(QDateTime(QDate(2024, 5, 11), QTime(23, 59))); // a Saturday
    // Invoking the timeout signal through the meta-object runs the minute update at once, without
    // waiting. The time panel then shows the newly set time.
    QVERIFY(QMetaObject::invokeMethod(w.findChild<QTimer*>(QStringLiteral("Timer1")),
                                      "timeout")); // the minute tick
    QCOMPARE(w.StatusPanelText(1), QStringLiteral(" 系统时间：2024-05-11 23:59"));
    // The status bar stays hidden even after show.
    QVERIFY(!w.dxStatusBar1->isVisible());
    CurrentUserName.clear();
}

void TestMainWindow::outsidePrograms() {
    CoreFixture f(false);
    TfrmMain w;
    clickItem(w, QStringLiteral("计算器"));
    clickItem(w, QStringLiteral("记事本"));
    // Desktop records each start request instead of starting a program. Two clicks give two
    // requests, in click order.
    const QList<tarvo::ui::Desktop::Request> requests = tarvo::ui::Desktop::requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].program, QStringLiteral("calc.exe"));
    QCOMPARE(requests[1].program, QStringLiteral("notepad.exe"));
}

void TestMainWindow::outsideProgramMissing_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("installed"); // an executable put on PATH, or none
    QTest::addColumn<bool>("startFails");
    QTest::addColumn<QString>("message"); // %1: the folder on PATH; empty: no box
    // In "no calculator", none of the listed candidates is in the empty PATH folder, so the box
    // names them all. In "calculator that does not start", xcalc is found but its start is set to
    // fail, so the box gives the full path, %1/xcalc.
    QTest::newRow("no calculator") << "计算器"
                                   << "" << false
                                   << "没有找到计算器程序，已查找：gnome-calculator、kcalc、galculator、"
                                      "mate-calc、qalculate-gtk、xcalc。\n请安装其中之一。";
    QTest::newRow("no editor") << "记事本"
                               << "" << false
                               << "没有找到记事本程序，已查找：gedit、gnome-text-editor、kate、kwrite、"
                                  "mousepad、pluma、xed、leafpad、featherpad。\n请安装其中之一。";
    QTest::newRow("calculator that does not start") << "计算器"
                                                    << "xcalc" << true << "计算器无法启动：%1/xcalc";
    QTest::newRow("editor that starts") << "记事本"
                                        << "featherpad" << false << "";
}

// No program is started: the desktop seam records the request, PATH is a folder of the test.
void TestMainWindow::outsideProgramMissing() {
    QFETCH(QString, item);
    QFETCH(QString, installed);
    QFETCH(bool, startFails);
    QFETCH(QString, message);
    CoreFixture f(false);
    QTemporaryDir bin;
    // The file holds only a shell-script header, with owner read and execute bits, which is enough
    // to be found as an executable on PATH.
    if (!installed.isEmpty()) {
        QFile program(bin.filePath(installed));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        QVERIFY(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced by the temporary folder alone, so only the file written above can be found.
    qputenv("PATH", QFile::encodeName(bin.path()));
    if (startFails)
        tarvo::ui::Desktop::setNextResult(false);
    TfrmMain w;
    clickItem(w, item);
    // PATH is restored right after the click, before any check that could end the test early and
    // leave the process with the temporary PATH.
    qputenv("PATH", path);
    // Every row records exactly one request, even when no program was found.
    QCOMPARE(tarvo::ui::Desktop::requests().size(), 1);
    if (message.isEmpty()) {
        QVERIFY(MessageBox::shown().isEmpty());
        // When a program is found, no box appears and the request carries the full path resolved
        // from PATH.
        QCOMPARE(tarvo::ui::Desktop::requests().first().resolved, bin.filePath(installed));
        return;
    }
    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastShown().text, message.arg(bin.path()));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
}

void TestMainWindow::exit_data() {
    QTest::addColumn<bool>("fromItem");
    QTest::addColumn<bool>("yes");
    QTest::newRow("item, no") << true << false;
    QTest::newRow("item, yes") << true << true;
    QTest::newRow("close button, no") << false << false;
    QTest::newRow("close button, yes") << false << true;
}

void TestMainWindow::exit() {
    QFETCH(bool, fromItem);
    QFETCH(bool, yes);
    CoreFixture f(false);
    f.createDM();
    registerTabScreens();
    int terminated = 0;
    // The handler counts terminations instead of ending the test process.
    SetTerminateHandler([&] { ++terminated; });
    TfrmMain w;
    w.show();
    clickItem(w, kTabItems[0]);
    clickItem(w, kTabItems[1]);
    // The next message box returns this answer without waiting for the user.
    MessageBox::setNextAnswer(yes ? MessageBox::Yes : MessageBox::No);
    // Both the item and the close button lead to the same confirmation box.
    if (fromItem)
        clickItem(w, QStringLiteral("退出系统"));
    else
        w.close();
    const MessageBox::Shown box = MessageBox::lastShown();
    QCOMPARE(box.text, QStringLiteral("请确认是否退出系统"));
    QCOMPARE(box.caption, QStringLiteral("确认"));
    QCOMPARE(box.icon, MessageBox::Question);
    QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
    // Answering yes terminates once and no never does. In neither case are the open tabs closed,
    // so two remain. Only the close button with yes leaves the window hidden. From the item, the
    // window stays visible, since only the handler runs.
    QCOMPARE(terminated, yes ? 1 : 0);
    QCOMPARE(w.page1->count(), 2);
    QCOMPARE(w.isVisible(), fromItem || !yes);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
