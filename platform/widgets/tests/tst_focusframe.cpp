// The keyboard focus shows on tool buttons, which the style draws without focus: a frame in the
// highlight colour follows the focus there, and leaves with it.

#include "platform/widgets/focusframe.h"
#include "platform/widgets/sidebar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace tarvo::widgets;

namespace {
// Pixels on the button's edge in the highlight colour.
int highlightedEdgePixels(QWidget& window, const QWidget& button) {
    // Pixels must match the active highlight colour exactly.
    const QImage image = window.grab().toImage();
    const QColor highlight = window.palette().color(QPalette::Active, QPalette::Highlight);
    const QRect r(button.mapTo(&window, QPoint(0, 0)), button.size());
    int count = 0;
    // Four pixels are skipped at each end and only the two outer rows at top and bottom are
    // scanned, so only a horizontal edge adds to the count.
    for (int x = r.left() + 4; x < r.right() - 4; ++x)
        for (int y : {r.top(), r.top() + 1, r.bottom() - 1, r.bottom()})
            if (image.pixelColor(x, y) == highlight)
                ++count;
    return count;
}
} // namespace

class TestFocusFrame : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this once, before any test function.
    void initTestCase() { markKeyboardFocus(); }

    // followsTheFocus runs once per row, with kind set to that row's value.
    void followsTheFocus_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("raised tool button") << "raised";
        QTest::newRow("picture button without border") << "picture";
        QTest::newRow("side-bar header") << "header";
        QTest::newRow("side-bar item") << "item";
    }
    void followsTheFocus() {
        QFETCH(QString, kind);
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(edit);
        QToolButton* button = nullptr;
        // Group 0 and item (0, 0) are the only ones added, so groupButton(0) and item(0, 0) name
        // them.
        if (kind == "header" || kind == "item") {
            auto* bar = new SideBar(&window);
            const int group = bar->addGroup("◆ 车辆管理");
            bar->addItem(group, "档案管理");
            bar->setGroupExpanded(group, true);
            layout->addWidget(bar);
            button = kind == "header" ? bar->groupButton(0) : bar->item(0, 0);
        } else {
            button = new QToolButton(&window);
            button->setText("查询");
            button->setAutoRaise(true);
            if (kind == "picture")
                button->setStyleSheet("QToolButton { border: none; background: transparent; }");
            layout->addWidget(button);
        }
        window.resize(400, 200);
        window.show();
        // QVERIFY fails the row when the window does not become active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        edit->setFocus();
        // The baseline takes in any highlight-coloured pixels the button shows without a frame;
        // later counts are compared with it.
        const int before = highlightedEdgePixels(window, *button);
        QVERIFY(!focusMarkedWidget());

        // Tab moves focus until it reaches the button; landing back on the edit means focus went
        // round without reaching it, and the row fails instead of looping forever.
        while (QApplication::focusWidget() != button) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != edit);
        }
        QCOMPARE(focusMarkedWidget(), button);
        // The gain must exceed half the width: an 80-pixel button needs over 40 more highlight
        // pixels on its edge rows.
        QVERIFY2(highlightedEdgePixels(window, *button) > before + button->width() / 2,
                 "no frame drawn around the focused button");

        // Returning focus to the edit must remove the mark and bring the count back to exactly the
        // baseline.
        edit->setFocus();
        QVERIFY(!focusMarkedWidget());
        QCOMPARE(highlightedEdgePixels(window, *button), before);
    }

    void followsAMovingButton() {
        QWidget window;
        auto* button = new QToolButton(&window);
        button->setGeometry(10, 10, 60, 24);
        window.resize(300, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        button->setFocus(Qt::TabFocusReason);
        button->setGeometry(100, 40, 80, 30);
        // The frame is looked up by object name among the window's children.
        auto* frame = window.findChild<QWidget*>("focusFrame");
        QVERIFY(frame && frame->isVisible());
        // Button and frame are both children of the window, so their geometries share coordinates.
        QCOMPARE(frame->geometry(), button->geometry());
        button->hide();
        QVERIFY(!frame->isVisible());
    }
};

// QTEST_MAIN supplies main, creating the application and running every private slot.
QTEST_MAIN(TestFocusFrame)
#include "tst_focusframe.moc"
