// Login: the checks in their order, the current user, the titles and the remembered name.
#include "core/testkit/fixture.h"

#include "core/application.h"
#include "core/localsettings.h"
#include "core/login.h"
#include "core/mainwindow.h"
#include "platform/text/inifile.h"
#include "platform/ui/messagebox.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

using tarvo::ui::MessageBox;

namespace {
// Adds an account; password is the plain password (encoded as the login encodes it).
void addUser(TDM& dm, const QString& code, const QString& name, const QString& pinyin,
             const QString& password, bool used) {
    // Bound parameters carry the values. The password is stored through EncodePassword, bUsed
    // becomes 1 or 0, and bAdmin is always 0.
    dm.ExecuteSql(
        QStringLiteral("insert into tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) values (?,?,?,?,?,0)"),
        {code, name, pinyin, dm.EncodePassword(password), used ? 1 : 0});
}

// Logs in with the given name and password; returns the texts of the boxes shown.
QStringList attempt(TfrmLogin& login, const QString& name, const QString& password) {
    // Cleared before typing, so the returned list holds only the boxes this attempt produced.
    MessageBox::clear();
    login.dxedtName->setText(name);
    login.dxedtPWD->setText(password);
    login.sbtnLogin->click();
    QStringList texts;
    // The boxes are read right after click, so the refusal checks have already run by the time
    // click returns.
    for (const MessageBox::Shown& box : MessageBox::shown())
        texts << box.text;
    return texts;
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void logins_data();
    void logins();
    void titles_data();
    void titles();
    void backupFolder();
    void withoutBaseRows();
    void enterKeys();
    void retypeAfterRefusal_data();
    void retypeAfterRefusal();
    void cancelTerminates();
};

// Each row runs its setup statements on the connected database and expects exactly one box with
// the given text.
void TestLogin::refusals_data() {
    QTest::addColumn<QString>("setup"); // statements separated by ';'
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // A name of only spaces counts as no name.
    QTest::newRow("empty name") << ""
                                << "   "
                                << ""
                                << "请输入用户编码!";
    QTest::newRow("user table fails") << "drop table tUser"
                                      << "Admin"
                                      << ""
                                      << "打开用户表失败!";
    QTest::newRow("unknown account") << ""
                                     << "nobody"
                                     << ""
                                     << "对不起,该用户编码不存在!";
    // The quote is taken as part of the code, so the input matches no account rather than every
    // account.
    QTest::newRow("quote in name is data") << ""
                                           << "x' or '1'='1"
                                           << ""
                                           << "对不起,该用户编码不存在!";
    // The disabled check comes before the password check, so a wrong password still gets the
    // disabled message.
    QTest::newRow("disabled before password") << "update tUser set bUsed=0 where cUCode='Admin'"
                                              << "Admin"
                                              << "wrong"
                                              << "对不起,该用户编码已禁用!";
    QTest::newRow("wrong password") << ""
                                    << "Admin"
                                    << "x"
                                    << "对不起,密码错误!";
    // A stored cPWD of one space refuses an empty password, unlike the NULL cPWD that logins
    // accepts.
    QTest::newRow("stored code with trailing space") << "update tUser set cPWD=' ' where cUCode='Admin'"
                                                     << "Admin"
                                                     << ""
                                                     << "对不起,密码错误!";
    QTest::newRow("base table fails for 18") << "drop table tBase"
                                             << "Admin"
                                             << ""
                                             << "打开基础表失败!";
    // tBase is recreated empty with two columns. It passes the check that fails when the table is
    // missing, but gives its own message.
    QTest::newRow("base query fails for 30")
        << "drop table tBase;create table tBase (cCCode text, cName text)"
        << "Admin"
        << ""
        << "打开基础表错误!";
}

void TestLogin::refusals() {
    QFETCH(QString, setup);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    CoreFixture f;
    TDM& dm = f.connectDM();
    // SkipEmptyParts makes an empty setup run no statement.
    for (const QString& statement : setup.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        dm.ExecuteSql(statement);
    TfrmLogin login;
    login.show();
    // Exactly one box, this one; QCOMPARE on the list also rules out a second box.
    QCOMPARE(attempt(login, name, password), QStringList{message});
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::lastShown().icon, MessageBox::Information);
    QVERIFY(login.isVisible());
    // MainWindow may still be null after a refusal, so its absence counts as not shown.
    QVERIFY(!login.MainWindow() || !login.MainWindow()->isVisible());
    // No settings file after a refusal: the name is remembered only when a login succeeds.
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Config_ini.ini"))));
}

void TestLogin::logins_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("userCode");
    QTest::addColumn<QString>("userName");
    QTest::newRow("Admin, empty password") << "Admin"
                                           << ""
                                           << "Admin"
                                           << "系统管理员";
    // The code is matched after trimming and without regard to case, and CurrentUserCode takes the
    // stored code "Admin", not the typed one.
    QTest::newRow("code case-insensitive, spaces around") << "  admin "
                                                          << ""
                                                          << "Admin"
                                                          << "系统管理员";
    // The pinyin code also matches without regard to case: "zs" finds "ZS".
    QTest::newRow("pinyin code") << "zs"
                                 << "pw"
                                 << "u01"
                                 << "张三";
    // The typed password is trimmed before checking, so "  pw " works.
    QTest::newRow("spaces around the password") << "u01"
                                                << "  pw "
                                                << "u01"
                                                << "张三";
    QTest::newRow("null stored password, empty typed") << "u02"
                                                       << ""
                                                       << "u02"
                                                       << "李四";
}

void TestLogin::logins() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, userCode);
    QFETCH(QString, userName);
    CoreFixture f;
    TDM& dm = f.connectDM();
    // Code and name are stored with spaces around them; the expected values "u01" and "张三" show
    // that both are trimmed into the current user.
    addUser(dm, QStringLiteral("u01 "), QStringLiteral(" 张三 "), QStringLiteral("ZS"), QStringLiteral("pw"),
            true);
    // Inserted directly because addUser always encodes a password and so cannot store NULL.
    dm.ExecuteSql(QStringLiteral("insert into tUser (cUCode,cUName,cPYCode,cPWD,bUsed,bAdmin) "
                                 "values ('u02','李四','LS',NULL,1,0)"));
    TfrmLogin login;
    login.show();
    QCOMPARE(attempt(login, name, password), QStringList());
    QCOMPARE(CurrentUserCode, userCode);
    QCOMPARE(CurrentUserName, userName);
    QVERIFY(!login.isVisible());
    QVERIFY(login.MainWindow() && login.MainWindow()->isVisible());
    // On success the login form hides and the main window opens maximized.
    QVERIFY(login.MainWindow()->windowState() & Qt::WindowMaximized);
    // The name as typed (trimmed) is remembered, also when it is the pinyin code.
    const tarvo::IniFile ini(f.file(QStringLiteral("Config_ini.ini")));
    QCOMPARE(ini.value(QStringLiteral("用户名："), QStringLiteral("Userlogin")), name.trimmed());
}

// Empty, blank or placeholder organisation names give no prefix and a single space before the
// version. A real name is kept with its leading space, and the separator becomes two spaces.
void TestLogin::titles_data() {
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("separator");
    QTest::newRow("empty") << ""
                           << ""
                           << " ";
    QTest::newRow("blanks") << "   "
                            << ""
                            << " ";
    QTest::newRow("placeholder") << "在此设置公司名称"
                                 << ""
                                 << " ";
    QTest::newRow("organisation kept as stored") << " 某运输公司"
                                                 << " 某运输公司"
                                                 << "  ";
}

void TestLogin::titles() {
    QFETCH(QString, organisation);
    QFETCH(QString, prefix);
    QFETCH(QString, separator);
    CoreFixture f;
    f.connectDM();
    // A fixed version, so the title's tail is known.
    ProgramVersion = QStringLiteral("1.0.0");
    TfrmLogin login;
    // Set before the attempt, since the title is built when the login succeeds.
    login.OrganisationName = organisation;
    QCOMPARE(attempt(login, QStringLiteral("Admin"), QString()), QStringList());
    // prefix + fixed name + separator + version; for the last row that is " 某运输公司", the name, two
    // spaces, "1.0.0".
    QCOMPARE(login.MainWindow()->windowTitle(),
             prefix + QStringLiteral("Vardel车辆技术档案管理系统") + separator + QStringLiteral("1.0.0"));
}

void TestLogin::backupFolder() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    // The backup folder comes from the tBase row with code 18 and is taken with its spaces.
    dm.ExecuteSql(QStringLiteral("update tBase set cName=' /srv/backup ' where cCCode='18'"));
    TfrmLogin login;
    QCOMPARE(attempt(login, QStringLiteral("Admin"), QString()), QStringList());
    QCOMPARE(BackupFolder, QStringLiteral(" /srv/backup ")); // untrimmed
}

void TestLogin::withoutBaseRows() {
    CoreFixture f;
    TDM& dm = f.connectDM();
    // Missing rows 18 and 30 are not a refusal; the login succeeds and BackupFolder is left empty.
    dm.ExecuteSql(QStringLiteral("delete from tBase where cCCode in ('18','30')"));
    TfrmLogin login;
    QCOMPARE(attempt(login, QStringLiteral("Admin"), QString()), QStringList());
    QCOMPARE(BackupFolder, QString());
}

void TestLogin::enterKeys() {
    CoreFixture f;
    f.connectDM();
    TfrmLogin login;
    login.show();
    // Real key events need an exposed, active window with focus in the name field.
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.activateWindow();
    login.dxedtName->setFocus();
    QTest::keyClicks(login.dxedtName, QStringLiteral("Admin"));
    // Return in the name field moves the focus to the password field instead of logging in.
    QTest::keyClick(login.dxedtName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), login.dxedtPWD);
    QCOMPARE(login.dxedtPWD->maxLength(), 20);
    login.dxedtPWD->setText(QStringLiteral("ab"));
    QCOMPARE(login.dxedtPWD->displayText(), QStringLiteral("**")); // masked with '*'
    login.dxedtPWD->clear();
    // Return in the password field logs in; here with the empty password Admin accepts.
    QTest::keyClick(login.dxedtPWD, Qt::Key_Return);
    QVERIFY(login.MainWindow() && login.MainWindow()->isVisible());
}

void TestLogin::retypeAfterRefusal_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // objectName of the field expected to hold the focus after the refusal.
    QTest::addColumn<QString>("retype"); // the field that takes the focus, its text selected
    QTest::newRow("no name") << ""
                             << "pw"
                             << "请输入用户编码!"
                             << "dxedtName";
    QTest::newRow("unknown name") << "nobody"
                                  << "pw"
                                  << "对不起,该用户编码不存在!"
                                  << "dxedtName";
    QTest::newRow("disabled name") << "off"
                                   << "pw"
                                   << "对不起,该用户编码已禁用!"
                                   << "dxedtName";
    QTest::newRow("wrong password") << "Admin"
                                    << "wrong"
                                    << "对不起,密码错误!"
                                    << "dxedtPWD";
}

// Typed as a user does: name, Enter, password, Enter; after the refusal the next keys replace
// the refused text.
void TestLogin::retypeAfterRefusal() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, retype);
    CoreFixture f;
    TDM& dm = f.connectDM();
    // A disabled account with no password, used by the "disabled name" row.
    addUser(dm, QStringLiteral("off"), QStringLiteral("停用"), QStringLiteral("TY"), QString(), false);
    TfrmLogin login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    login.activateWindow();
    login.dxedtName->setFocus();
    QTest::keyClicks(login.dxedtName, name);
    QTest::keyClick(login.dxedtName, Qt::Key_Return);
    QTest::keyClicks(login.dxedtPWD, password);
    QTest::keyClick(login.dxedtPWD, Qt::Key_Return);
    QCOMPARE(MessageBox::lastShown().text, message);
    // After the refusal the focus goes back to the field to retype: the name field for name
    // refusals, the password field for a wrong password.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(field);
    QCOMPARE(field->objectName(), retype);
    // The whole text is selected, which also holds when both are empty.
    QCOMPARE(field->selectedText(), field->text());

    // Typing now replaces the selection, so the refused text is gone.
    QTest::keyClicks(field, QStringLiteral("Admin"));
    QCOMPARE(field->text(), QStringLiteral("Admin"));
}

void TestLogin::cancelTerminates() {
    CoreFixture f;
    f.connectDM();
    int terminated = 0;
    // The handler takes the place of termination, so the test process keeps running and can count
    // the calls.
    SetTerminateHandler([&] { ++terminated; });
    TfrmLogin login;
    login.sbtnCancel->click();
    // Cancel terminates exactly once and shows no box on the way.
    QCOMPARE(terminated, 1);
    QVERIFY(MessageBox::shown().isEmpty());
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
