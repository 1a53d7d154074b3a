/*
 * Builds the per-test environment. The constructor puts the UI seams into test mode, clears their
 * recorded state and initialises the database layer. It then copies a template database folder
 * into the fixture's temporary directory and points the program folder at it. The template is made
 * only once per test program, by running the database tool's init on a static temporary directory,
 * so every later fixture just copies files. The destructor drops the DM first and then resets the
 * program folder, terminate handler, side-bar registrations and clock. exec goes through m_dm, so
 * createDM or connectDM must come before it.
 */
#include "fixture.h"

#include "core/application.h"
#include "core/screens.h"
#include "core/support/paramfile.h"
#include "database/procedures/procedures.h"
#include "database/tool/dbtool.h"
#include "platform/ui/clock.h"
#include "platform/ui/desktop.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/ui/testmode.h"

#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QtTest>

namespace {
// A database made once per test program; each fixture copies it.
QString templateDir() {
    // Static, so the directory and the database made in it last until the test program exits and
    // are shared by every fixture in it.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        QString out, err, in;
        QTextStream o(&out), e(&err), i(&in);
        // Output, error and input streams write to local strings; only the error text is used, in
        // the fatal message.
        const int code = tarvo::dbtool::run({QStringLiteral("init"), QStringLiteral("--dir"), dir.path()},
                                            dir.path(), {o, e, i});
        // A failed init stops the whole test program, because no fixture that asks for a database
        // could work without the template.
        if (code != 0)
            qFatal("tarvo-db init failed: %s", qPrintable(err));
        made = true;
    }
    return dir.path();
}

// Recursive copy of files and subfolders; QDir::NoDotAndDotDot keeps . and .. out of the listing
// so the recursion ends.
void copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        if (info.isDir())
            copyTree(info.filePath(), target);
        else
            QFile::copy(info.filePath(), target);
    }
}
} // namespace

CoreFixture::CoreFixture(bool withDatabase) {
    // The seams switch to test mode and drop their recorded requests and queued answers first, so
    // a previous test's leftovers do not reach this one.
    tarvo::ui::setTestMode(true);
    tarvo::ui::MessageBox::clear();
    tarvo::ui::ModalRunner::clear();
    tarvo::ui::FileDialog::clear();
    tarvo::ui::Desktop::clear();
    tarvo::ui::Clock::clear();
    tarvo::db::initialiseDatabaseLayer();
    if (withDatabase)
        copyTree(templateDir(), m_dir.path());
    // Set after the copy, so code that resolves files against the program folder sees the
    // database; with withDatabase false the folder is the empty temporary directory.
    SetProgramDir(m_dir.path());
    // An empty handler replaces any handler a previous test installed.
    SetTerminateHandler({});
}

CoreFixture::~CoreFixture() {
    // DM is destroyed first, while the program folder still points at the copy its connection
    // uses.
    m_dm.reset();
    SetProgramDir(QString());
    SetTerminateHandler({});
    ClearSideBarRegistrations();
    tarvo::ui::Clock::clear();
}

void CoreFixture::writeFile(const QString& relative, const QByteArray& bytes) const {
    const QString path = file(relative);
    // Creates missing parent folders, so a relative path like backup/text.bak works in a fresh
    // folder.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // On failure QVERIFY2 returns from this function with the path in the message, so nothing is
    // written.
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(bytes);
}

QByteArray CoreFixture::readFile(const QString& relative) const {
    QFile f(file(relative));
    // A missing or unreadable file gives an empty array instead of a test failure.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TDM& CoreFixture::createDM() {
    // Replaces any earlier DM and destroys it; tests call this again to act as a program that is
    // started anew.
    m_dm = std::make_unique<TDM>();
    return *m_dm;
}

TDM& CoreFixture::connectDM() {
    // Server (local), database CLGL and the empty password, which match the template made by init.
    createDM().OpenConnection(QStringLiteral("(local)"), QStringLiteral("CLGL"), QString());
    return *m_dm;
}

void CoreFixture::exec(const QString& sql) {
    // Dereferences m_dm directly, so a DM must exist and be connected first.
    m_dm->ExecuteSql(sql);
}

QByteArray encodeSysText(const QByteArray& plain) {
    QByteArray bytes = plain;
    // Encodes in place; the argument is copied first, so the caller's array stays plain.
    tarvo::EncodeParamFile(bytes);
    return bytes;
}
