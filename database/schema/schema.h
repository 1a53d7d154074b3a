#pragma once
// The tables, views, indexes and first rows of a Vardel database.
//
// The schema is SQLite DDL sent through the engine's connection: identity columns are
// "autoid INTEGER PRIMARY KEY AUTOINCREMENT", datetimes are text "YYYY-MM-DD HH:MM:SS.SSS",
// decimal(18,2) values are REAL and every text column uses the engine's text collation
// (case- and trailing-space-insensitive, pinyin order).

#include "database/engine/procedure.h"

#include <QString>
#include <QStringList>

namespace tarvo::db {

class Connection;

// Creates every table, view and index of an empty database (one transaction).
// Throws tarvo::Error when an object already exists or a statement fails.
void createSchema(Connection& connection);

// Version of the schema createSchema makes (PRAGMA user_version). Files written before versions
// were kept carry 0 and are accepted when their shape is that of version 1.
inline constexpr int kSchemaVersion = 1;

// The tables a database file must hold to be accepted as a Vardel database.
QStringList schemaTables();
// Version, tables with their columns, and views: what RESTORE checks a file against.
SchemaShape schemaShape();

// The SMS sent log tsmslog: one row per message the program tried to send (fsdt time, opertor,
// carno, htele mobile, lb category, dt due date, nr message text, jg the gateway library's result,
// msgid the gateway's message ids). Created with the schema; databases made before it get it on
// their first send, so it is not among the tables a restored file must hold.
void ensureSmsLog(Connection& connection);

// First rows of a new database.
struct SeedOptions {
    QString adminPasswordCode; // cPWD of the "Admin" account: the encoded password ("" = empty password)
    QString backupFolder;      // cName of the tBase row "18" (default folder of backup and restore)
};

// Inserts the built-in "Admin" account, the tBase rows the program reads and a first set of
// dictionary entries (one transaction).
void seedDatabase(Connection& connection, const SeedOptions& options);

} // namespace tarvo::db
