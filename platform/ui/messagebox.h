#pragma once
// Message boxes of the program. Screens call these functions only (never QMessageBox), so tests
// can queue the answers and read back every box that was shown.
//
//   if (MessageBox::question(this, "请确认是否退出系统") == MessageBox::Yes) ...
//   MessageBox::information(this, "数据删除完成");           // "提示", information icon, OK
//
// In a test:
//   MessageBox::setNextAnswer(MessageBox::No);
//   ... click ...
//   QCOMPARE(MessageBox::lastShown().text, "请确认是否退出系统");
//
// In test mode a box with the OK button alone is answered OK when nothing is queued; a box that
// offers a choice needs a queued answer, otherwise the test fails (failUnanswered). A queued
// answer that is not among the box's buttons fails the same way.

#include <QFlags>
#include <QList>
#include <QString>

class QWidget;

namespace tarvo::ui {

class MessageBox {
public:
    enum Icon { NoIcon, Information, Question, Warning, Critical };
    enum Button { NoButton = 0x0, Ok = 0x1, Cancel = 0x2, Yes = 0x4, No = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    // What a box showed and how it was answered.
    struct Shown {
        QString caption;
        QString text;
        Icon icon = NoIcon;
        Buttons buttons;
        Button answer = NoButton;
    };

    // The general form: any caption, text, icon and buttons. Returns the button pressed; closing
    // the box with Escape or its close box returns Cancel or No when offered, else the default.
    static Button show(QWidget* parent, const QString& caption, const QString& text, Icon icon,
                       Buttons buttons, Button defaultButton = NoButton);

    // Notice: caption "提示", information icon, OK.
    static void information(QWidget* parent, const QString& text,
                            const QString& caption = QStringLiteral("提示"));
    // Error text: caption "提示", error icon, OK.
    static void error(QWidget* parent, const QString& text, const QString& caption = QStringLiteral("提示"));
    // Question: caption "确认", question icon, Yes and No unless other buttons are given.
    static Button question(QWidget* parent, const QString& text,
                           const QString& caption = QStringLiteral("确认"),
                           Buttons buttons = Buttons(Yes | No), Icon icon = Question);
    // Plain box: the application title as caption, no icon, OK.
    static void plain(QWidget* parent, const QString& text);

    // Caption of plain boxes: the application's title. Kept apart from Qt's display name, which the
    // window system would append to every window caption ("提示 — …").
    static void setApplicationTitle(const QString& title);
    static QString applicationTitle();

    // ---- tests -------------------------------------------------------------------------------
    // Answers are used in the order queued, one per box.
    static void setNextAnswer(Button answer);
    static int pendingAnswers();
    // Every box shown since the last clear, in order.
    static QList<Shown> shown();
    static Shown lastShown(); // an empty record when none was shown
    // Forgets the queued answers and the shown boxes.
    static void clear();
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MessageBox::Buttons)

} // namespace tarvo::ui
