/*
 * Tests backup and restore as issued through Connection statements. Backups are written by BACKUP
 * DATABASE, and restores run as a batch on a "master" connection that selects id 0 on success or
 * -1 on refusal. CarDatabase declares the required schema shape, builds matching tables and rows,
 * and wraps the restore batch. The tests check that a refused file leaves the live file byte for
 * byte unchanged, that restores keep the installation's login, and that open connections are cut
 * off. They also check that leftovers and extra safety copies are removed and that files get
 * owner-only permissions.
 */
#include "connection.h"
#include "fixture.h"
#include "procedure.h"
#include "sqlite_engine.h"
#include "testsupport/files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

using namespace tarvo::db;
using tarvo::db::test::TempDatabase;

using tarvo::test::writeFile;

namespace {

// Single quotes in the path are doubled so the batch parses. Each step is followed by a check that
// selects id=-1 on error, and the batch ends with id=0, so the first row's id tells success from
// refusal.
QString restoreBatch(const QString& db, const QString& file) {
    QString quoted = file;
    quoted.replace("'", "''");
    return QStringList{" ALTER DATABASE " + db + " SET OFFLINE WITH ROLLBACK IMMEDIATE",
                       " if @@error<>0 begin select id=-1  end ",
                       " RESTORE DATABASE " + db + " FROM DISK='" + quoted + "' WITH REPLACE",
                       " if @@error<>0 begin select id=-1  end ",
                       " ALTER DATABASE " + db + " SET ONLINE WITH ROLLBACK IMMEDIATE",
                       " if @@error<>0 begin select id=-1  end ",
                       " select id=0 "}
        .join("\r\n");
}

// An unreadable file hashes to an empty array.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

QStringList plates(Connection& c) {
    const ResultSet rs = c.query("select carno from tblcar order by carno");
    QStringList out;
    for (int r = 0; r < rs.rowCount(); ++r) {
        out << rs.text(r, 0);
    }
    return out;
}

// The shape lists "tUnit" while the fixture creates "tunit", so restores that pass also show that
// names are matched regardless of case.
SchemaShape carSchema(int version = 1) {
    SchemaShape shape;
    shape.version = version;
    shape.tables = {{"tblcar", {"carno", "img"}}, {"tUnit", {"cCode"}}};
    shape.views = {"v_car"};
    return shape;
}

struct CarDatabase : TempDatabase {
    CarDatabase() {
        // The shape is set before any table exists, so the later checks compare files against it.
        setRequiredSchema(carSchema());
        conn.execute("create table tblcar (carno varchar(20), img image)");
        conn.execute("create table tunit (cCode varchar(20))");
        conn.execute("create view v_car as select carno from tblcar");
        conn.execute("insert into tblcar values ('A1', ?), ('A2', null)", {QByteArray(5000, 'x')});
        test::enginePragma(conn, "user_version=1");
    }
    int restore(const QString& file, const QString& password = "sa pw") {
        Connection master;
        master.open({"(local)", "master", password, dir.path()});
        // Runs on a master connection with the given password and returns the id of the batch's
        // first row: 0 restored, -1 refused.
        return master.query(restoreBatch(params.database, file)).value(0, u"id").toInt();
    }
    QStringList safetyCopies() const {
        // Sorted oldest first, so first() is the earliest safety copy and last() the newest.
        return QDir(dir.path())
            .entryList({params.database + ".before-restore-*"}, QDir::Files, QDir::Time | QDir::Reversed);
    }
};

} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void backupStatementForms();
    void badFilesLeaveDatabaseAsItWas_data();
    void badFilesLeaveDatabaseAsItWas();
    void restoreKeepsTheInstallationsLogin();
    void legacyFilesCarryingTheirLogin();
    void refusesFilesOfAnotherShape_data();
    void refusesFilesOfAnotherShape();
    void olderVersionIsBroughtUp();
    void restoreCutsOffOpenConnections();
    void leftoversAndSafetyCopies();
    void filesAreOwnerOnly();
};

void TestBackup::roundTrip() {
    CarDatabase db;
    // The deletion of A1 and insertion of B9 after the backup must be undone by the restore, while
    // the safety copy keeps them.
    const QString backup = db.dir.filePath("Korm_CLGL_BK202401311015");
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    QVERIFY(QFile::exists(backup));
    db.conn.execute("delete from tblcar where carno='A1'");
    db.conn.execute("insert into tblcar values ('B9', null)");
    db.conn.close();

    QCOMPARE(db.restore(backup), 0);
    QCOMPARE(db.safetyCopies().size(), 1);
    db.conn.open(db.params);
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2"}));
    QCOMPARE(db.conn.query("select img from tblcar where carno='A1'").value(0, 0).toBytes(),
             QByteArray(5000, 'x'));
    QCOMPARE(test::enginePragma(db.conn, "integrity_check"), QString("ok"));

    // The safety copy holds the database as it was before the restore.
    Connection safety;
    // A database named X lives in X.db, so copying the safety copy under that name lets it be
    // opened as a database of its own.
    QFile::copy(db.dir.filePath(db.safetyCopies().first()), db.dir.filePath("SAFETY.db"));
    safety.open({"(local)", "SAFETY", "sa pw", db.dir.path()});
    QCOMPARE(plates(safety), (QStringList{"A2", "B9"}));

    // A restore while another connection keeps the database open: that connection is cut off.
    db.conn.execute("insert into tblcar values ('C3', null)");
    QCOMPARE(db.restore(backup), 0);
    // The still-open connection throws on its next statement instead of reading the replaced file.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, plates(db.conn));
    db.conn.open(db.params);
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2"}));
}

void TestBackup::backupStatementForms() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    // A lower-case database name and an N'' path are accepted. Without WITH INIT, writing over the
    // now-existing file is refused.
    db.conn.execute("BACKUP DATABASE clgl TO DISK = N'" + backup + "'");
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("Backup database CLGL to disk='" + backup + "'"));
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    // From an ordinary connection, only its own database may be backed up, and RESTORE is refused
    // entirely; a blank path is refused too.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("Backup database OTHER to disk='" +
                                                           db.dir.filePath("o.bak") + "' with init"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("Backup database CLGL to disk='" +
                                                           db.dir.filePath("no/such/dir/x") + "' with init"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             db.conn.execute("restore database CLGL from disk='" + backup + "'"));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("Backup database CLGL to disk=' ' with init"));

    Connection master;
    master.open({"(local)", "master", "sa pw", db.dir.path()});
    const QString viaMaster = db.dir.filePath("m.bak");
    // A master connection may back up any existing database by name.
    master.execute("Backup database CLGL to disk='" + viaMaster + "' with init");
    QVERIFY(QFile::exists(viaMaster));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, master.execute("Backup database NOPE to disk='" +
                                                          db.dir.filePath("n.bak") + "' with init"));
}

void TestBackup::badFilesLeaveDatabaseAsItWas_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "random";
    QTest::newRow("truncated backup") << "truncated";
    QTest::newRow("damaged page") << "damaged";
    QTest::newRow("foreign sqlite file") << "foreign";
    QTest::newRow("backup without a required table") << "missing-table";
    QTest::newRow("no such file") << "absent";
}

void TestBackup::badFilesLeaveDatabaseAsItWas() {
    QFETCH(QString, kind);
    CarDatabase db;
    const QString good = db.dir.filePath("good.bak");
    db.conn.execute("Backup database CLGL to disk='" + good + "' with init");
    QByteArray goodBytes;
    {
        QFile f(good);
        QVERIFY(f.open(QIODevice::ReadOnly));
        goodBytes = f.readAll();
    }
    const QString bad = db.dir.filePath("bad.bak");
    if (kind == "random") {
        QByteArray bytes(64 * 1024, Qt::Uninitialized);
        // A fixed seed keeps the random file the same on every run.
        QRandomGenerator gen(7);
        for (char& c : bytes) {
            c = char(gen.generate());
        }
        writeFile(bad, bytes);
    } else if (kind == "truncated") {
        writeFile(bad, goodBytes.left(goodBytes.size() / 2));
    } else if (kind == "damaged") {
        QByteArray bytes = goodBytes;
        // Overwrites the first 8 bytes of every 4096-byte block after the first, leaving the file
        // header readable.
        for (qsizetype page = 4096; page < bytes.size(); page += 4096) {
            for (qsizetype k = page; k < page + 8; ++k) {
                bytes[k] = char(0xA5);
            }
        }
        writeFile(bad, bytes);
    } else if (kind == "foreign") {
        TempDatabase other("OTHER");
        other.conn.execute("create table tblcar (carno varchar(20))");
        other.conn.execute("create table tunit (cCode varchar(20))");
        // Same tables as CLGL, but a different application_id marks it as another program's file.
        test::enginePragma(other.conn, "application_id=1");
        other.conn.execute("Backup database OTHER to disk='" + bad + "' with init");
    } else if (kind == "missing-table") {
        // The backup is taken while tunit is missing, then the live table is recreated, so only
        // the file lacks it.
        db.conn.execute("drop table tunit");
        db.conn.execute("Backup database CLGL to disk='" + bad + "' with init");
        db.conn.execute("create table tunit (cCode varchar(20))");
    }
    // Written after the bad file is made, so the live database differs from every candidate and a
    // wrongful restore would show.
    db.conn.execute("insert into tblcar values ('LIVE', null)");
    db.conn.close();
    const QByteArray before = fileHash(db.file());

    // The refusal names the file the user chose, not the private copy that was checked.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^Restore of CLGL refused: .*" + QRegularExpression::escape(bad)));
    // Each kind, including the "absent" kind that writes no file, must be refused with the file
    // hash unchanged, no safety copy and no staging file left.
    QCOMPARE(db.restore(bad), -1);
    QCOMPARE(fileHash(db.file()), before);
    QVERIFY(db.safetyCopies().isEmpty());
    db.conn.open(db.params);
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2", "LIVE"}));
    QCOMPARE(test::enginePragma(db.conn, "integrity_check"), QString("ok"));
    QVERIFY(!QFileInfo::exists(db.dir.filePath("CLGL.restore-staging")));
}

void TestBackup::restoreKeepsTheInstallationsLogin() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    // After this, the master login accepts only "x"; both the old and a wrong password fail.
    Connection::changeLoginPassword(db.params, "x");
    db.conn.close();
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection().open({"(local)", "master", "wrong", db.dir.path()}));
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection().open({"(local)", "master", "sa pw", db.dir.path()}));
    Connection master;
    master.open({"(local)", "master", "x", db.dir.path()});
    QCOMPARE(master.query(restoreBatch("CLGL", backup)).integer(0, 0), qint64(0));
    // Restoring into a name that does not exist yet also succeeds.
    QCOMPARE(master.query(restoreBatch("NEWDB", backup)).integer(0, 0), qint64(0));
    // The backup was made under the old password: the login stays the installation's.
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection().open({"(local)", "CLGL", "sa pw", db.dir.path()}));
    for (const char* name : {"CLGL", "NEWDB"}) {
        Connection restored;
        restored.open({"(local)", name, "x", db.dir.path()});
        QCOMPARE(plates(restored), (QStringList{"A1", "A2"}));
    }

    // A backup of another installation (its own sa password) restores under this login, and the
    // safety copy written before it restores as well.
    TempDatabase other("CLGL", "their password");
    other.conn.execute("create table tblcar (carno varchar(20), img image)");
    other.conn.execute("create table tunit (cCode varchar(20))");
    other.conn.execute("create view v_car as select carno from tblcar");
    other.conn.execute("insert into tblcar values ('THEIRS', null)");
    const QString theirs = db.dir.filePath("theirs.bak");
    other.conn.execute("Backup database CLGL to disk='" + theirs + "' with init");
    QCOMPARE(master.query(restoreBatch("CLGL", theirs)).integer(0, 0), qint64(0));
    Connection mine;
    mine.open({"(local)", "CLGL", "x", db.dir.path()});
    QCOMPARE(plates(mine), QStringList{"THEIRS"});
    QVERIFY_THROWS_EXCEPTION(tarvo::Error,
                             Connection().open({"(local)", "CLGL", "their password", db.dir.path()}));
    // The newest safety copy was written just before the restore of "theirs", so restoring it
    // brings back A1 and A2.
    const QString safety = db.dir.filePath(db.safetyCopies().last());
    QCOMPARE(master.query(restoreBatch("CLGL", safety)).integer(0, 0), qint64(0));
    mine.open({"(local)", "CLGL", "x", db.dir.path()});
    QCOMPARE(plates(mine), (QStringList{"A1", "A2"}));
}

void TestBackup::legacyFilesCarryingTheirLogin() {
    // A data folder of an installation made when the sa login (PBKDF2-SHA256, 10000 rounds) lived
    // inside each database file: its login becomes the installation's and leaves the file.
    CarDatabase db;
    // The raw handle is used because the guard refuses caller statements on tarvo_ tables.
    // Dropping tarvo_restore and deleting sa.login makes the folder look like an installation
    // whose login lived only inside the file.
    sqlite3* raw = sqliteHandle(db.conn);
    execSqlite(raw,
               "create table tarvo_login (name TEXT PRIMARY KEY, salt BLOB NOT NULL, hash BLOB NOT NULL, "
               "rounds INTEGER NOT NULL)");
    execSqlite(raw, "insert into tarvo_login values ('sa', x'000102030405060708090a0b0c0d0e0f', "
                    "x'9e376e590aa8a31f4ee1a134b8838ddfd08420b1a5c457d784f301dce3393fb8', 10000)");
    execSqlite(raw, "drop table tarvo_restore");
    db.conn.close();
    QVERIFY(QFile::remove(db.dir.filePath("sa.login")));

    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection().open({"(local)", "CLGL", "sa pw", db.dir.path()}));
    Connection c;
    // Opening with the file's password moves the login out. sa.login reappears, tarvo_login is
    // gone, and master accepts the same password.
    c.open({"(local)", "CLGL", "old pw", db.dir.path()});
    QVERIFY(QFile::exists(db.dir.filePath("sa.login")));
    QCOMPARE(scalarInt(sqliteHandle(c), "select count(*) from sqlite_master where name='tarvo_login'"),
             qint64(0));
    QCOMPARE(plates(c), (QStringList{"A1", "A2"}));
    Connection master;
    master.open({"(local)", "master", "old pw", db.dir.path()});
}

void TestBackup::refusesFilesOfAnotherShape_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing column") << "alter table tblcar drop column img"
                                    << "表 tblcar 缺少列 img";
    QTest::newRow("missing view") << "drop view v_car"
                                  << "缺少视图 v_car";
    QTest::newRow("view on a missing column")
        << "drop view v_car; create view v_car as select htele from tblcar"
        << "视图 v_car 不能使用";
    QTest::newRow("newer version") << "user_version=7"
                                   << "版本 7";
}

void TestBackup::refusesFilesOfAnotherShape() {
    QFETCH(QString, change);
    QFETCH(QString, reason);
    CarDatabase db;
    TempDatabase source("SRC");
    for (const char* sql :
         {"create table tblcar (carno varchar(20), img image)", "create table tunit (cCode varchar(20))",
          "create view v_car as select carno from tblcar", "insert into tblcar values ('OLD', null)"})
        source.conn.execute(sql);
    for (const QString& sql : change.split("; ")) {
        if (sql.startsWith("user_version"))
            test::enginePragma(source.conn, sql);
        else
            source.conn.execute(sql);
    }
    const QString bad = db.dir.filePath("shape.bak");
    source.conn.execute("Backup database SRC to disk='" + bad + "' with init");
    db.conn.close();
    const QByteArray before = fileHash(db.file());
    // The warning must carry the row's reason, so each kind of mismatch is told apart.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Restore of CLGL refused: .*" +
                                                          QRegularExpression::escape(reason)));
    QCOMPARE(db.restore(bad), -1);
    QCOMPARE(fileHash(db.file()), before);
    QVERIFY(db.safetyCopies().isEmpty());
}

void TestBackup::olderVersionIsBroughtUp() {
    // A file written before versions were kept (user_version 0) with the right shape is restored
    // and stamped with the current version.
    CarDatabase db;
    const QString old = db.dir.filePath("old.bak");
    test::enginePragma(db.conn, "user_version=0");
    db.conn.execute("Backup database CLGL to disk='" + old + "' with init");
    // The live database is at version 1 again, so the restored value shows the stamping and not
    // the live file.
    test::enginePragma(db.conn, "user_version=1");
    db.conn.close();
    QCOMPARE(db.restore(old), 0);
    db.conn.open(db.params);
    QCOMPARE(test::enginePragma(db.conn, "user_version"), QString("1"));
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2"}));
}

void TestBackup::restoreCutsOffOpenConnections() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    // Clears A1's image after the backup, so the restore visibly brings the image back.
    db.conn.execute("update tblcar set img=null where carno='A1'");
    int told = 0;
    db.conn.setRestoredHandler([&] { ++told; });
    Connection reader;
    reader.open(db.params);

    QCOMPARE(db.restore(backup), 0);
    const auto restoredError = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const tarvo::Error& e) {
            // Counts only the error whose message starts with the restored-database text; any
            // other error or no error gives false.
            return e.message().startsWith(QString::fromUtf8("数据库已被恢复"));
        }
        return false;
    };
    // The stale edit is refused instead of overwriting the restored row; so is every later statement.
    QVERIFY(restoredError([&] { db.conn.execute("update tblcar set img=null where carno='A1'"); }));
    QVERIFY(restoredError([&] { db.conn.query("select count(*) from tblcar"); }));
    QVERIFY(restoredError([&] { Transaction t(db.conn); }));
    // Three refused calls on db.conn, yet the restored handler runs exactly once.
    QCOMPARE(told, 1);
    QVERIFY(restoredError([&] { reader.execute("delete from tblcar"); }));

    Connection fresh;
    fresh.open(db.params);
    // Only A1's restored image is non-null; A2 was null in the backup.
    QCOMPARE(fresh.query("select count(*) from tblcar where img is not null").integer(0, 0), qint64(1));
    QCOMPARE(plates(fresh), (QStringList{"A1", "A2"}));
}

void TestBackup::leftoversAndSafetyCopies() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    // A killed backup leaves its partial file (and marker); a killed restore its staging copy.
    // A .partial is refused as an incomplete backup.
    QVERIFY(QFile::copy(backup, db.dir.filePath("copied.partial")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("incomplete backup"));
    QCOMPARE(db.restore(db.dir.filePath("copied.partial")), -1);
    QVERIFY(QFile::copy(backup, backup + ".partial"));
    QVERIFY(QFile::copy(backup, db.dir.filePath("CLGL.restore-staging")));
    // The marker file holds the path of the partial backup it belongs to.
    writeFile(db.dir.filePath("0123.backup-partial"), (backup + ".partial").toUtf8());
    // The next start of a command (any connection to the data folder) removes what nobody holds.
    Connection().open(db.params);
    QVERIFY(!QFile::exists(backup + ".partial"));
    QVERIFY(!QFile::exists(db.dir.filePath("CLGL.restore-staging")));
    QVERIFY(!QFile::exists(db.dir.filePath("0123.backup-partial")));
    QVERIFY(QFile::exists(backup));

    db.conn.close();
    // Seven restores each write a safety copy, but only five are kept; the free function lists the
    // same five.
    for (int i = 0; i < 7; ++i) {
        QCOMPARE(db.restore(backup), 0);
    }
    QCOMPARE(db.safetyCopies().size(), 5);
    QCOMPARE(safetyCopies(db.dir.path(), "CLGL").size(), 5);
}

void TestBackup::filesAreOwnerOnly() {
    CarDatabase db;
    QDir(db.dir.path()).mkdir("shared");
    QFile::setPermissions(db.dir.filePath("shared"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                         QFile::ReadGroup | QFile::WriteGroup |
                                                         QFile::ExeGroup);
    const QString own = db.dir.filePath("own.bak"), shared = db.dir.filePath("shared/g.bak");
    db.conn.execute("Backup database CLGL to disk='" + own + "' with init");
    db.conn.execute("Backup database CLGL to disk='" + shared + "' with init");
    db.conn.close();
    QCOMPARE(db.restore(own), 0);
    const auto mode = [](const QString& path) { return int(QFileInfo(path).permissions()); };
    // Qt sets both the Owner and User flags for a file owned by the running user, so both appear
    // in the expected mode.
    const int ownerOnly = int(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    for (const QString& f :
         {db.file(), own, db.dir.filePath("sa.login"), db.dir.filePath(db.safetyCopies().first())})
        QVERIFY2(mode(f) == ownerOnly, qPrintable(f));
    // A backup written into a group-shared folder keeps group read and write, without execute.
    QCOMPARE(mode(shared), ownerOnly | int(QFile::ReadGroup | QFile::WriteGroup));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
