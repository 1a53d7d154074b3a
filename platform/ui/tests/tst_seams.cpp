// The test seams: queued answers and recorded requests, loud failure when a test forgot to queue
// an answer, the modal runner, the desktop's program replacements, the clock, the general error
// report.

#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/sound.h"
#include "platform/ui/testmode.h"

#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

using namespace tarvo::ui;

// Registers both MessageBox types so they can be QTest data columns.
Q_DECLARE_METATYPE(MessageBox::Icon)
Q_DECLARE_METATYPE(MessageBox::Buttons)

namespace {

// A dialog with a field, as screens have them.
class TNameDialog : public QDialog {
    Q_OBJECT
public:
    // The field's object name is how the modal handlers below find it with findChild.
    TNameDialog() {
        edit = new QLineEdit(this);
        edit->setObjectName("edtname");
    }
    QLineEdit* edit;
    // Set in showEvent; modalHandlerFillsAndAccepts reads it to confirm that ModalRunner shows the
    // dialog before it runs the handler.
    bool shownBeforeHandler = false;

protected:
    void showEvent(QShowEvent* e) override {
        QDialog::showEvent(e);
        shownBeforeHandler = true;
    }
};

// Throws from event() whenever it receives a User event, so errorsEscapingHandlersAreLogged can
// see what becomes of an exception that escapes event dispatch.
class Thrower : public QObject {
    Q_OBJECT
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw tarvo::Error("数据库连接失败");
        }
        return QObject::event(e);
    }
};

// Writes a shell script that the owner may read, write and execute. A QVERIFY in this helper
// returns only from the helper: the failure is recorded, but the calling test goes on.
void makeExecutable(const QString& path, const QByteArray& body = "#!/bin/sh\nexit 0\n") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(body);
    f.close();
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

class TestSeams : public QObject {
    Q_OBJECT
private:
    // Filled by the handler that init installs in place of the default one, which would end the
    // process.
    QStringList failures;

private slots:
    // Runs before every test function and every data row; it clears each seam's queued answers and
    // records so that nothing left over from one test can answer or pollute the next.
    void init() {
        failures.clear();
        setUnansweredHandler([this](const QString& m) { failures.append(m); });
        MessageBox::clear();
        ModalRunner::clear();
        FileDialog::clear();
        Desktop::clear();
        Clock::clear();
        Sound::clear();
    }
    // Removing the handler brings the aborting default back, and resetTestMode undoes any
    // setTestMode(false) left on by the test.
    void cleanup() {
        setUnansweredHandler({});
        resetTestMode();
    }

    // Test mode is on when a test starts, and resetTestMode brings it back after an explicit
    // setTestMode(false).
    void offscreenIsTestMode() {
        QVERIFY(isTestMode());
        setTestMode(false);
        QVERIFY(!isTestMode());
        resetTestMode();
        QVERIFY(isTestMode());
    }

    // kind picks the MessageBox call to make. The plain row expects the application title that
    // boxKinds sets as its caption, while the other kinds each carry a fixed caption of their own.
    void boxKinds_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<MessageBox::Icon>("icon");
        QTest::addColumn<MessageBox::Buttons>("buttons");
        QTest::newRow("information") << 0 << "提示" << MessageBox::Information
                                     << MessageBox::Buttons(MessageBox::Ok);
        QTest::newRow("error") << 1 << "提示" << MessageBox::Critical << MessageBox::Buttons(MessageBox::Ok);
        QTest::newRow("question") << 2 << "确认" << MessageBox::Question
                                  << MessageBox::Buttons(MessageBox::Yes | MessageBox::No);
        QTest::newRow("plain") << 3 << "车辆管理" << MessageBox::NoIcon
                               << MessageBox::Buttons(MessageBox::Ok);
    }
    void boxKinds() {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(MessageBox::Icon, icon);
        QFETCH(MessageBox::Buttons, buttons);
        MessageBox::setApplicationTitle("车辆管理");
        const QString text = "对不起，没有可导出的数据！";
        switch (kind) {
        case 0:
            MessageBox::information(nullptr, text);
            break;
        case 1:
            MessageBox::error(nullptr, text);
            break;
        case 2:
            // Only the question needs a queued answer; the boxes that have just an Ok button
            // answer themselves.
            MessageBox::setNextAnswer(MessageBox::No);
            QCOMPARE(MessageBox::question(nullptr, text), MessageBox::No);
            break;
        default:
            MessageBox::plain(nullptr, text);
        }
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown box = MessageBox::lastShown();
        QCOMPARE(box.caption, caption);
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, icon);
        QCOMPARE(box.buttons, buttons);
        // An empty list shows that none of the four kinds reported a missing answer.
        QVERIFY(failures.isEmpty());
    }

    // Answers are used first in, first out: the Cancel queued first answers the first question.
    void answersAreUsedInOrder() {
        MessageBox::setNextAnswer(MessageBox::Cancel);
        MessageBox::setNextAnswer(MessageBox::Ok);
        const auto okCancel = MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel);
        QCOMPARE(MessageBox::question(nullptr, "您是否要删除记录", "提示", okCancel, MessageBox::Information),
                 MessageBox::Cancel);
        QCOMPARE(MessageBox::question(nullptr, "您是否要删除记录", "提示", okCancel, MessageBox::Information),
                 MessageBox::Ok);
        // Zero pending answers shows that each question used up exactly one answer.
        QCOMPARE(MessageBox::pendingAnswers(), 0);
        const auto boxes = MessageBox::shown();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes[0].answer, MessageBox::Cancel);
        QCOMPARE(boxes[1].answer, MessageBox::Ok);
        QCOMPARE(boxes[1].caption, QString("提示"));
        QCOMPARE(boxes[1].icon, MessageBox::Information);
    }

    void unansweredQuestionFails() {
        // With nothing queued, question returns NoButton and reports one failure through the
        // handler, and that message contains the box's text.
        QCOMPARE(MessageBox::question(nullptr, "请确认是否退出系统"), MessageBox::NoButton);
        QCOMPARE(failures.size(), 1);
        QVERIFY(failures[0].contains("请确认是否退出系统"));
    }

    // Called this way, question offers Yes and No, as the boxKinds question row shows, so a queued
    // Ok is not one of its buttons and counts as a failure.
    void answerOutsideTheButtonsFails() {
        MessageBox::setNextAnswer(MessageBox::Ok);
        MessageBox::question(nullptr, "请确认是否退出系统");
        QCOMPARE(failures.size(), 1);
    }

    // Outside test mode the box is a real modal message box with the asked caption, icon and buttons.
    void realBoxShowsWhatWasAsked() {
        // Test mode is off, so a real QMessageBox runs its own event loop; the zero-delay timer
        // reads it and then clicks Cancel to end that loop.
        setTestMode(false);
        QString seen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Title, text, icon and standard buttons are joined into one string so a single
            // QCOMPARE checks all four.
            seen = box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon()) + "|" +
                   QString::number(int(box->standardButtons()));
            box->button(QMessageBox::Cancel)->click();
        });
        const auto okCancel = MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel);
        QCOMPARE(MessageBox::question(nullptr, "您是否要删除车牌号为：京A1的记录", "提示", okCancel,
                                      MessageBox::Information),
                 MessageBox::Cancel);
        // The expected values are QMessageBox's own icon and button numbers, so the seam must pass
        // Information and Ok|Cancel through as those values.
        QCOMPARE(seen, QString("提示|您是否要删除车牌号为：京A1的记录|%1|%2")
                           .arg(int(QMessageBox::Information))
                           .arg(int(QMessageBox::Ok | QMessageBox::Cancel)));
        // A real box also records the button that was clicked as its answer.
        QCOMPARE(MessageBox::lastShown().answer, MessageBox::Cancel);
    }

    void okOnlyBoxNeedsNoAnswer() {
        MessageBox::information(nullptr, "导出成功！");
        QCOMPARE(MessageBox::lastShown().answer, MessageBox::Ok);
        QVERIFY(failures.isEmpty());
    }

    // Without a test's own handler, an unanswered seam ends the program with a message.
    void defaultFailureAborts_data() {
        QTest::addColumn<QString>("seam");
        QTest::addColumn<QString>("says");
        QTest::newRow("box") << "box"
                             << "请确认是否退出系统";
        QTest::newRow("dialog") << "dialog"
                                << "TNameDialog";
        QTest::newRow("file") << "file"
                              << "导出";
    }
    void defaultFailureAborts() {
        QFETCH(QString, seam);
        QFETCH(QString, says);
        // Runs this same executable again; the environment variable makes main call askUnanswered
        // instead of the tests, and the offscreen platform lets the child run without a display.
        QProcess self;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TST_SEAMS_UNANSWERED", seam);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        self.setProcessEnvironment(env);
        self.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(self.waitForFinished(60000));
        // Either an abnormal end or a nonzero exit code counts as the program being ended.
        QVERIFY(self.exitStatus() == QProcess::CrashExit || self.exitCode() != 0);
        const QString err = QString::fromUtf8(self.readAllStandardError());
        QVERIFY2(err.contains("unanswered") && err.contains(says), qPrintable(err));
    }

    void modalHandlerFillsAndAccepts() {
        // A handler given a class name runs only for a dialog of that class; this one fills the
        // field and accepts.
        ModalRunner::enqueue("TNameDialog", [](QDialog& d) {
            d.findChild<QLineEdit*>("edtname")->setText("京A12345");
            d.accept();
        });
        TNameDialog dialog;
        QCOMPARE(ModalRunner::exec(dialog), int(QDialog::Accepted));
        QVERIFY(dialog.shownBeforeHandler);
        QCOMPARE(dialog.edit->text(), QString("京A12345"));
        // After exec the dialog is hidden again, and executed lists the class of each dialog that
        // was run.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ModalRunner::executed(), QStringList{"TNameDialog"});
    }

    void modalResults_data() {
        QTest::addColumn<int>("done");
        QTest::newRow("reject") << int(QDialog::Rejected);
        // Any code passed to done comes back from exec unchanged, here 7 as well as Rejected.
        QTest::newRow("custom") << 7;
    }
    void modalResults() {
        QFETCH(int, done);
        // A handler given no class name accepts any dialog.
        ModalRunner::enqueue([done](QDialog& d) { d.done(done); });
        TNameDialog dialog;
        QCOMPARE(ModalRunner::exec(dialog), done);
        QVERIFY(failures.isEmpty());
    }

    void dialogDeletingItselfOnClose() {
        ModalRunner::enqueue([](QDialog& d) { d.accept(); });
        auto* dialog = new TNameDialog;
        // WA_DeleteOnClose makes closing schedule the dialog's deletion, so the dialog must not be
        // touched after exec; the QPointer turns null once it is gone, and QTRY_VERIFY lets the
        // event loop run until then.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        const QPointer<QDialog> alive(dialog);
        QCOMPARE(ModalRunner::exec(*dialog), int(QDialog::Accepted));
        QTRY_VERIFY(!alive);
        QVERIFY(failures.isEmpty());
    }

    // Handlers are taken in queue order: the first one runs for the outer dialog, and the nested
    // exec inside it takes the second one. The second is keyed to QDialog yet runs for a
    // TNameDialog, so a base class name also matches.
    void nestedDialogsUseTheNextHandler() {
        QString inner;
        ModalRunner::enqueue("TNameDialog", [&](QDialog& outer) {
            TNameDialog picker;
            picker.setObjectName("picker");
            if (ModalRunner::exec(picker) == QDialog::Accepted) {
                inner = picker.edit->text();
            }
            outer.accept();
        });
        ModalRunner::enqueue("QDialog", [](QDialog& d) {
            d.findChild<QLineEdit*>("edtname")->setText("A01");
            d.accept();
        });
        TNameDialog dialog;
        QCOMPARE(ModalRunner::exec(dialog), int(QDialog::Accepted));
        QCOMPARE(inner, QString("A01"));
        // Both queued handlers were used up.
        QCOMPARE(ModalRunner::pendingHandlers(), 0);
    }

    void modalMistakesFail_data() {
        QTest::addColumn<int>("mistake");
        QTest::newRow("no handler") << 0;
        QTest::newRow("other class") << 1;
        QTest::newRow("left open") << 2;
    }
    // Three mistakes: nothing queued, a handler for another class, and a handler that leaves the
    // dialog open. In each case exec returns Rejected, exactly one failure is reported, and the
    // dialog ends up hidden.
    void modalMistakesFail() {
        QFETCH(int, mistake);
        if (mistake == 1) {
            ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) { d.accept(); });
        } else if (mistake == 2) {
            ModalRunner::enqueue([](QDialog&) {});
        }
        TNameDialog dialog;
        QCOMPARE(ModalRunner::exec(dialog), int(QDialog::Rejected));
        QCOMPARE(failures.size(), 1);
        QVERIFY(!dialog.isVisible());
    }

    // File names are used first in, first out. A queued empty string is a real answer and means
    // the dialog was cancelled, so only the directory request, with nothing queued, fails.
    void fileDialogAnswersAndRecords() {
        FileDialog::setNextFileName("/tmp/out.xls");
        FileDialog::setNextFileName(QString());
        QCOMPARE(FileDialog::getSaveFileName(nullptr, "导出", "/opt/app/Excel", "Excel文档 (*.xls)"),
                 QString("/tmp/out.xls"));
        QCOMPARE(FileDialog::getOpenFileName(nullptr, "恢复", "/home"), QString());
        const auto requests = FileDialog::requests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].kind, FileDialog::Save);
        QCOMPARE(requests[0].directory, QString("/opt/app/Excel"));
        QCOMPARE(requests[0].filter, QString("Excel文档 (*.xls)"));
        QCOMPARE(requests[1].kind, FileDialog::Open);
        FileDialog::getExistingDirectory(nullptr, "备份", "/home");
        QCOMPARE(failures.size(), 1);
    }

    // calc.exe and notepad.exe become the first installed program of their list.
    void programReplacements_data() {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of list") << "calc.exe" << QStringList{"xcalc", "kcalc"} << "kcalc";
        QTest::newRow("case and no .exe") << "CALC" << QStringList{"xcalc"} << "xcalc";
        QTest::newRow("editor") << "notepad.exe" << QStringList{"mousepad", "gedit"} << "gedit";
        QTest::newRow("none installed") << "notepad.exe" << QStringList{"kcalc"} << "";
        QTest::newRow("other program") << "Quillet" << QStringList{"Quillet"} << "Quillet";
        QTest::newRow("other missing") << "Quillet.exe" << QStringList{"Quillet"} << "";
    }
    void programReplacements() {
        QFETCH(QString, asked);
        QFETCH(QStringList, installed);
        QFETCH(QString, expected);
        // PATH holds only the temporary directory, so only the scripts created here can be found.
        // It is restored before any QCOMPARE, because a failing compare returns early.
        QTemporaryDir bin;
        for (const QString& name : installed) {
            makeExecutable(bin.filePath(name));
        }
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8());
        const QString resolved = Desktop::resolveProgram(asked);
        // Even in test mode, startProgram reports success only when the name resolves, and every
        // call is recorded with the asked name and the resolved path.
        const bool started = Desktop::startProgram(asked);
        qputenv("PATH", oldPath);
        QCOMPARE(resolved, expected.isEmpty() ? QString() : bin.filePath(expected));
        QCOMPARE(started, !expected.isEmpty());
        QCOMPARE(Desktop::requests().size(), 1);
        QCOMPARE(Desktop::requests()[0].program, asked);
        QCOMPARE(Desktop::requests()[0].resolved, resolved);
    }

    void desktopRecordsInTestMode() {
        // The set result applies only to the next request: openFile returns false, and the openUrl
        // after it returns true again.
        Desktop::setNextResult(false);
        QVERIFY(!Desktop::openFile("/tmp/report.xls"));
        QVERIFY(Desktop::openUrl(QUrl("https://example.invalid/")));
        const auto requests = Desktop::requests();
        QCOMPARE(requests.size(), 2);
        // openFile is recorded as a local file URL.
        QCOMPARE(requests[0].url, QUrl::fromLocalFile("/tmp/report.xls"));
    }

    void startsARealProgram() {
        QTemporaryDir dir;
        const QString marker = dir.filePath("ran");
        // The script writes its first argument into the marker file, so the marker's content shows
        // that the program ran and received the non-ASCII argument intact.
        makeExecutable(dir.filePath("tool"), "#!/bin/sh\necho \"$1\" > \"" + marker.toUtf8() + "\"\n");
        setTestMode(false);
        QVERIFY(Desktop::startProgram(dir.filePath("tool"), {"京"}, dir.path()));
        const auto written = [&] {
            QFile f(marker);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        // Polls, because the program runs on its own and may not have written the marker yet when
        // startProgram returns.
        QTRY_COMPARE(written(), QByteArray("京\n"));
    }

    void clockIsSettableAndSleepRecords() {
        // The set moment is five seconds before midnight, so the clock's advance after the sleep
        // crosses into the next day.
        const QDateTime t(QDate(2024, 2, 29), QTime(23, 59, 59));
        Clock::setNow(t);
        QCOMPARE(Clock::now(), t);
        QCOMPARE(Clock::today(), QDate(2024, 2, 29));
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        // In test mode the sleep does not wait. It still handles pending events, which is why the
        // zero-delay timer has fired, it records 5000, and it moves the set clock forward by five
        // seconds.
        Clock::sleep(5000);
        QVERIFY(fired);
        QCOMPARE(Clock::sleeps(), QList<int>{5000});
        QCOMPARE(Clock::now(), t.addSecs(5));
        // After clear, now follows the system clock again; a difference of under five seconds
        // allows for a slow run.
        Clock::clear();
        QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
    }

    void realSleepKeepsEventsFlowing() {
        setTestMode(false);
        bool fired = false;
        QTimer::singleShot(0, [&] { fired = true; });
        // A real sleep also handles events while it waits, and it records nothing in sleeps.
        Clock::sleep(30);
        QVERIFY(fired);
        QVERIFY(Clock::sleeps().isEmpty());
    }

    void soundRecordsExistingFiles() {
        QTemporaryDir dir;
        const QString wav = dir.filePath("提醒铃声.wav");
        // Play fails while the file does not exist. Once the file exists it succeeds, even though
        // the file holds only four bytes.
        QVERIFY(!Sound::play(wav));
        QFile f(wav);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
        f.close();
        QVERIFY(Sound::play(wav));
        QCOMPARE(Sound::played(), QStringList{wav});
    }

    void errorTexts() {
        // A tarvo::Error yields its first argument and not the second. A std::exception yields its
        // message, and any other thrown value yields a fixed text.
        QCOMPARE(errorText(std::make_exception_ptr(tarvo::Error("违反了 UNIQUE KEY 约束", "insert"))),
                 QString("违反了 UNIQUE KEY 约束"));
        QCOMPARE(errorText(std::make_exception_ptr(std::runtime_error("磁盘已满"))), QString("磁盘已满"));
        QCOMPARE(errorText(std::make_exception_ptr(42)), QString("其它错误!"));
    }

    void actionPolicies_data() {
        QTest::addColumn<int>("policy");
        QTest::addColumn<QString>("text"); // empty: no box
        QTest::addColumn<int>("icon");
        // OtherError shows the fixed text with an Information icon, OwnText shows the exception's
        // own message as Critical, and Silent shows no box, so its icon value is never read.
        QTest::newRow("other error") << int(OnError::OtherError) << "其它错误!"
                                     << int(MessageBox::Information);
        QTest::newRow("own text") << int(OnError::OwnText) << "违反约束" << int(MessageBox::Critical);
        QTest::newRow("silent") << int(OnError::Silent) << "" << 0;
    }
    // A clicked button whose handler throws: the box the policy names, and the next click runs again.
    void actionPolicies() {
        QFETCH(int, policy);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QPushButton button("删除");
        int runs = 0;
        connectAction(
            &button, &QPushButton::clicked, &button,
            [&] {
                ++runs;
                throw tarvo::Error("违反约束", "delete from tblcar");
            },
            OnError(policy));
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        QCOMPARE(runs, 2);
        if (text.isEmpty()) {
            QVERIFY(MessageBox::shown().isEmpty());
            return;
        }
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::lastShown().text, text);
        QCOMPARE(MessageBox::lastShown().caption, QString("提示"));
        QCOMPARE(int(MessageBox::lastShown().icon), icon);
    }

    // connectAction also takes a member function. runAction returns true when the callable does
    // not throw, and false after it throws; under OwnText it then shows the exception's message.
    void actionOfAMemberFunction() {
        TNameDialog dialog;
        QLineEdit* name = dialog.findChild<QLineEdit*>();
        QVERIFY(name);
        connectAction(name, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(runAction(nullptr, OnError::OwnText, [] {}));
        QVERIFY(!runAction(nullptr, OnError::OwnText, [] { throw std::runtime_error("磁盘已满"); }));
        QCOMPARE(MessageBox::lastShown().text, QString("磁盘已满"));
    }

    // The last resort logs and keeps the program alive; it shows no box.
    void errorsEscapingHandlersAreLogged() {
        Thrower thrower;
        QEvent event(QEvent::User);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("unhandled error .*Thrower.*数据库连接失败"));
        QCoreApplication::sendEvent(&thrower, &event);

        QPushButton button("删除");
        connect(&button, &QPushButton::clicked, [] { throw tarvo::Error("违反约束"); });
        button.show();
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("unhandled error .*违反约束"));
        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(button.isVisible());
    }
};

// Started by defaultFailureAborts: asks a seam with nothing queued and no test handler.
static int askUnanswered(const QByteArray& seam) {
    // Each branch asks one seam with nothing queued and with the default handler, which ends the
    // process before it returns.
    if (seam == "box") {
        MessageBox::question(nullptr, "请确认是否退出系统");
    } else if (seam == "dialog") {
        TNameDialog dialog;
        ModalRunner::exec(dialog);
    } else {
        FileDialog::getSaveFileName(nullptr, "导出", "/tmp");
    }
    // Reached only if the seam did not end the process; the child then exits with 0, and
    // defaultFailureAborts fails.
    return 0;
}

// The application object comes first; a nonempty TST_SEAMS_UNANSWERED means this is the child that
// defaultFailureAborts started, and then no tests run.
int main(int argc, char** argv) {
    Application app(argc, argv);
    const QByteArray unanswered = qgetenv("TST_SEAMS_UNANSWERED");
    if (!unanswered.isEmpty()) {
        return askUnanswered(unanswered);
    }
    TestSeams test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seams.moc"
