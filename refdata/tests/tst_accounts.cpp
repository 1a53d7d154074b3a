// User accounts, the password change of the logged-in user and the side-bar registration.
#include "core/screen/testkit/testkit.h"
#include "refdata/password.h"
#include "refdata/refdata.h"
#include "refdata/user.h"

#include "core/login.h"
#include "core/mainwindow.h"
#include "core/screens.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarvo::test;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// Each account is enabled and not an administrator. Its pinyin initials and encoded password come
// from DM, the same way the screens derive them, and an empty password is still passed through the
// encoding.
void addAccount(const QString& code, const QString& name, const QString& password = {}) {
    TestProgram::exec("INSERT INTO tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) VALUES (?,?,?,?,1,0)",
                      {code, name, DM->GetPinyinInitials(name), DM->EncodePassword(password)});
}

// One entry per list row, as "shown text=code", where the code is the row's Qt::UserRole data.
QStringList listed(const TfrmUser& screen) {
    QStringList out;
    for (int i = 0; i < screen.rzlstCard->count(); ++i)
        out << screen.rzlstCard->item(i)->text() + "=" +
                   screen.rzlstCard->item(i)->data(Qt::UserRole).toString();
    return out;
}

// The detail fields in screen order, with the check box rendered as 有效 or 无效.
QStringList detail(const TfrmUser& screen) {
    return {screen.rzedtCode->text(), screen.rzedtName->text(), screen.rzedtPYCode->text(),
            screen.rzchkUsed->isChecked() ? "有效" : "无效"};
}

// What the detail shows when no account is selected: blank fields and an unchecked box.
const QStringList kEmptyDetail = {"", "", "", "无效"};

void clickEntry(TfrmUser& screen, int row) {
    tarvo::test::clickItem(screen.rzlstCard, row);
}

} // namespace

class TestAccounts : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    void init() { program = std::make_unique<TestProgram>(); }
    // Pending handlers are checked before the database goes, and CurrentUserCode is cleared so the
    // password test's user does not carry over into the next test.
    void cleanup() {
        TestProgram::verifyNothingPending();
        CurrentUserCode.clear();
        program.reset();
    }

    // A fresh database holds only the Admin account, which the list query excludes, so the screen
    // opens empty.
    void onlyAdminListsNothing() {
        TfrmUser screen;
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral(" 用户管理"));
        QCOMPARE(DM->statementLog(),
                 QStringList{"SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' ORDER BY cUCode"});
        QCOMPARE(listed(screen), QStringList());
        QCOMPARE(detail(screen), kEmptyDetail);
        // Deleting with nothing selected only warns; Admin stays in the table.
        screen.ToolButton6->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("当前无数据,不能删除!"));
        QCOMPARE(TestProgram::rows("SELECT cUCode FROM tUser"), QStringList{"Admin"});
    }

    void toolBarInOrderWithItsCaptions() {
        TfrmUser screen;
        screen.show();
        QCOMPARE(toolBar(&screen),
                 (QStringList{"ToolButton4=  添加  ", "ToolButton6= 删除 ", "ToolButton2= 保存 ",
                              "ToolButton1= 放弃 ", "ToolButton8=退出"}));
    }

    void opensAtTheFirstAccountEachTime() {
        // The accounts are inserted out of code order, and the list shows them ordered by cUCode.
        addAccount("u2", "王五");
        addAccount("u1", "张三");
        TfrmUser screen;
        screen.show();
        QCOMPARE(listed(screen), (QStringList{"张三=u1", "王五=u2"}));
        QCOMPARE(detail(screen), (QStringList{"u1", "张三", "ZS", "有效"}));
        QVERIFY(screen.rzedtCode->isReadOnly());
        QVERIFY(!screen.rzchkUsed->isEnabled());
        clickEntry(screen, 1);
        QCOMPARE(detail(screen), (QStringList{"u2", "王五", "WW", "有效"}));
        QCOMPARE(DM->statementLog().last(),
                 QStringLiteral("SELECT * FROM tUser WHERE cUCode<>'Admin' AND cUCode='u2' ORDER BY cUCode"));
        // Closing with 退出 and showing again moves the screen back to the first account, not to the
        // one last clicked.
        screen.ToolButton8->click();
        screen.show();
        QCOMPARE(screen.CurrentCode(), QStringLiteral("u1"));
        QCOMPARE(detail(screen), (QStringList{"u1", "张三", "ZS", "有效"}));
        QCOMPARE(screen.rzlstCard->currentRow(), 0);
    }

    void add_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("used");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored"); // cUName|cPYCode|cPWD|bUsed|bAdmin; empty when refused
        QTest::addColumn<QString>("focus");  // the field focused after a refusal
        // A code of blanks is refused like an empty one, so the check trims first.
        QTest::newRow("no code") << "  "
                                 << "张三" << true << "登录账号不能为空!"
                                 << ""
                                 << "rzedtCode";
        QTest::newRow("no name") << "u9"
                                 << " " << true << "用户名不能为空!"
                                 << ""
                                 << "rzedtName";
        QTest::newRow("existing code") << "u1"
                                       << "别人" << true << "对不起,该用户编号已存在!"
                                       << ""
                                       << "rzedtCode";
        // Admin is hidden from the list but still counts as taken.
        QTest::newRow("Admin") << "Admin"
                               << "别人" << true << "对不起,该用户编号已存在!"
                               << ""
                               << "rzedtCode";
        // Code and name are trimmed before storing. The quote is kept, even inside the pinyin
        // initials, and cPWD stays empty.
        QTest::newRow("quoted code, enabled") << " o'k "
                                              << " 李'四 " << true << "操作成功!"
                                              << "李'四|L'S||1|0"
                                              << "";
        QTest::newRow("disabled") << "u3"
                                  << "赵六" << false << "操作成功!"
                                  << "赵六|ZL||0|0"
                                  << "";
    }
    void add() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, used);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QFETCH(QString, focus);
        addAccount("u1", "张三");
        TfrmUser screen;
        screen.show();
        screen.ToolButton4->click();
        QCOMPARE(screen.mode(), TfrmUser::Adding);
        QCOMPARE(detail(screen), (QStringList{"", "", "", "有效"}));
        QVERIFY(!screen.grpQuery->isEnabled());
        QCOMPARE(screen.focusWidget(), screen.rzedtCode);
        QVERIFY(screen.ToolButton2->isEnabled() && !screen.ToolButton4->isEnabled() &&
                !screen.ToolButton6->isEnabled());
        screen.rzedtCode->setText(code);
        screen.rzedtName->setText(name);
        screen.rzchkUsed->setChecked(used);
        // The focus is moved away first, so any focus seen after a refusal was set by the save
        // check itself.
        screen.rzchkUsed->setFocus();
        screen.ToolButton2->click();
        QCOMPARE(MessageBox::lastShown().text, message);
        if (!focus.isEmpty())
            QCOMPARE(screen.focusWidget()->objectName(), focus);
        if (stored.isEmpty()) {
            // A refused save stays in Adding mode and writes nothing: the table still holds only
            // Admin and u1.
            QCOMPARE(screen.mode(), TfrmUser::Adding);
            QCOMPARE(TestProgram::rows("SELECT count(*) FROM tUser"), QStringList{"2"});
            return;
        }
        // The account is stored and selected under the trimmed code.
        const QString trimmed = code.trimmed();
        QCOMPARE(TestProgram::rows("SELECT cUName,cPYCode,cPWD,bUsed,bAdmin FROM tUser WHERE cUCode=" +
                                   QuotedStr(trimmed)),
                 QStringList{stored});
        QCOMPARE(screen.mode(), TfrmUser::Browse);
        QCOMPARE(screen.CurrentCode(), trimmed);
        QCOMPARE(screen.rzedtCode->text(), trimmed);
        QVERIFY(screen.grpQuery->isEnabled());
        QCOMPARE(screen.rzlstCard->currentItem()->data(Qt::UserRole).toString(), trimmed);
    }

    void cancelShowsThePreviousAccount() {
        addAccount("u1", "张三");
        addAccount("u2", "王五");
        TfrmUser screen;
        screen.show();
        clickEntry(screen, 1);
        screen.ToolButton4->click();
        screen.rzedtCode->setText("u7");
        // 放弃 while adding restores the account that was shown before 添加, here u2, and adds no row.
        screen.ToolButton1->click();
        QCOMPARE(screen.mode(), TfrmUser::Browse);
        QCOMPARE(detail(screen), (QStringList{"u2", "王五", "WW", "有效"}));
        QVERIFY(screen.ToolButton4->isEnabled() && !screen.ToolButton2->isEnabled());
        QCOMPARE(TestProgram::rows("SELECT count(*) FROM tUser"), QStringList{"3"});
    }

    void locate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("code");
        QTest::newRow("part of a name") << " 五 " << QStringList{"王五=u2"} << "u2";
        QTest::newRow("quote in the text") << "O'" << QStringList{"O'Neil=u3"} << "u3";
        // With no match the list is empty and the current code becomes "-999".
        QTest::newRow("no match") << "没有" << QStringList() << "-999";
        QTest::newRow("blank lists all") << "" << QStringList{"张三=u1", "王五=u2", "O'Neil=u3"} << "u1";
    }
    void locate() {
        QFETCH(QString, text);
        QFETCH(QStringList, entries);
        QFETCH(QString, code);
        addAccount("u1", "张三");
        addAccount("u2", "王五");
        addAccount("u3", "O'Neil");
        TfrmUser screen;
        screen.show();
        // A later entry is selected first, so the check shows that locating moves to the first row
        // of the new list.
        clickEntry(screen, 2);
        screen.edtLocate->setText(text);
        QTest::keyClick(screen.edtLocate, Qt::Key_Return);
        // The expected statement is built as the screen should build it: the text trimmed and
        // every quote doubled inside the LIKE pattern.
        QVERIFY(loggedStartingWith("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE")
                    .contains("SELECT cUCode,cUName FROM tUser WHERE cUCode<>'Admin' AND cUName LIKE '%" +
                              QString(text.trimmed()).replace("'", "''") + "%' ORDER BY cUCode"));
        QCOMPARE(listed(screen), entries);
        QCOMPARE(screen.CurrentCode(), code);
        if (entries.isEmpty())
            QCOMPARE(detail(screen), kEmptyDetail);
        else
            QCOMPARE(screen.rzedtCode->text(), code);
        // Locating never shows a message box, even when nothing matches.
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void failedLocateKeepsTheListAndDetail() {
        addAccount("u1", "张三");
        addAccount("u2", "王五");
        TfrmUser screen;
        screen.show();
        // Renaming the column makes the locate query fail, while the list and detail already on
        // screen stay as they were.
        TestProgram::exec("ALTER TABLE tUser RENAME COLUMN cUName TO cGone");
        screen.edtLocate->setText(QStringLiteral("五"));
        QTest::keyClick(screen.edtLocate, Qt::Key_Return);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("打开用户表失败!"));
        QCOMPARE(listed(screen), (QStringList{"张三=u1", "王五=u2"}));
        QCOMPARE(screen.CurrentCode(), QStringLiteral("u1"));
        QCOMPARE(screen.rzedtCode->text(), QStringLiteral("u1"));
    }

    void remove_data() {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << 2 << int(MessageBox::Yes) << QStringList{"Admin", "u2"};
        QTest::newRow("no") << 2 << int(MessageBox::No) << QStringList{"Admin", "o'1", "u2"};
        QTest::newRow("last account") << 1 << int(MessageBox::Yes) << QStringList{"Admin"};
    }
    void remove() {
        QFETCH(int, accounts);
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        // A code with a quote checks that the delete statements double it.
        addAccount("o'1", "张三");
        if (accounts > 1)
            addAccount("u2", "王五");
        // o'1 has two roles and u2 one, so the deletion can be seen to remove only o'1's roles.
        TestProgram::exec(
            "INSERT INTO tUserRole (cUCode,cRCode) VALUES ('o''1','R1'),('o''1','R2'),('u2','R1')");
        TfrmUser screen;
        screen.show();
        QCOMPARE(screen.rzedtCode->text(), QStringLiteral("o'1"));
        // The answer is queued before the click so the confirmation takes it.
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        screen.ToolButton6->click();
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("请确认是否删除当前所选用户"));
        QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("确认"));
        QCOMPARE(TestProgram::rows("SELECT cUCode FROM tUser ORDER BY cUCode"), left);
        if (answer == MessageBox::No) {
            // Answering No deletes nothing, and all three role rows remain.
            QCOMPARE(TestProgram::rows("SELECT count(*) FROM tUserRole"), QStringList{"3"});
            return;
        }
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("删除用户数据成功!"));
        // The account row is deleted before its roles.
        QCOMPARE(loggedStartingWith("DELETE"), (QStringList{"DELETE FROM tUser WHERE cUCode='o''1'",
                                                            "DELETE FROM tUserRole WHERE cUCode='o''1'"}));
        QCOMPARE(TestProgram::rows("SELECT cUCode FROM tUserRole"), QStringList{"u2"});
        // After a deletion the screen shows the next account. When it was the last one, the list
        // and detail are empty and the code is "-999".
        if (accounts > 1) {
            QCOMPARE(listed(screen), QStringList{"王五=u2"});
            QCOMPARE(screen.rzedtCode->text(), QStringLiteral("u2"));
        } else {
            QCOMPARE(listed(screen), QStringList());
            QCOMPARE(detail(screen), kEmptyDetail);
            QCOMPARE(screen.CurrentCode(), QStringLiteral("-999"));
        }
    }

    // Arrow keys move the detail with the highlight; 删除 deletes the highlighted account, and Esc
    // while adding acts as 放弃 instead of closing the screen.
    void keyboardMovesTheDetailAndEscCancels() {
        addAccount("u1", "张三");
        addAccount("u2", "王五");
        TfrmUser screen;
        showActive(screen);
        screen.rzlstCard->setFocus();
        // The Down key alone moves the detail; no click is needed.
        key(screen, Qt::Key_Down);
        QCOMPARE(screen.rzedtCode->text(), QStringLiteral("u2"));
        click(screen, "ToolButton4");
        type(screen, "rzedtCode", "u9");
        key(screen, Qt::Key_Escape);
        QVERIFY(screen.isVisible());
        QCOMPARE(screen.mode(), TfrmUser::Browse);
        QCOMPARE(screen.rzedtCode->text(), QStringLiteral("u2"));
        MessageBox::setNextAnswer(MessageBox::Yes);
        click(screen, "ToolButton6");
        QCOMPARE(TestProgram::rows("SELECT cUCode FROM tUser ORDER BY cUCode"), (QStringList{"Admin", "u1"}));
        // In Browse mode Esc closes the screen.
        key(screen, Qt::Key_Escape);
        QVERIFY(!screen.isVisible());
    }

    void failedRoleDeleteRollsBack() {
        addAccount("u1", "张三");
        // Without tUserRole the role delete fails. Since u1 is still present afterwards, the
        // account delete that ran before it was undone too.
        TestProgram::exec("DROP TABLE tUserRole");
        TfrmUser screen;
        screen.show();
        MessageBox::setNextAnswer(MessageBox::Yes);
        screen.ToolButton6->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("删除用户数据失败!"));
        QCOMPARE(TestProgram::rows("SELECT cUCode FROM tUser ORDER BY cUCode"), (QStringList{"Admin", "u1"}));
        QCOMPARE(detail(screen), (QStringList{"u1", "张三", "ZS", "有效"}));
    }

    void passwordChange_data() {
        QTest::addColumn<QString>("old");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong old password") << "nope"
                                            << "new'pw"
                                            << "new'pw"
                                            << "对不起,原密码错误!";
        QTest::newRow("repeat differs") << "old"
                                        << "new'pw"
                                        << "new'pW"
                                        << "对不起,两次输入的新密码不一致!";
        // Surrounding blanks are dropped from the old entry and from the repeat entry.
        QTest::newRow("changed") << " old "
                                 << "new'pw"
                                 << "new'pw "
                                 << "密码修改成功!";
    }
    void passwordChange() {
        QFETCH(QString, old);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, message);
        // The account code holds a quote, so the login and password statements must handle it.
        addAccount("u'1", "张三", "old");
        CurrentUserCode = "u'1";
        TfrmPassword dialog;
        QCOMPARE(dialog.edtNewPWD->maxLength(), 20);
        QCOMPARE(dialog.edtNewPWD->echoMode(), QLineEdit::Password);
        // The handler runs while exec shows the dialog. After a refusal the dialog is still
        // visible, so Cancel closes it and exec returns Rejected.
        ModalRunner::enqueue("TfrmPassword", [&](QDialog& d) {
            auto& p = static_cast<TfrmPassword&>(d);
            p.edtOldPWD->setText(old);
            p.edtNewPWD->setText(first);
            p.edtNewPWD2->setText(second);
            p.btnOK->click();
            if (p.isVisible())
                p.btnCancel->click();
        });
        const bool changed = message == QStringLiteral("密码修改成功!");
        QCOMPARE(ModalRunner::exec(dialog), changed ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(MessageBox::lastShown().text, message);

        // The login accepts exactly the stored password.
        TfrmLogin login;
        // Only the password that is now stored logs in, and the other one is refused, which proves
        // that the dialog and the login trim and encode the same way.
        login.dxedtName->setText("u'1");
        login.dxedtPWD->setText(changed ? QStringLiteral("new'pw") : QStringLiteral("old"));
        login.sbtnLogin->click();
        QVERIFY2(login.MainWindow(), qPrintable(MessageBox::lastShown().text));
        TfrmLogin again;
        again.dxedtName->setText("u'1");
        again.dxedtPWD->setText(changed ? QStringLiteral("old") : QStringLiteral("new'pw"));
        again.sbtnLogin->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起,密码错误!"));
    }

    void sideBarOpensANewDialogPerClick_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogClass");
        // Each side-bar item is found by its object name and paired with the class of the dialog
        // it should open.
        QTest::newRow("数据字典") << "RzGroup9Items0"
                                  << "TFmdatabase";
        QTest::newRow("往来单位") << "RzGroup9Items4"
                                  << "TfrmUnit";
        QTest::newRow("人员管理") << "RzGroup9Items2"
                                  << "TfrmUser";
        QTest::newRow("修改密码") << "RzGroup9Items5"
                                  << "TfrmPassword";
    }
    void sideBarOpensANewDialogPerClick() {
        QFETCH(QString, button);
        QFETCH(QString, dialogClass);
        // Registrations are cleared before and after, so no handler from another test adds items
        // to this main window.
        ClearSideBarRegistrations();
        RegisterRefdataScreens();
        TfrmMain mainWindow;
        QToolButton* item = mainWindow.findChild<QToolButton*>(button);
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        // Two clicks each open a dialog that is visible and parented to the main window.
        for (int click = 0; click < 2; ++click) {
            ModalRunner::enqueue(dialogClass, [&](QDialog& d) {
                QVERIFY(d.isVisible());
                QCOMPARE(d.parentWidget(), &mainWindow);
                d.reject();
            });
            item->click();
            // No dialog is left as a child of the main window after a click.
            QVERIFY(mainWindow.findChildren<QDialog*>().isEmpty()); // destroyed after use
        }
        QCOMPARE(ModalRunner::executed(), (QStringList{dialogClass, dialogClass}));
        ClearSideBarRegistrations();
    }
};

QTEST_MAIN(TestAccounts)
#include "tst_accounts.moc"
