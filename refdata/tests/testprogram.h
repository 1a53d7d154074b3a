#pragma once
// A program folder in a temporary directory with a freshly initialised database ("tarvo-db init"),
// a data module connected to it and the seams in test mode. One per test function.

#include "core/dm.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TestProgram {
public:
    // demoVehicles > 0 also loads the demo fleet.
    explicit TestProgram(int demoVehicles = 0);
    ~TestProgram();

    QString folder() const { return m_dir.path(); }

    // Runs a statement through the data module (fails the test on error).
    static void exec(const QString& sql, const QVariantList& params = {});
    // Rows of a query, each row's fields joined by "|" (NULL as ""); {"<failed>"} when it fails.
    static QStringList rows(const QString& sql);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
};

// The statements logged since the last clear that start with prefix.
QStringList loggedStartingWith(const QString& prefix);
