#pragma once
// Test fixture of the application core: a program folder in a temporary directory holding a fresh
// embedded database ("CLGL", Admin with the empty password) and its Sys.dll, the seams in test
// mode and cleared, and optionally DM connected to it.

#include "core/dm.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class CoreFixture {
public:
    // Copies the template database made once per test program into a new program folder.
    explicit CoreFixture(bool withDatabase = true);
    ~CoreFixture();

    QString dir() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    void writeFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray readFile(const QString& relative) const;

    // Creates DM (not connected).
    TDM& createDM();
    // Creates DM and opens adoCon on the fixture's database.
    TDM& connectDM();
    // Runs a statement on adoCon (the database must be connected).
    void exec(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

// Encoded file contents of Sys.dll holding the given plain text.
QByteArray encodeSysText(const QByteArray& plain);
