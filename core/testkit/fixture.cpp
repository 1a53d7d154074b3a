/*
 * Prepares each core test. It switches the platform UI seams to test mode and clears what they
 * recorded. It points the program directory at a fresh temporary directory, optionally filled with
 * a copied database. Templates are built once per password and demo-vehicle count by the tarvo-db
 * tool and copied for every fixture, so no test changes a template. The destructor undoes the
 * program directory, the terminate handler, the side-bar registrations and the clock. createDM and
 * connectDM build the data module on top of that setup.
 */
#include "core/testkit/fixture.h"

#include "testsupport/files.h"

#include "core/application.h"
#include "core/screens.h"
#include "database/procedures/procedures.h"
#include "database/tool/dbtool.h"
#include "platform/text/paramfile.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/runningprograms.h"
#include "platform/ui/testmode.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtTest>

#include <map>
#include <utility>

namespace {
void runTool(const QStringList& arguments, const QString& dir) {
    QString out, err, in;
    QTextStream o(&out), e(&err), i(&in);
    // The tool's output goes to string buffers. A nonzero exit stops the whole test program with
    // qFatal and the error text.
    if (tarvo::dbtool::run(arguments + QStringList{QStringLiteral("--dir"), dir}, dir, {o, e, i}) != 0)
        qFatal("tarvo-db %s failed: %s", qPrintable(arguments.first()), qPrintable(err));
}

// A database made once per test program for each kind; each fixture copies it.
QString templateDir(const CoreFixture::Database& database) {
    // The temporary directories stay until the program exits, so each (password, vehicles) pair
    // runs init, and demo if needed, only once.
    static std::map<std::pair<QString, int>, std::unique_ptr<QTemporaryDir>> made;
    std::unique_ptr<QTemporaryDir>& dir = made[{database.password, database.demoVehicles}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        QStringList init{QStringLiteral("init")};
        if (!database.password.isEmpty())
            init << QStringLiteral("--password") << database.password;
        runTool(init, dir->path());
        // Demo vehicles are added only for a count above zero.
        if (database.demoVehicles > 0)
            runTool({QStringLiteral("demo"), QStringLiteral("--vehicles"),
                     QString::number(database.demoVehicles)},
                    dir->path());
    }
    return dir->path();
}

void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        // The copy recurses into subdirectories.
        if (info.isDir())
            copyTree(info.filePath(), target);
        else
            QFile::copy(info.filePath(), target);
    }
}
} // namespace

CoreFixture::CoreFixture(bool withDatabase) {
    // A default Database is used when withDatabase is set. Without it, the program directory stays
    // empty and m_password stays empty.
    const Database database;
    start(withDatabase ? &database : nullptr);
}

CoreFixture::CoreFixture(const Database& database) {
    start(&database);
}

void CoreFixture::start(const Database* database) {
    tarvo::ui::setTestMode(true);
    tarvo::ui::MessageBox::clear();
    tarvo::ui::ModalRunner::clear();
    tarvo::ui::FileDialog::clear();
    tarvo::ui::Desktop::clear();
    tarvo::ui::RunningPrograms::clear();
    tarvo::ui::Clock::clear();
    tarvo::db::initialiseDatabaseLayer();
    if (database) {
        copyTree(templateDir(*database), m_dir.path());
        m_password = database->password;
    }
    SetProgramDir(m_dir.path());
    SetTerminateHandler({});
}

CoreFixture::~CoreFixture() {
    m_dm.reset();
    SetProgramDir(QString());
    SetTerminateHandler({});
    ClearSideBarRegistrations();
    tarvo::ui::Clock::clear();
}

void CoreFixture::writeFile(const QString& relative, const QByteArray& bytes) const {
    tarvo::test::writeFile(file(relative), bytes);
}

QByteArray CoreFixture::readFile(const QString& relative) const {
    return tarvo::test::readFile(file(relative));
}

TDM& CoreFixture::createDM() {
    // Calling this again always yields a new data module.
    m_dm.reset(); // the new data module becomes DM only when no other is
    m_dm = std::make_unique<TDM>();
    return *m_dm;
}

TDM& CoreFixture::connectDM() {
    // The connection uses "(local)" and "CLGL" with the password of the copied database, which is
    // empty without one.
    createDM().OpenConnection(QStringLiteral("(local)"), QStringLiteral("CLGL"), m_password);
    return *m_dm;
}

void CoreFixture::exec(const QString& sql) {
    m_dm->ExecuteSql(sql);
}

QByteArray encodeSysText(const QByteArray& plain) {
    // The encoding works on a copy, so plain stays unchanged.
    QByteArray bytes = plain;
    tarvo::EncodeParamFile(bytes);
    return bytes;
}
