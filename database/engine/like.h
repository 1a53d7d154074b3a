#pragma once

struct sqlite3;

namespace tarvo::db {

// Replaces SQLite's LIKE by SQL Server's: "%", "_", the classes "[abc]", "[a-z]", "[^a]",
// an optional ESCAPE character; letters compare without regard to case.
void registerLike(sqlite3* db);

} // namespace tarvo::db
