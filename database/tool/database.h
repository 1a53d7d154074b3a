#pragma once
// Creating an embedded database file.

#include "database/engine/connection.h"

namespace tarvo::db {

// The file of database `name` in dataDir, whether it exists or not.
QString embeddedDatabasePath(const QString& dataDir, const QString& name);

// Creates an empty embedded database file for params (data folder, name, sa password), set up
// as the engine expects (application id, WAL, the sa password). Throws tarvo::Error when the
// file exists or cannot be created.
void createEmbeddedDatabase(const ConnectionParams& params);

} // namespace tarvo::db
