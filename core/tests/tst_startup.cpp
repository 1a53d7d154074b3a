// Start-up: local settings, splash, connection check, connection dialog and the start-up steps.
#include "core/testkit/fixture.h"

#include "core/application.h"
#include "core/connectset.h"
#include "core/dmengine.h"
#include "core/localsettings.h"
#include "core/login.h"
#include "core/splash.h"
#include "core/startup.h"
#include "platform/text/paramfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/testmode.h"
#include "testsupport/loopbackport.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {
// The ten lines (five section and key pairs) that Config_ini.ini must hold after a first start.
// firstAndSecondStart compares them again after the second start, and the Userlogin value here is
// what the login name field shows on that second start.
const QStringList kTemplate = {"[启动图片]",   "image_0=在此设置图片名称.jpg",
                               "[登录图片]",   "image_1=在此设置图片名称.jpg",
                               "[主窗体图片]", "image_2=在此设置图片名称.jpg",
                               "[使用单位]",   "company_Name=在此设置公司名称",
                               "[用户名：]",   "Userlogin=Admin"};

// Non-empty lines of the fixture's Config_ini.ini.
QStringList settingsLines(const CoreFixture& f) {
    // Splitting on '\n' with SkipEmptyParts drops blank lines and the final newline. A file
    // written with "\r\n" would keep a '\r' on each line and so would not match kTemplate.
    return QString::fromUtf8(f.readFile(QStringLiteral("Config_ini.ini")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Encodes an 8×8 image of one colour as PNG bytes. Every pixel has the fill colour, so reading any
// single pixel of the loaded picture shows which file the splash chose.
QByteArray png(QColor colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads pixel (0,0) of the splash picture. For a png(Qt::red) file this is qRgb(255, 0, 0), and
// for the built-in picture it is whatever the design holds.
QRgb splashColour(const TfrmSplash& splash) {
    return splash.Image1->pixmap().toImage().pixel(0, 0);
}

// Plain lines of the fixture's Sys.dll.
QStringList sysLines(const CoreFixture& f) {
    // When DecodeParamFile reports failure, the single line "<no tag>" is returned, so a
    // comparison with the expected lines fails with a readable value instead of garbled bytes.
    QByteArray bytes = f.readFile(QStringLiteral("Sys.dll"));
    if (!tarvo::DecodeParamFile(bytes))
        return {QStringLiteral("<no tag>")};
    // The lines of Sys.dll are separated by "\r\n", the same separator the tests pass to
    // encodeSysText.
    return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
// Shows the dialog as the active window with the focus in the server field.
bool showWithServerFocused(TfrmConnectSet& dialog) {
    // The keyboard tests send keys to QApplication::focusWidget(). Waiting for exposure and then
    // activating the window makes that widget the server field before the first key is sent.
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return false;
    dialog.activateWindow();
    dialog.rzedtServerName->setFocus();
    return true;
}
} // namespace

// Each *_data slot adds rows for the slot of the same name, and QtTest runs that slot once per
// row. Every test builds its own CoreFixture first.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void firstAndSecondStart();
    void applicationTitleLeavesCaptionsAlone();
    void missingUserloginDefaultsToAdmin();
    void pictures_data();
    void pictures();
    void versionText();
    void progressText();
    void progressFits_data();
    void progressFits();
    void checkConnectFailures_data();
    void checkConnectFailures();
    void checkConnectSuccess();
    void connectDialogShowsFile();
    void connectDialogChecks_data();
    void connectDialogChecks();
    void connectDialogSavesThreeLinesWithoutValidFile_data();
    void connectDialogSavesThreeLinesWithoutValidFile();
    void connectDialogKeepsOtherLines();
    void connectDialogCancel();
    void connectDialogUnreadableFile();
    void connectDialogEnterMovesOn();
    void connectDialogTakesServerNames_data();
    void connectDialogTakesServerNames();
    void connectDialogFixedSizeAfterMessage_data();
    void connectDialogFixedSizeAfterMessage();
    void connectDialogEnterOnButton_data();
    void connectDialogEnterOnButton();
    void fullStartShowsLogin();
};

// The inner scope ends the first Startup before the second is built, so the second start reads the
// Config_ini.ini the first one wrote: the first start writes the template and leaves the login
// fields empty, and the second fills them from that file without writing it again.
void TestStartup::firstAndSecondStart() {
    CoreFixture f;
    {
        Startup s;
        s.CreateModules();
        QVERIFY(s.ConnectOrConfigure());
        s.ApplyLocalSettings();
        QCOMPARE(settingsLines(f), kTemplate);
        QCOMPARE(s.login()->dxedtName->text(), QString());
        QCOMPARE(s.login()->OrganisationName, QString());
    }
    Startup s;
    s.CreateModules();
    QVERIFY(s.ConnectOrConfigure());
    s.ApplyLocalSettings();
    QCOMPARE(s.login()->dxedtName->text(), QStringLiteral("Admin"));
    QCOMPARE(s.login()->OrganisationName, QStringLiteral("在此设置公司名称"));
    QCOMPARE(s.login()->MainPictureName, QStringLiteral("在此设置图片名称.jpg"));
    QCOMPARE(settingsLines(f), kTemplate); // read, not rewritten
}

// The title is read from MessageBox::applicationTitle once the modules exist. The display name
// must stay equal to the plain application name, so that no suffix is added to box captions.
void TestStartup::applicationTitleLeavesCaptionsAlone() {
    CoreFixture f;
    Startup s;
    s.CreateModules();
    QCOMPARE(MessageBox::applicationTitle(), QStringLiteral("Vardel车辆技术档案管理系统"));
    // The window system appends the display name to every caption ("提示 — …"), so it stays unset.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QGuiApplication::applicationName());
}

// The fixture is built with false and the settings file is written by hand with only the company
// key, and that value has spaces around it. The checks show that LoadLocalSettings trims the
// value, gives "Admin" for the missing Userlogin and an empty string for the missing image_0.
void TestStartup::missingUserloginDefaultsToAdmin() {
    CoreFixture f(false);
    f.writeFile(QStringLiteral("Config_ini.ini"),
                QStringLiteral("[使用单位]\ncompany_Name= 某运输公司 \n").toUtf8());
    LocalSettings settings;
    QVERIFY(LoadLocalSettings(settings));
    QCOMPARE(settings.userLogin, QStringLiteral("Admin"));
    QCOMPARE(settings.companyName, QStringLiteral("某运输公司"));
    QCOMPARE(settings.image0, QString());
}

// image_1 is preferred over image_0 whenever it loads. A name that is empty, missing or cannot be
// decoded is skipped. "design" means the picture the splash had before the settings were applied.
void TestStartup::pictures_data() {
    QTest::addColumn<QString>("image0");
    QTest::addColumn<QString>("image1");
    QTest::addColumn<QString>("shown"); // "red", "blue" or "design"
    QTest::newRow("both exist: image_1 wins") << "red.png"
                                              << "blue.png"
                                              << "blue";
    QTest::newRow("only image_0") << "red.png"
                                  << "missing.jpg"
                                  << "red";
    QTest::newRow("only image_1") << ""
                                  << "blue.png"
                                  << "blue";
    QTest::newRow("none") << "missing.jpg"
                          << ""
                          << "design";
    QTest::newRow("damaged picture skipped") << "red.png"
                                             << "broken.jpg"
                                             << "red";
}

void TestStartup::pictures() {
    QFETCH(QString, image0);
    QFETCH(QString, image1);
    QFETCH(QString, shown);
    CoreFixture f;
    f.writeFile(QStringLiteral("image/red.png"), png(Qt::red));
    f.writeFile(QStringLiteral("image/blue.png"), png(Qt::blue));
    // A 16-byte file that begins with a few header bytes followed by text: the file exists but
    // cannot be decoded, which is what the "damaged picture skipped" row needs.
    f.writeFile(QStringLiteral("image/broken.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not really", 16));
    f.writeFile(
        QStringLiteral("Config_ini.ini"),
        QStringLiteral("[启动图片]\nimage_0=%1\n[登录图片]\nimage_1=%2\n").arg(image0, image1).toUtf8());
    Startup s;
    s.CreateModules();
    QVERIFY(!s.splash()->Image1->pixmap().isNull());
    // The design colour must be taken before ApplyLocalSettings, because it is the expected value
    // of the "none" row.
    const QRgb design = splashColour(*s.splash());
    s.ApplyLocalSettings();
    // Example: the row "only image_0" has shown = "red", so expected is qRgb(255, 0, 0), because
    // blue.png is absent from that row's settings.
    const QRgb expected = shown == QLatin1String("red")    ? qRgb(255, 0, 0)
                          : shown == QLatin1String("blue") ? qRgb(0, 0, 255)
                                                           : design;
    QCOMPARE(splashColour(*s.splash()), expected);
}

void TestStartup::versionText() {
    CoreFixture f;
    // Whether data/binn/Quillet exists decides if TARVO_VERSION is added after the version prefix.
    // Removing it for the second Startup leaves only the prefix.
    f.writeFile(QStringLiteral("data/binn/Quillet"), "#!/bin/sh\n");
    {
        Startup s;
        s.CreateModules();
        QCOMPARE(s.splash()->BerSion->text(), QStringLiteral("版本：") + QStringLiteral(TARVO_VERSION));
    }
    QFile::remove(f.file(QStringLiteral("data/binn/Quillet")));
    Startup without;
    without.CreateModules();
    QCOMPARE(without.splash()->BerSion->text(), QStringLiteral("版本："));
}

void TestStartup::progressText() {
    CoreFixture f;
    // Clock::setNow fixes the current time, and Clock records the requested sleeps instead of
    // waiting, so the sleep list can be inspected.
    tarvo::ui::Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    TDM dm;
    TfrmSplash splash;
    const int passes = splash.RunProgress();
    // One pass every 30 ms from 0 to 1980 ms gives 1980 / 30 + 1 = 67 passes.
    QCOMPARE(passes, 67); // 0, 30, ..., 1980 ms
    QCOMPARE(splash.lblplan->text(), QStringLiteral("数据加载中 ") + QString(50, QLatin1Char('>')));
    const QList<int> sleeps = tarvo::ui::Clock::sleeps();
    // Each pass sleeps 30 ms, and one more sleep of 800 ms ends the run. So 67 passes give 68
    // sleeps, and the last of them is 800.
    QCOMPARE(sleeps.size(), passes + 1);
    QCOMPARE(sleeps.count(30), passes);
    QCOMPARE(sleeps.last(), 800);
}

void TestStartup::progressFits_data() {
    QTest::addColumn<QString>("family");
    QTest::newRow("program font") << "WenQuanYi Micro Hei";
    QTest::newRow("wide font") << "DejaVu Sans";
}

// All 50 '>' of the progress text show in full beside the version, whatever the font.
void TestStartup::progressFits() {
    QFETCH(QString, family);
    CoreFixture f;
    const QFont before = QApplication::font();
    // The scope guard restores the application font even when QSKIP or a failed check leaves the
    // slot early, so later tests keep the program font.
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    QApplication::setFont(QFont(family));
    // QFontInfo reports the family that was actually resolved. If the font falls back to another
    // family, the row is skipped rather than testing the wrong font.
    if (QFontInfo(QApplication::font()).family() != family)
        QSKIP("font not installed");
    TDM dm;
    TfrmSplash splash;
    splash.RunProgress();
    const QString text = splash.lblplan->text();
    QCOMPARE(text.count(QLatin1Char('>')), 50);
    // Both labels must show their whole text inside their content rectangles, must not overlap
    // each other and must lie inside the splash window.
    QVERIFY(splash.lblplan->fontMetrics().horizontalAdvance(text) <= splash.lblplan->contentsRect().width());
    QVERIFY(splash.BerSion->fontMetrics().horizontalAdvance(splash.BerSion->text()) <=
            splash.BerSion->contentsRect().width());
    QVERIFY(!splash.lblplan->geometry().intersects(splash.BerSion->geometry()));
    QVERIFY(splash.rect().contains(splash.lblplan->geometry()));
    QVERIFY(splash.rect().contains(splash.BerSion->geometry()));
}

// With boxes = 2, the row expects the connection dialog to show the same message again when it
// opens (short file, wrong tag, unreadable file). The first box and the last box both carry the
// row's message.
void TestStartup::checkConnectFailures_data() {
    QTest::addColumn<QByteArray>("file"); // contents of Sys.dll; "-" for no file, "/" for a folder
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("boxes"); // the dialog reports a file without the tag once more
    QTest::newRow("missing file") << QByteArray("-") << "对不起,数据库连接参数文件不存在,请重新设置!" << 1;
    QTest::newRow("short file") << QByteArray("ab") << "对不起,数据库连接参数文件格式错误!" << 2;
    QTest::newRow("wrong tag") << QByteArray("DBServer=(local)\r\nDBName=CLGL\r\nPWD=\r\nTAGX")
                               << "对不起,数据库连接参数文件格式错误!" << 2;
    QTest::newRow("wrong password") << encodeSysText("DBServer=(local)\r\nDBName=CLGL\r\nPWD=wrong\r\n")
                                    << "打开数据库失败!" << 1;
    QTest::newRow("unknown database")
        << encodeSysText("DBServer=(local)\r\nDBName=NOSUCH\r\nPWD=\r\n") << "打开数据库失败!" << 1;
    // The first three bytes are cut from a valid encoded file. The row expects the failure at
    // opening the database, not at the format check.
    QTest::newRow("damaged body") << encodeSysText("DBServer=(local)\r\nDBName=CLGL\r\nPWD=\r\n").mid(3)
                                  << "打开数据库失败!" << 1;
    QTest::newRow("unreadable file") << QByteArray("/") << "其它错误!" << 2;
    // A private server that did not start: nothing listens on the port of Sys.dll.
    QTest::newRow("server not running")
        << encodeSysText(QStringLiteral("DBServer=127.0.0.1:%1\r\nDBName=CLGL\r\nPWD=pw\r\n")
                             .arg(tarvo::test::unusedLoopbackPort())
                             .toUtf8())
        << "打开数据库失败!" << 1;
}

void TestStartup::checkConnectFailures() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    QFETCH(int, boxes);
    CoreFixture f;
    // The fixture's Sys.dll is removed first, so each row starts from only what it sets: "-"
    // leaves no file, "/" makes a folder with that name, and any other value is written as it
    // stands.
    QFile::remove(f.file(QStringLiteral("Sys.dll")));
    if (file == "/")
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("Sys.dll")));
    else if (file != "-")
        f.writeFile(QStringLiteral("Sys.dll"), file);
    int terminated = 0;
    // The handler counts calls to terminate instead of ending the process. Exactly one call is
    // expected per failed start.
    SetTerminateHandler([&] { ++terminated; });
    // The queued action rejects the connection dialog as it opens, as a user pressing cancel
    // would. After that ConnectOrConfigure returns false.
    ModalRunner::enqueue(QStringLiteral("TfrmConnectSet"), [](QDialog& d) { d.reject(); });

    Startup s;
    s.CreateModules();
    QVERIFY(!s.ConnectOrConfigure());
    QCOMPARE(MessageBox::shown().size(), boxes);
    QCOMPARE(MessageBox::shown().first().text, message);
    QCOMPARE(MessageBox::lastShown().text, message);
    QCOMPARE(MessageBox::shown().first().caption, QStringLiteral("提示"));
    QCOMPARE(MessageBox::shown().first().icon, MessageBox::Information);
    QCOMPARE(ModalRunner::executed(), QStringList{QStringLiteral("TfrmConnectSet")});
    QCOMPARE(terminated, 1);
    // After a failed start there is no DM, no login window and no splash, and Config_ini.ini was
    // never written, because ApplyLocalSettings is not reached.
    QVERIFY(!DM);
    QVERIFY(!s.login() && !s.splash());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Config_ini.ini"))));
}

void TestStartup::checkConnectSuccess() {
    CoreFixture f;
    // The file has an extra first line and spaces around its values. DatabaseName keeps the value
    // as read (" CLGL "), and the connection still opens.
    f.writeFile(QStringLiteral("Sys.dll"),
                encodeSysText("Other=1\r\nDBServer= (local) \r\nDBName= CLGL \r\nPWD=\r\n"));
    TDM dm;
    TfrmSplash splash;
    // status starts as "x", so the empty result shows that CheckConnect clears it on success.
    QString status = QStringLiteral("x");
    splash.CheckConnect(status);
    QCOMPARE(status, QString());
    QCOMPARE(DatabaseName, QStringLiteral(" CLGL ")); // as read
    QVERIFY(tarvo::core::EngineDoor::adoCon(dm).isOpen());
    QVERIFY(MessageBox::shown().isEmpty());
}

void TestStartup::connectDialogShowsFile() {
    CoreFixture f;
    // The password " p=w " keeps its spaces and its inner '='. The dialog shows it masked as five
    // '*', one per character.
    f.writeFile(QStringLiteral("Sys.dll"), encodeSysText("DBServer=srv\r\nDBName=db\r\nPWD= p=w \r\n"));
    TfrmConnectSet dialog;
    dialog.show(); // reads the file as it opens
    QCOMPARE(dialog.rzedtServerName->text(), QStringLiteral("srv"));
    QCOMPARE(dialog.rzedtDBName->text(), QStringLiteral("db"));
    QCOMPARE(dialog.rzedtPWD->text(), QStringLiteral(" p=w "));
    QCOMPARE(dialog.rzedtPWD->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.rzedtPWD->displayText(), QStringLiteral("*****")); // masked with '*'
    QCOMPARE(dialog.windowTitle(), QStringLiteral("数据库连接参数设置"));

    // The file is read again on each show. A file without the tag brings the format message and
    // leaves the server field empty.
    f.writeFile(QStringLiteral("Sys.dll"), "no tag here");
    dialog.hide();
    dialog.show();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起,数据库连接参数文件格式错误!"));
    QCOMPARE(dialog.rzedtServerName->text(), QString());
}

// A value of only spaces counts as empty. When both fields are empty, the server name is checked
// first and the focus goes to it.
void TestStartup::connectDialogChecks_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("empty server") << "  "
                                  << "CLGL"
                                  << "服务器名不能为空！"
                                  << "rzedtServerName";
    QTest::newRow("empty database") << "(local)"
                                    << " "
                                    << "数据库名不能为空！"
                                    << "rzedtDBName";
    QTest::newRow("both empty: server first") << ""
                                              << ""
                                              << "服务器名不能为空！"
                                              << "rzedtServerName";
}

void TestStartup::connectDialogChecks() {
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    CoreFixture f(false);
    TfrmConnectSet dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.rzedtServerName->setText(server);
    dialog.rzedtDBName->setText(database);
    // Focus is put on the cancel button before OK is clicked, so the focus check proves the dialog
    // moves the focus to the failing field.
    dialog.RzBitBtn2->setFocus();
    dialog.RzBitBtn1->click();
    QCOMPARE(MessageBox::lastShown().text, message);
    QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Sys.dll"))));
}

// Both rows end with a fresh three-line file: a Sys.dll without the tag does not keep its lines,
// such as Keep=me.
void TestStartup::connectDialogSavesThreeLinesWithoutValidFile_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("no file") << QByteArray("-");
    QTest::newRow("file without tag") << QByteArray("Keep=me\r\nDBServer=x\r\n");
}

void TestStartup::connectDialogSavesThreeLinesWithoutValidFile() {
    QFETCH(QByteArray, file);
    CoreFixture f(false);
    if (file != "-")
        f.writeFile(QStringLiteral("Sys.dll"), file);
    TfrmConnectSet dialog;
    // Values are trimmed on save, so " (local) " becomes "DBServer=(local)", and an empty password
    // is saved as "PWD=".
    dialog.rzedtServerName->setText(QStringLiteral(" (local) "));
    dialog.rzedtDBName->setText(QStringLiteral(" CLGL"));
    dialog.rzedtPWD->setText(QString());
    dialog.RzBitBtn1->click();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("设置参数成功!"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(sysLines(f), (QStringList{"DBServer=(local)", "DBName=CLGL", "PWD="}));
}

// In a valid file, saving replaces only the values of the three keys in their own lines and keeps
// every other line and the order. The password " secret " is saved trimmed, and DBName keeps the
// "old" it was read with.
void TestStartup::connectDialogKeepsOtherLines() {
    CoreFixture f(false);
    f.writeFile(QStringLiteral("Sys.dll"),
                encodeSysText("; first\r\nPWD=old\r\nExtra=1\r\nDBName=old\r\nDBServer=old\r\nLast=2\r\n"));
    TfrmConnectSet dialog;
    dialog.show();
    dialog.rzedtServerName->setText(QStringLiteral("new-server"));
    dialog.rzedtPWD->setText(QStringLiteral(" secret "));
    dialog.RzBitBtn1->click();
    QCOMPARE(sysLines(f), (QStringList{"; first", "PWD=secret", "Extra=1", "DBName=old",
                                       "DBServer=new-server", "Last=2"}));
}

// Cancel closes the dialog with Rejected, writes no Sys.dll and shows no box.
void TestStartup::connectDialogCancel() {
    CoreFixture f(false);
    TfrmConnectSet dialog;
    dialog.rzedtServerName->setText(QStringLiteral("x"));
    dialog.rzedtDBName->setText(QStringLiteral("y"));
    dialog.RzBitBtn2->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Sys.dll"))));
    QVERIFY(MessageBox::shown().isEmpty());
}

// Sys.dll is a folder: opening the dialog shows the error, and clicking OK shows it again while
// the dialog stays open. MessageBox::clear makes sure the second check sees the box from the
// click.
void TestStartup::connectDialogUnreadableFile() {
    CoreFixture f(false);
    QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("Sys.dll")));
    TfrmConnectSet dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("其它错误!"));
    QCOMPARE(dialog.rzedtServerName->text(), QString());
    MessageBox::clear();
    dialog.rzedtServerName->setText(QStringLiteral("(local)"));
    dialog.rzedtDBName->setText(QStringLiteral("CLGL"));
    dialog.RzBitBtn1->click();
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("其它错误!"));
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QVERIFY(dialog.isVisible());
}

// Each Return moves the focus one step, server to database to password to OK, without saving or
// closing the dialog.
void TestStartup::connectDialogEnterMovesOn() {
    CoreFixture f(false);
    TfrmConnectSet dialog;
    QVERIFY(showWithServerFocused(dialog));
    for (QWidget* next : {static_cast<QWidget*>(dialog.rzedtDBName), static_cast<QWidget*>(dialog.rzedtPWD),
                          static_cast<QWidget*>(dialog.RzBitBtn1)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    QVERIFY(dialog.isVisible());
    QVERIFY(!QFile::exists(f.file(QStringLiteral("Sys.dll"))));
}

void TestStartup::connectDialogTakesServerNames_data() {
    QTest::addColumn<QString>("server");
    QTest::newRow("host") << "fleet-server";
    QTest::newRow("host and port") << "fleet-server:15432";
    QTest::newRow("address and port") << "192.168.1.20:15432";
    QTest::newRow("IPv6 and port") << "[::1]:15432";
}

// A server name (host or host:port of a PostgreSQL server) is typed and saved as it is.
void TestStartup::connectDialogTakesServerNames() {
    QFETCH(QString, server);
    CoreFixture f(false);
    TfrmConnectSet dialog;
    QVERIFY(showWithServerFocused(dialog));
    // Each text is typed into the focused field and followed by Return. After three fields the
    // focus is on OK, and Space then presses it.
    for (const QString& text : {server, QStringLiteral("CLGL"), QStringLiteral("pw")}) {
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(QApplication::focusWidget(), dialog.RzBitBtn1);
    QTest::keyClick(dialog.RzBitBtn1, Qt::Key_Space);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("设置参数成功!"));
    QCOMPARE(sysLines(f), (QStringList{"DBServer=" + server, "DBName=CLGL", "PWD=pw"}));
}

void TestStartup::connectDialogFixedSizeAfterMessage_data() {
    // All three rows make the dialog show a message while it opens: an empty file, three bytes, or
    // a folder that cannot be read.
    QTest::addColumn<QByteArray>("file"); // "/": a folder named Sys.dll
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("three bytes") << QByteArray("abc");
    QTest::newRow("folder") << QByteArray("/");
}

// The message of a damaged Sys.dll is a real box, shown while the dialog opens; the dialog's
// window has its fixed size already then, and keeps it.
void TestStartup::connectDialogFixedSizeAfterMessage() {
    QFETCH(QByteArray, file);
    CoreFixture f(false);
    if (file == "/")
        QVERIFY(QDir(f.dir()).mkdir(QStringLiteral("Sys.dll")));
    else
        f.writeFile(QStringLiteral("Sys.dll"), file);
    TfrmConnectSet dialog;
    const QSize fixed = dialog.minimumSize();
    QCOMPARE(dialog.maximumSize(), fixed);
    QSize duringMessage;
    // With test mode off, the message is a real modal box. The zero-delay timer runs inside the
    // box's event loop while dialog.show() is still busy: it records the window size and accepts
    // the box. Test mode is set back right after show() returns.
    tarvo::ui::setTestMode(false);
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        duringMessage = dialog.windowHandle()->size();
        box->accept();
    });
    dialog.show();
    tarvo::ui::resetTestMode();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(duringMessage, fixed);
    QCOMPARE(dialog.windowHandle()->size(), fixed);
    QCOMPARE(dialog.size(), fixed);
}

// Return in the last field moves the focus to OK and a second Return presses it. Tab from the
// password goes to OK, and Enter presses it. Two Tabs reach cancel, and Return then rejects the
// dialog.
void TestStartup::connectDialogEnterOnButton_data() {
    QTest::addColumn<QList<int>>("keys"); // pressed after typing the server and database names
    QTest::addColumn<bool>("saved");
    QTest::newRow("Enter from the last field, Enter") << QList<int>{Qt::Key_Return, Qt::Key_Return} << true;
    QTest::newRow("Tab to OK, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Enter} << true;
    QTest::newRow("Tab to cancel, Enter") << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return} << false;
}

void TestStartup::connectDialogEnterOnButton() {
    QFETCH(QList<int>, keys);
    QFETCH(bool, saved);
    CoreFixture f(false);
    TfrmConnectSet dialog;
    QVERIFY(showWithServerFocused(dialog));
    QTest::keyClicks(dialog.rzedtServerName, QStringLiteral("(local)"));
    QTest::keyClick(dialog.rzedtServerName, Qt::Key_Return);
    QTest::keyClicks(dialog.rzedtDBName, QStringLiteral("CLGL"));
    QTest::keyClick(dialog.rzedtDBName, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), dialog.rzedtPWD);
    for (int key : keys)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Each key sequence closes the dialog. Sys.dll exists, and the success box is shown, only when
    // OK was pressed.
    QCOMPARE(dialog.isVisible(), false);
    QCOMPARE(dialog.result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(QFile::exists(f.file(QStringLiteral("Sys.dll"))), saved);
    if (saved) {
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("设置参数成功!"));
        QCOMPARE(sysLines(f), (QStringList{"DBServer=(local)", "DBName=CLGL", "PWD="}));
    }
}

// The full path runs CreateModules, ConnectOrConfigure, ApplyLocalSettings and RunSplash in order.
// Afterwards the splash is gone and the login window is visible without a frame.
void TestStartup::fullStartShowsLogin() {
    CoreFixture f;
    tarvo::ui::Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    Startup s;
    s.CreateModules();
    QVERIFY(s.ConnectOrConfigure());
    s.ApplyLocalSettings();
    s.RunSplash();
    QVERIFY(!s.splash());
    QVERIFY(s.login()->isVisible());
    QVERIFY(s.login()->windowFlags() & Qt::FramelessWindowHint);
}

// Q_OBJECT is declared in a .cpp file, so the generated moc file must be included after
// QTEST_MAIN.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
