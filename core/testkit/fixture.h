#pragma once
// Test fixture of the application and its screens: a program folder in a temporary directory
// holding a fresh embedded database ("CLGL", Admin with the empty password) and its Sys.dll, the
// seams in test mode and cleared, and optionally DM connected to it. Linked as the library
// tarvo_core_testkit by the tests of core and of the screen libraries.

#include "core/dm.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class CoreFixture {
public:
    // How the database is made: the connection password given to "tarvo-db init" and, when
    // demoVehicles > 0, a demo fleet of that many vehicles loaded into it.
    struct Database {
        QString password;
        int demoVehicles = 0;
    };

    // Copies a template database, made once per test program for each kind, into a new program
    // folder. Without a database the folder starts empty.
    explicit CoreFixture(bool withDatabase = true);
    explicit CoreFixture(const Database& database);
    ~CoreFixture();

    QString dir() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;

    // Creates DM (not connected).
    TDM& createDM();
    // Creates DM and opens adoCon on the fixture's database (with its connection password).
    TDM& connectDM();
    // Runs a statement on adoCon (the database must be connected).
    void exec(const QString& sql);

private:
    void start(const Database* database);

    QTemporaryDir m_dir;
    QString m_password;
    std::unique_ptr<TDM> m_dm;
};

// Encoded file contents of Sys.dll holding the given plain text.
QByteArray encodeSysText(const QByteArray& plain);
