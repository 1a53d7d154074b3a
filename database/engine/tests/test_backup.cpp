#include "connection.h"
#include "fixture.h"
#include "procedure.h"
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

struct CarDatabase : TempDatabase {
    CarDatabase() {
        setRequiredTables({"tblcar", "tUnit"});
        conn.execute("create table tblcar (carno varchar(20), img image)");
        conn.execute("create table tunit (cCode varchar(20))");
        conn.execute("insert into tblcar values ('A1', ?), ('A2', null)", {QByteArray(5000, 'x')});
    }
    int restore(const QString& file, const QString& password = "sa pw") {
        Connection master;
        master.open({"(local)", "master", password, dir.path()});
        return master.query(restoreBatch(params.database, file)).value(0, u"id").toInt();
    }
    QStringList safetyCopies() const {
        return QDir(dir.path()).entryList({"*.before-restore-*"}, QDir::Files);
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
    void restoreChecksLogin();
};

void TestBackup::roundTrip() {
    CarDatabase db;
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
    QFile::copy(db.dir.filePath(db.safetyCopies().first()), db.dir.filePath("SAFETY.db"));
    safety.open({"(local)", "SAFETY", "sa pw", db.dir.path()});
    QCOMPARE(plates(safety), (QStringList{"A2", "B9"}));

    // A restore while another connection of this process keeps the database open.
    db.conn.execute("insert into tblcar values ('C3', null)");
    QCOMPARE(db.restore(backup), 0);
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2"}));
}

void TestBackup::backupStatementForms() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    db.conn.execute("BACKUP DATABASE clgl TO DISK = N'" + backup + "'");
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, db.conn.execute("Backup database CLGL to disk='" + backup + "'"));
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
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
        QRandomGenerator gen(7);
        for (char& c : bytes) {
            c = char(gen.generate());
        }
        writeFile(bad, bytes);
    } else if (kind == "truncated") {
        writeFile(bad, goodBytes.left(goodBytes.size() / 2));
    } else if (kind == "damaged") {
        QByteArray bytes = goodBytes;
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
        test::enginePragma(other.conn, "application_id=1");
        other.conn.execute("Backup database OTHER to disk='" + bad + "' with init");
    } else if (kind == "missing-table") {
        db.conn.execute("drop table tunit");
        db.conn.execute("Backup database CLGL to disk='" + bad + "' with init");
        db.conn.execute("create table tunit (cCode varchar(20))");
    }
    db.conn.execute("insert into tblcar values ('LIVE', null)");
    db.conn.close();
    const QByteArray before = fileHash(db.file());

    // The refusal names the file the user chose, not the private copy that was checked.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("^Restore of CLGL refused: .*" + QRegularExpression::escape(bad)));
    QCOMPARE(db.restore(bad), -1);
    QCOMPARE(fileHash(db.file()), before);
    QVERIFY(db.safetyCopies().isEmpty());
    db.conn.open(db.params);
    QCOMPARE(plates(db.conn), (QStringList{"A1", "A2", "LIVE"}));
    QCOMPARE(test::enginePragma(db.conn, "integrity_check"), QString("ok"));
    QVERIFY(!QFileInfo::exists(db.dir.filePath("CLGL.restore-staging")));
}

void TestBackup::restoreChecksLogin() {
    CarDatabase db;
    const QString backup = db.dir.filePath("b.bak");
    db.conn.execute("Backup database CLGL to disk='" + backup + "' with init");
    db.conn.changePassword("x");
    db.conn.close();
    QVERIFY_THROWS_EXCEPTION(tarvo::Error, Connection().open({"(local)", "master", "wrong", db.dir.path()}));
    Connection master;
    master.open({"(local)", "master", "x", db.dir.path()});
    // A new database is checked against the login of the backup itself.
    QCOMPARE(master.query(restoreBatch("NEWDB", backup)).integer(0, 0), qint64(-1));
    QCOMPARE(master.query(restoreBatch("CLGL", backup)).integer(0, 0), qint64(0));
    master.close();
    master.open({"(local)", "master", "sa pw", db.dir.path()});
    QCOMPARE(master.query(restoreBatch("NEWDB", backup)).integer(0, 0), qint64(0));
    Connection restored;
    restored.open({"(local)", "NEWDB", "sa pw", db.dir.path()});
    QCOMPARE(plates(restored), (QStringList{"A1", "A2"}));
}

QTEST_GUILESS_MAIN(TestBackup)
#include "test_backup.moc"
