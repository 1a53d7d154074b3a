// The edits (blank dates, number fields, pick lists, find-button fields), the side bar and the
// tabbed workspace.

#include "platform/ui/clock.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "platform/widgets/sidebar.h"
#include "platform/widgets/tabworkspace.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

using namespace tarvo::widgets;

class TestEdits : public QObject {
    Q_OBJECT
private slots:
    void dateEditCalendarSpeaksChinese() {
        DateEdit edit;
        edit.setValue(QDate(2024, 12, 5));
        // The month button is found by the object name QCalendarWidget gives it. A December text
        // of 十二月 shows the calendar's Chinese names.
        auto* month = edit.calendarWidget()->findChild<QToolButton*>("qt_calendar_monthbutton");
        QVERIFY(month);
        QCOMPARE(month->text(), QString("十二月"));
        QCOMPARE(edit.text(), QString("2024-12-05"));
    }

    void dateEditMayBeBlank() {
        DateEdit edit;
        // A new DateEdit starts blank: null value and empty text.
        QVERIFY(edit.isBlank());
        QVERIFY(edit.value().isNull());
        QCOMPARE(edit.text().trimmed(), QString());
        QSignalSpy changed(&edit, &DateEdit::valueChanged);

        edit.setValue(QDate(2024, 9, 30));
        QVERIFY(!edit.isBlank());
        QCOMPARE(edit.value(), QDate(2024, 9, 30));
        QCOMPARE(edit.text(), QString("2024-09-30"));

        edit.setValue(QDate());
        QVERIFY(edit.isBlank());
        // Two changes: setting a date and setting the null date.
        QCOMPARE(changed.size(), 2);
        QVERIFY(changed.last()[0].toDate().isNull());

        edit.setValue(QDate(2024, 1, 1));
        edit.show();
        edit.setFocus();
        edit.findChild<QLineEdit*>()->selectAll();
        // Selecting all and pressing Delete blanks the field. The count reaches 4, for the date
        // set above and the Delete.
        QTest::keyClick(&edit, Qt::Key_Delete);
        QVERIFY(edit.isBlank());
        QCOMPARE(changed.size(), 4);
        edit.clear();
        QCOMPARE(changed.size(), 4); // already blank: no change

        // Typing into a blank field edits today's date, not the blank marker's.
        tarvo::ui::Clock::setNow(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
        // The clock is fixed at 2025-06-15, so typing the year over a blank field keeps that month
        // and day.
        QTest::keyClicks(&edit, "2023");
        QCOMPARE(edit.value(), QDate(2023, 6, 15));
        tarvo::ui::Clock::clear();
    }

    // Typed text, then the field is left; what it shows and holds afterwards.
    void numberEdit_data() {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("emptyAsZero");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<double>("value");
        // Up to ten digits before the point and up to four optional decimals. Trailing zeros drop
        // on leaving.
        const QString odometer = "#########0.####";
        QTest::newRow("empty stays empty") << 4 << odometer << false << ""
                                           << "" << true << 0.0;
        QTest::newRow("zero is not empty") << 4 << odometer << false << "0"
                                           << "0" << false << 0.0;
        QTest::newRow("format drops zeros") << 4 << odometer << false << "120.50"
                                            << "120.5" << false << 120.5;
        QTest::newRow("whole number") << 4 << odometer << false << "150"
                                      << "150" << false << 150.0;
        // A lone point is no number, so the field ends empty.
        QTest::newRow("lone point") << 2 << "" << false << "."
                                    << "" << true << 0.0;
        // Keys beyond two decimals are refused, so 3.14159 keeps 3.14.
        QTest::newRow("too many decimals refused") << 2 << "" << false << "3.14159"
                                                   << "3.14" << false << 3.14;
        QTest::newRow("letters refused") << 2 << "" << false << "1a2"
                                         << "12" << false << 12.0;
        // With 0 decimals the point key is refused, so 12.5 becomes 125.
        QTest::newRow("integer refuses point") << 0 << "" << false << "12.5"
                                               << "125" << false << 125.0;
        QTest::newRow("money format") << 2 << "0.00" << false << "7"
                                      << "7.00" << false << 7.0;
        // emptyAsZero shows 0 in place of empty text, and the field then counts as not empty.
        QTest::newRow("empty shows zero") << 2 << "" << true << ""
                                          << "0" << false << 0.0;
        // The range set below is 0..200, so 250 ends as 200.
        QTest::newRow("above maximum") << 2 << "" << false << "250"
                                       << "200" << false << 200.0;
        // A minimum of 0 leaves no room for a minus, so -5 keeps only 5.
        QTest::newRow("no minus when not allowed") << 2 << "" << false << "-5"
                                                   << "5" << false << 5.0;
    }
    void numberEdit() {
        QFETCH(int, decimals);
        QFETCH(QString, format);
        QFETCH(bool, emptyAsZero);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(bool, empty);
        QFETCH(double, value);
        QWidget window;
        auto* edit = new NumberEdit(&window);
        auto* next = new QLineEdit(&window);
        edit->setDecimals(decimals);
        edit->setRange(0, 200);
        edit->setDisplayFormat(format);
        edit->setEmptyAsZero(emptyAsZero);
        // Each row types into a blank field.
        edit->setText(QString());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        // Moving focus to the second edit is the leave that applies format and range.
        next->setFocus();
        QCOMPARE(edit->text(), shown);
        QCOMPARE(edit->isEmpty(), empty);
        QCOMPARE(edit->value(), value);
    }

    void numberEditByProgram() {
        NumberEdit edit;
        edit.setDisplayFormat("#########0.####");
        QVERIFY(edit.isEmpty());
        QVERIFY(!edit.number().has_value());
        // 0 is a value, not empty.
        edit.setValue(0);
        QVERIFY(!edit.isEmpty());
        QCOMPARE(edit.text(), QString("0"));
        edit.setValue(12.345678);
        // The format cuts to four places: 12.345678 shows 12.3457.
        QCOMPARE(edit.text(), QString("12.3457"));
        edit.setRange(-10, 10);
        // Narrowing the range to -10..10 brings the held 12.3457 down to 10.
        QCOMPARE(edit.text(), QString("10"));
        edit.setValue(-3.5);
        QCOMPARE(edit.value(), -3.5);
        edit.clear();
        QVERIFY(edit.isEmpty());
        edit.setEmptyAsZero(true);
        // Turning emptyAsZero on for an empty field shows 0 at once.
        QCOMPARE(edit.text(), QString("0"));
    }

    void pickListAcceptsOnlyItsEntries() {
        PickList list;
        list.addItems({"二级维护", "小修", "大修"});
        list.clearSelection();
        QCOMPARE(list.text(), QString());
        QVERIFY(!list.isEditable());
        QVERIFY(list.selectText("小修"));
        QCOMPARE(list.text(), QString("小修"));
        // Only an exact entry matches. A trailing blank fails, clears the selection to -1 and
        // leaves the three items in place.
        QVERIFY(!list.selectText("小修 "));
        QCOMPARE(list.text(), QString());
        QCOMPARE(list.currentIndex(), -1);
        QCOMPARE(list.count(), 3);
    }

    void buttonEditSignalsTheFindButton() {
        ButtonEdit edit;
        edit.resize(200, 24);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QSignalSpy pressed(&edit, &ButtonEdit::buttonClicked);
        QSignalSpy doubled(&edit, &ButtonEdit::doubleClicked);
        QTest::mouseClick(edit.button(), Qt::LeftButton);
        QCOMPARE(pressed.size(), 1);
        // A double-click in the text area signals doubleClicked, not buttonClicked.
        QTest::mouseDClick(&edit, Qt::LeftButton, {}, QPoint(10, 10));
        QCOMPARE(doubled.size(), 1);

        edit.setTypingAllowed(false);
        edit.setFocus();
        // With typing off, keys change nothing, while setText and the button still work.
        QTest::keyClicks(&edit, "AB");
        QCOMPARE(edit.text(), QString());
        edit.setText("京A12345"); // the program still sets it
        QTest::mouseClick(edit.button(), Qt::LeftButton);
        QCOMPARE(pressed.size(), 2);
        edit.setTypingAllowed(true);
        // Typing is allowed again, so 6 lands after the text set above.
        QTest::keyClicks(&edit, "6");
        QCOMPARE(edit.text(), QString("京A123456"));

        // From the keyboard: F4 or Alt+Down, whether typing is allowed or not.
        QTest::keyClick(&edit, Qt::Key_F4);
        edit.setTypingAllowed(false);
        QTest::keyClick(&edit, Qt::Key_Down, Qt::AltModifier);
        // Down without Alt does not count. F4 and Alt+Down bring the count from 2 to 4.
        QTest::keyClick(&edit, Qt::Key_Down);
        QCOMPARE(pressed.size(), 4);
    }

    void sideBarGroupsAndItems() {
        SideBar bar;
        const int cars = bar.addGroup("◆ 车辆管理", "RzGroup1");
        const int tools = bar.addGroup("◆ 辅助功能", "RzGroup8");
        // Items get the object name passed last, which the findChild call below relies on.
        bar.addItem(cars, "档案管理", {}, "RzGroup1Items0");
        bar.addItem(cars, "维护管理", {}, "RzGroup1Items1");
        bar.addItem(tools, "计算器", {}, "dxBarButton16");
        bar.show();
        QCOMPARE(bar.groupCount(), 2);
        QCOMPARE(bar.itemCount(cars), 2);
        QCOMPARE(bar.findItem("计算器"), qMakePair(tools, 0));
        QCOMPARE(bar.findItem("没有"), qMakePair(-1, -1));
        // Groups start collapsed, so their items are hidden even with the bar shown.
        QVERIFY(!bar.isGroupExpanded(cars));
        QVERIFY(!bar.item(cars, 0)->isVisible());

        QSignalSpy expanded(&bar, &SideBar::groupExpandedChanged);
        bar.setGroupExpanded(cars, true);
        QVERIFY(bar.isGroupExpanded(cars));
        QVERIFY(bar.item(cars, 0)->isVisible());
        bar.groupButton(cars)->click(); // collapses again
        QVERIFY(!bar.isGroupExpanded(cars));
        // Both setGroupExpanded and the button click emit groupExpandedChanged.
        QCOMPARE(expanded.size(), 2);
        bar.setGroupExpanded(cars, true);

        QSignalSpy clicked(&bar, &SideBar::itemClicked);
        QTest::mouseClick(bar.findChild<QToolButton*>("RzGroup1Items1"), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
        QCOMPARE(clicked[0][0].toInt(), cars);
        QCOMPARE(clicked[0][1].toInt(), 1);
        QCOMPARE(clicked[0][2].toString(), QString("维护管理"));

        bar.setItemEnabled(cars, 0, false);
        QVERIFY(!bar.isItemEnabled(cars, 0));
        // A disabled item ignores clicks, so the count stays 1.
        QTest::mouseClick(bar.item(cars, 0), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void tabsCloseButtonOnlyOnTheActiveTab() {
        TabWorkspace tabs;
        // Captions carry leading blanks. tabInserted trims them only for the accessible names.
        tabs.addPage(new QLabel("a"), "  档案管理");
        tabs.addPage(new QLabel("b"), "  维护保养");
        tabs.addPage(new QLabel("c"), "  等级评定");
        tabs.show();
        // Each addPage activates its page, so the last one added is current.
        QCOMPARE(tabs.currentIndex(), 2);
        const auto buttons = [&] {
            QList<bool> has;
            for (int i = 0; i < tabs.count(); ++i) {
                has.append(tabs.closeButton(i) != nullptr);
            }
            return has;
        };
        QCOMPARE(buttons(), (QList<bool>{false, false, true}));
        // Activating tab 0 moves the single close button there.
        tabs.setCurrentIndex(0);
        QCOMPARE(buttons(), (QList<bool>{true, false, false}));

        // The button only asks; the owner closes.
        QSignalSpy close(&tabs, &TabWorkspace::closeRequested);
        QTest::mouseClick(tabs.closeButton(0), Qt::LeftButton);
        QCOMPARE(close.size(), 1);
        QCOMPARE(close[0][0].toInt(), 0);
        // The click removes no tab.
        QCOMPARE(tabs.count(), 3);

        // findCaption trims both its argument and each tab's text.
        QCOMPARE(tabs.findCaption("档案管理 "), 0);
        QCOMPARE(tabs.findCaption("  等级评定"), 2);
        QCOMPARE(tabs.findCaption("事故管理"), -1);
    }

    // Each change of the active tab: "changing" with the tab left, then "changed".
    void tabsChangingThenChanged() {
        TabWorkspace tabs;
        QStringList events;
        connect(&tabs, &TabWorkspace::activeChanging,
                [&](int left) { events << QString("changing %1").arg(left); });
        connect(&tabs, &TabWorkspace::activeChanged,
                [&](int now) { events << QString("changed %1").arg(now); });
        tabs.addPage(new QLabel("a"), "  档案管理");
        tabs.addPage(new QLabel("b"), "  维护保养");
        tabs.addPage(new QLabel("c"), "  等级评定");
        tabs.show();
        // The first change leaves -1 because no page was active before it.
        QCOMPARE(events, (QStringList{"changing -1", "changed 0", "changing 0", "changed 1", "changing 1",
                                      "changed 2"}));

        events.clear();
        QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(0).center());
        QCOMPARE(events, (QStringList{"changing 2", "changed 0"}));

        // Removing the active first tab activates the new first tab; the tab left is gone.
        events.clear();
        // Tab 0 has no left neighbour, so the new tab 0 becomes active. The deleted page reports
        // left as -1.
        delete tabs.widget(0);
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.currentIndex(), 0);
        QCOMPARE(events, (QStringList{"changing -1", "changed 0"}));
        QVERIFY(tabs.closeButton(0));

        // Removing an inactive tab changes nothing.
        events.clear();
        // Tab 1 is not active, so the active page is unchanged and nothing is emitted.
        tabs.removeTab(1);
        QVERIFY(events.isEmpty());

        events.clear();
        // Deleting the last tab makes tabRemoved emit the pair with -1 itself.
        delete tabs.widget(0);
        QCOMPARE(tabs.count(), 0);
        QCOMPARE(events, (QStringList{"changing -1", "changed -1"}));
    }

    void tabsRemovingTheLastActivatesTheLeftNeighbour() {
        TabWorkspace tabs;
        for (const char* c : {"a", "b", "c"}) {
            tabs.addPage(new QLabel(c), c);
        }
        QSignalSpy changed(&tabs, &TabWorkspace::activeChanged);
        // Deleting the active tab 2 activates its left neighbour, tab 1, with a single
        // activeChanged(1).
        delete tabs.widget(2);
        QCOMPARE(tabs.currentIndex(), 1);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toInt(), 1);
        QCOMPARE(tabs.tabText(1), QString("b"));
    }
};

QTEST_MAIN(TestEdits)
#include "tst_edits.moc"
