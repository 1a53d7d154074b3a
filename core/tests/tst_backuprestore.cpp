// "数据备份" and "数据恢复" of the main window on a real database file, a restore by another
// program while Tarvo runs, and database names that are not plain identifiers.
#include "core/testkit/fixture.h"

#include "core/application.h"
#include "core/connectset.h"
#include "core/mainwindow.h"
#include "core/splash.h"
#include "platform/text/paramfile.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/sidebar.h"

#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using tarvo::ui::FileDialog;
using tarvo::ui::MessageBox;

namespace {

// Finds the side-bar item by caption and clicks it; a missing caption fails the test with that
// caption in the message, and QVERIFY2 returns before any click.
void clickItem(TfrmMain& w, const QString& caption) {
    const auto [group, item] = w.RzGroupBar1->findItem(caption);
    QVERIFY2(group >= 0, qPrintable(caption));
    w.RzGroupBar1->item(group, item)->click();
}

// The start-up's connection check: reads Sys.dll, sets DatabaseName and opens adoCon.
bool checkConnect() {
    TfrmSplash splash;
    QString status;
    splash.CheckConnect(status);
    // The check leaves status "0000" when it does not connect; any other value counts as connected
    // here.
    return status != QLatin1String("0000");
}

// Car plates of the connected database in sorted order, read through the global DM; used to see
// what a backup, restore or failure left behind.
QStringList plates() {
    Query q;
    DM->OpenQuery(QStringLiteral("select carno from tblcar order by carno"), q);
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.fieldText(QStringLiteral("carno"));
    return out;
}

// The exact batch a restore is expected to log: CLGL offline, RESTORE WITH REPLACE from the quoted
// file, back online, each step followed by an @@error check selecting id=-1, then a final id=0,
// joined with CR LF.
QString restoreBatch(const QString& file) {
    return QStringList{" ALTER DATABASE CLGL SET OFFLINE WITH ROLLBACK IMMEDIATE",
                       " if @@error<>0 begin select id=-1  end ",
                       " RESTORE DATABASE CLGL FROM DISK=" + QuotedStr(file) + " WITH REPLACE",
                       " if @@error<>0 begin select id=-1  end ",
                       " ALTER DATABASE CLGL SET ONLINE WITH ROLLBACK IMMEDIATE",
                       " if @@error<>0 begin select id=-1  end ",
                       " select id=0 "}
        .join("\r\n");
}

// Counts calls of the terminate handler from its construction on; the fixture's destructor
// installs an empty handler, so the count belongs to one test only.
struct Ended {
    int count = 0;
    Ended() {
        // Captures this, so the object has to outlive any call of the handler; within one test
        // body it does.
        SetTerminateHandler([this] { ++count; });
    }
};

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT
private slots:
    void backupStatement_data();
    void backupStatement();
    void backupAsksBeforeOverwriting();
    void backupFails();
    void restoreRoundTrip();
    void restoreRefusals_data();
    void restoreRefusals();
    void restoreByAnotherProgramEndsThisOne();
    void databaseNameMustBePlain();
};

// folderRow is the folder of base row 18, empty meaning the row is absent; name is the file the
// save dialog returns.
void TestBackupRestore::backupStatement_data() {
    QTest::addColumn<QString>("folderRow");
    QTest::addColumn<QString>("name");
    QTest::newRow("base row 18") << "backup"
                                 << "Korm_CLGL_BK202405101015";
    QTest::newRow("no base row 18: home folder") << ""
                                                 << "Korm_CLGL_BK202405101015";
    QTest::newRow("spaces, Chinese and a quote") << "backup"
                                                 << "车辆 备份 O'Neil.bak";
}

void TestBackupRestore::backupStatement() {
    QFETCH(QString, folderRow);
    QFETCH(QString, name);
    CoreFixture f;
    f.createDM();
    QVERIFY(checkConnect());
    // Two spaces stand for an unset folder: after trimming it is empty, and the home folder is
    // proposed instead.
    BackupFolder = folderRow.isEmpty() ? QString("  ") : f.file(folderRow);
    const QString folder = folderRow.isEmpty() ? QDir::homePath() : f.file(folderRow);
    // Fixed clock: 2024-05-10 10:15:42 gives the proposed name Korm_CLGL_BK202405101015, with the
    // seconds dropped.
    tarvo::ui::Clock::setNow(QDateTime(QDate(2024, 5, 10), QTime(10, 15, 42)));
    const QString file = f.file("backup/" + name);
    FileDialog::setNextFileName(file);
    TfrmMain w;
    // Cleared after the main window is built, so only the statements caused by the click are
    // compared.
    DM->clearStatementLog();
    clickItem(w, "数据备份");

    const FileDialog::Request asked = FileDialog::requests().last();
    QCOMPARE(asked.kind, FileDialog::Save);
    QCOMPARE(asked.directory, QDir(folder).filePath("Korm_CLGL_BK202405101015"));
    QCOMPARE(BackupFolder.trimmed(), folder); // stays for the rest of the run
    // The file goes through QuotedStr, so the quote in O'Neil is doubled inside the literal and
    // the spaces and Chinese stay as they are.
    QCOMPARE(DM->statementLog(),
             QStringList{"Backup database CLGL to disk=" + QuotedStr(file) + " with init"});
    QCOMPARE(MessageBox::lastShown().text, QString("数据备份成功!"));
    QCOMPARE(MessageBox::lastShown().caption, QString("提示"));
    QVERIFY(QFileInfo(file).size() > 0);
}

void TestBackupRestore::backupAsksBeforeOverwriting() {
    CoreFixture f;
    f.createDM();
    QVERIFY(checkConnect());
    const QString file = f.file("backup/same minute");
    f.writeFile("backup/same minute", "old");
    TfrmMain w;
    DM->clearStatementLog();
    // Trailing spaces on the chosen name still match the existing file, so the overwrite question
    // is asked.
    FileDialog::setNextFileName(file + "  ");
    MessageBox::setNextAnswer(MessageBox::No);
    clickItem(w, "数据备份");
    const MessageBox::Shown asked = MessageBox::lastShown();
    QCOMPARE(asked.text, QString("文件已存在,请确认是否覆盖"));
    QCOMPARE(asked.caption, QString("确认"));
    QCOMPARE(asked.icon, MessageBox::Question);
    QCOMPARE(asked.buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
    // Answering No runs no statement and leaves the old file's bytes in place.
    QVERIFY(DM->statementLog().isEmpty());
    QCOMPARE(f.readFile("backup/same minute"), QByteArray("old"));

    FileDialog::setNextFileName(file);
    MessageBox::setNextAnswer(MessageBox::Yes);
    clickItem(w, "数据备份");
    QCOMPARE(DM->statementLog().size(), 1);
    QCOMPARE(MessageBox::lastShown().text, QString("数据备份成功!"));
    // The embedded engine writes an SQLite database file, whose header begins with this text.
    QVERIFY(f.readFile("backup/same minute").startsWith("SQLite format 3"));

    // An empty name from the dialog counts as cancel, so the log still holds only the earlier
    // backup.
    FileDialog::setNextFileName(QString()); // cancelled
    clickItem(w, "数据备份");
    QCOMPARE(DM->statementLog().size(), 1);
}

void TestBackupRestore::backupFails() {
    CoreFixture f;
    f.createDM();
    QVERIFY(checkConnect());
    TfrmMain w;
    FileDialog::setNextFileName(f.file("no/such/folder/b.bak"));
    // The failure is logged as a warning; declaring it here keeps QtTest from failing on an
    // unexpected message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Backup failed: "));
    clickItem(w, "数据备份");
    QCOMPARE(MessageBox::lastShown().text, QString("数据备份失败!"));
    // The table was empty before, so an empty list shows that queries still work after the failed
    // backup.
    QCOMPARE(plates(), QStringList()); // the program goes on with its connection
}

void TestBackupRestore::restoreRoundTrip() {
    CoreFixture f;
    f.createDM();
    QVERIFY(checkConnect());
    DM->ExecuteSql("insert into tblcar (dano, carno, dwname, opertor) values ('D001', '京A·12345', "
                   "'运输公司', 'Admin')");
    const QString backup = f.file("backup/Korm_CLGL_BK202405101015");
    TfrmMain w;
    FileDialog::setNextFileName(backup);
    clickItem(w, "数据备份");
    QCOMPARE(MessageBox::lastShown().text, QString("数据备份成功!"));
    DM->ExecuteSql("delete from tblcar where carno='京A·12345'");
    QCOMPARE(plates(), QStringList());

    // Installed only now, so the count covers the restore's terminate request alone.
    Ended ended;
    DM->clearStatementLog();
    FileDialog::setNextFileName(backup);
    clickItem(w, "数据恢复");
    QCOMPARE(FileDialog::requests().last().kind, FileDialog::Open);
    // The open dialog starts in the folder that the backup left in BackupFolder.
    QCOMPARE(FileDialog::requests().last().directory, BackupFolder.trimmed());
    QCOMPARE(DM->statementLog(), QStringList{restoreBatch(backup)});
    QCOMPARE(MessageBox::lastShown().text, QString("数据恢复成功,请重新运行程序!"));
    QCOMPARE(ended.count, 1);
    // After a restore no data comes back through this connection, only an empty list.
    QCOMPARE(plates(), QStringList()); // the connection stays closed: nothing comes back

    // The program started again shows the restored data.
    f.createDM();
    // A new DM and connection check act as the restarted program, which reads the restored file
    // and sees the deleted plate again.
    QVERIFY(checkConnect());
    QCOMPARE(plates(), QStringList{"京A·12345"});
}

// ends is the expected number of terminate requests; only the row whose batch reaches the engine
// expects one.
void TestBackupRestore::restoreRefusals_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("ends");
    QTest::newRow("no such file") << ""
                                  << "backup/none.bak"
                                  << "对不起,文件不存在,不能恢复!" << 0;
    QTest::newRow("not a backup") << ""
                                  << "backup/text.bak"
                                  << "数据恢复失败!" << 1;
    // The first occurrence of the database name, in any case, becomes "master": here it stands in
    // the password, so the second connection's login fails.
    QTest::newRow("name inside the password") << "my-ClGl-pw"
                                              << "backup/text.bak"
                                              << "打开Master表失败!" << 0;
}

void TestBackupRestore::restoreRefusals() {
    QFETCH(QString, password);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(int, ends);
    // The password is given to database init, so the connection from Sys.dll and the restore's
    // second connection both depend on it.
    CoreFixture f(CoreFixture::Database{password});
    f.createDM();
    QVERIFY(checkConnect());
    // A marker row that each case must find again after reconnecting, proving no refused restore
    // replaced the data.
    DM->ExecuteSql("insert into tblcar (dano, carno) values ('D9', 'KEEP')");
    f.writeFile("backup/text.bak", "this is no backup");
    TfrmMain w;
    Ended ended;
    FileDialog::setNextFileName(f.file(file));
    // Only the engine's refusal logs a warning; the other rows show their message without one.
    if (message == "数据恢复失败!")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Restore of CLGL refused"));
    clickItem(w, "数据恢复");
    QCOMPARE(MessageBox::lastShown().text, message);
    QCOMPARE(MessageBox::lastShown().caption, QString("提示"));
    QCOMPARE(ended.count, ends);
    f.createDM();
    QVERIFY(checkConnect());
    QCOMPARE(plates(), QStringList{"KEEP"});
}

void TestBackupRestore::restoreByAnotherProgramEndsThisOne() {
    CoreFixture f;
    f.createDM();
    QVERIFY(checkConnect());
    const QString backup = f.file("backup/b.bak");
    DM->ExecuteSql("Backup database CLGL to disk=" + QuotedStr(backup) + " with init");
    DM->ExecuteSql("insert into tblcar (dano, carno) values ('D1', 'STALE')");
    Ended ended;

    QProcess other; // another program restores the database while this one runs
    // TARVO_DB is the database tool, run as a separate process; restore replaces the database
    // under the fixture folder while this DM stays connected.
    other.start(TARVO_DB, {"restore", backup, "--dir", f.dir()});
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(other.exitCode(), 0);

    // STALE was inserted after the backup, so this update targets a database that has changed
    // under the open connection.
    const auto staleEdit = [] { DM->ExecuteSql("update tblcar set carno='LOST' where carno='STALE'"); };
    // The first statement after the outside restore throws, shows the notice and asks once to
    // terminate.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, staleEdit());
    QCOMPARE(MessageBox::lastShown().text, QString("数据库已被恢复,请重新运行程序!"));
    QCOMPARE(ended.count, 1);
    Query q;
    DM->OpenQuery("select * from tblcar", q); // every later statement fails too, without a second notice
    QVERIFY(!q.isOpen());
    QCOMPARE(ended.count, 1);
    f.createDM();
    QVERIFY(checkConnect());
    // Reconnected, the table is as the backup left it: STALE came after the backup and is gone.
    QCOMPARE(plates(), QStringList());
}

void TestBackupRestore::databaseNameMustBePlain() {
    CoreFixture f;
    // A name that carries a backup clause and a comment marker; the connection check must refuse
    // it rather than splice it into statements.
    const QString bad = "CLGL to disk='/tmp/x.bak' with init --";
    // Sys.dll holds CR LF separated key=value lines, encoded as the program reads them.
    f.writeFile("Sys.dll", encodeSysText(("DBServer=(local)\r\nDBName=" + bad + "\r\nPWD=\r\n").toUtf8()));
    f.createDM();
    QVERIFY(!checkConnect());
    QVERIFY2(MessageBox::lastShown().text.startsWith("对不起,数据库名"),
             qPrintable(MessageBox::lastShown().text));

    // Kept to prove that the refused dialog does not rewrite Sys.dll.
    const QByteArray sys = f.readFile("Sys.dll");
    TfrmConnectSet dialog;
    dialog.show();
    dialog.rzedtServerName->setText("(local)");
    dialog.rzedtDBName->setText("../../outside/victim");
    QTest::mouseClick(dialog.RzBitBtn1, Qt::LeftButton);
    QVERIFY(MessageBox::lastShown().text.startsWith("对不起,数据库名"));
    // Focus returns to the name field and the dialog stays open for correction.
    QCOMPARE(dialog.focusWidget(), dialog.rzedtDBName);
    QVERIFY(dialog.isVisible());
    QCOMPARE(f.readFile("Sys.dll"), sys);
    dialog.rzedtDBName->setText("CLGL");
    QTest::mouseClick(dialog.RzBitBtn1, Qt::LeftButton);
    // With a plain name the same dialog saves the settings and reports success.
    QCOMPARE(MessageBox::lastShown().text, QString("设置参数成功!"));
    // Sys.dll holds the sa password: readable by its owner only.
    QCOMPARE(int(QFileInfo(f.file("Sys.dll")).permissions()),
             int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
}

QTEST_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
