#pragma once
// The stored procedures of a Vardel database, written in C++ over Connection, and the one
// call that prepares the database layer of a process.

namespace tarvo::db {

// Registers every stored procedure with the engine's registry. Calling it again is harmless.
void registerAllProcedures();

// Registers the procedures and the tables a restored file must hold. Call once at start-up
// (Tarvo, tarvo-db, tests); later calls do nothing.
void initialiseDatabaseLayer();

} // namespace tarvo::db
