// The program's application object speaks Chinese: the standard buttons of a real message box
// and of Qt's file and print dialogs carry Qt's own Simplified Chinese texts.
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/testmode.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tarvo::ui;

// Registers the button flags type so it can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(MessageBox::Buttons)

namespace {
// Collects the texts of the dialog's push buttons that are not hidden and sorts them, so each data
// row can list its expected texts in one fixed order whatever order the dialog lays its buttons
// out in.
QStringList buttonTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        if (!button->isHidden())
            texts << button->text();
    texts.sort();
    return texts;
}
} // namespace

class TestChinese : public QObject {
    Q_OBJECT
private slots:
    void messageBoxButtons_data() {
        QTest::addColumn<MessageBox::Buttons>("buttons");
        // The expected texts must be listed in sorted order, because buttonTexts sorts what it
        // reads before the comparison.
        QTest::addColumn<QStringList>("texts"); // sorted
        QTest::newRow("OK") << MessageBox::Buttons(MessageBox::Ok) << QStringList{"确定"};
        QTest::newRow("OK, cancel") << (MessageBox::Ok | MessageBox::Cancel) << QStringList{"取消", "确定"};
        QTest::newRow("yes, no") << (MessageBox::Yes | MessageBox::No) << QStringList{"否(&N)", "是(&Y)"};
    }
    // A real box of the message box seam, read and closed from the event loop it runs.
    void messageBoxButtons() {
        QFETCH(MessageBox::Buttons, buttons);
        QFETCH(QStringList, texts);
        // Test mode is turned off so that question shows a real box instead of only recording the
        // request.
        setTestMode(false);
        QStringList seen;
        // A zero-delay timer fires only after question has entered the box's own event loop, so
        // the box is the active modal widget by then; clicking its first button ends that loop and
        // lets question return.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seen = buttonTexts(*box);
            box->buttons().first()->click();
        });
        MessageBox::question(nullptr, QStringLiteral("请确认是否退出系统"), QStringLiteral("确认"), buttons);
        // Test mode is restored before the comparison, because a failing QCOMPARE returns at once
        // and would leave it off for the later rows.
        resetTestMode();
        QCOMPARE(seen, texts);
    }

    void fileDialog_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("open") << int(QFileDialog::AcceptOpen) << QStringList{"取消", "打开(&O)"};
        QTest::newRow("save") << int(QFileDialog::AcceptSave) << QStringList{"保存(&S)", "取消"};
    }
    void fileDialog() {
        QFETCH(int, mode);
        QFETCH(QStringList, texts);
        QFileDialog dialog;
        // The Qt widget dialog is requested so that its buttons are child QPushButtons that
        // findChildren can reach.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptMode(mode));
        QCOMPARE(buttonTexts(dialog), texts);
        QCOMPARE(dialog.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
    }

    void printDialog() {
        QPrinter printer;
        QPrintDialog dialog(&printer);
        // The joined list becomes the failure message, so a mismatch prints the texts actually
        // found; contains is used because the print dialog has more buttons than these two.
        const QStringList texts = buttonTexts(dialog);
        QVERIFY2(texts.contains(QStringLiteral("打印(&P)")), qPrintable(texts.join(',')));
        QVERIFY2(texts.contains(QStringLiteral("取消")), qPrintable(texts.join(',')));
    }
};

int main(int argc, char** argv) {
    // The Chinese texts checked here come from this object, so it must exist before qExec runs any
    // test slot.
    Application app(argc, argv); // the program's own application object
    TestChinese test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_chinese.moc"
