#pragma once
// tarvo-db: the command-line companion of Tarvo (create a database, run T-SQL, back up, restore,
// edit Sys.dll, set a password, load a demo fleet). The commands live in this library so that
// tests and benchmarks call them directly; main.cpp only hands over the command line.

#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTextStream;

namespace tarvo::db {
class Connection;
}

namespace tarvo::dbtool {

// Exit codes of tarvo-db.
enum ExitCode {
    ExitOk = 0,      // the command did what it was asked
    ExitUsage = 1,   // unknown command or option, missing argument (usage text on stderr)
    ExitFailed = 2,  // the database or a file refused the work (message on stderr)
    ExitRefused = 3, // refused to overwrite: the database exists, or the demo found archives
};

struct Streams {
    QTextStream& out;
    QTextStream& err;
    QTextStream& in; // passwd reads the new password from here when --password is absent
};

// Runs one command line (without the program name). programDir is the default of --dir.
int run(const QStringList& arguments, const QString& programDir, Streams streams);

// The usage text printed by --help.
QString usage();

// Adds a demo fleet to an initialised database: counterparty units of the five types, `vehicles`
// archives with owners, due dates from overdue to a year ahead and their register histories.
// The same seed gives the same rows (relative to the engine clock's today). One transaction.
// Throws tarvo::Error when the database already holds archives.
void generateDemoFleet(db::Connection& connection, int vehicles, quint32 seed);

} // namespace tarvo::dbtool
