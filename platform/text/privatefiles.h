#pragma once
// Files that hold the installation's secrets and data (Sys.dll, the database folder data/, the
// databases, their backups and safety copies) are readable and writable by their owner only, or
// by owner and group when the folder they are created in is shared with its group (the folder is
// writable by its group but not by others). Others never get any access.

#include <QByteArray>
#include <QString>

namespace tarvo {

// Mode bits for a new file / folder created in folder: 0600 or 0660, 0700 or 0770.
unsigned privateFileMode(const QString& folder);
unsigned privateDirMode(const QString& folder);

// Creates the folder (and missing parents) and gives every folder it created the private mode
// of its parent. Returns false when the folder cannot be made.
bool makePrivateDir(const QString& path);
// Gives an existing file (or folder) the private mode of the folder it is in. Files of other
// owners are left alone. Returns false when the mode cannot be changed.
bool restrictToOwner(const QString& path);
// Creates path as an empty file with the private mode when it does not exist yet (so that files
// made beside it from its mode, such as SQLite's journals, get the same). Throws tarvo::Error.
void createPrivateFile(const QString& path);
// Replaces path atomically (temporary file, then rename) with bytes, with the private mode from
// the first byte written. Throws tarvo::Error with the system's reason.
void writePrivateFile(const QString& path, const QByteArray& bytes);

} // namespace tarvo
