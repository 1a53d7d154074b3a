#pragma once
// The starter's entry in the desktop session's autostart folder ($XDG_CONFIG_HOME/autostart, by
// default ~/.config/autostart): the session starts the starter at every login.
//
// The entry is written when it is missing or its Exec line is missing or blank; an entry whose
// Exec holds anything is left as it is, wherever it points (someone put it there on purpose).

#include <QString>

namespace tarvo::starter {

// $XDG_CONFIG_HOME/autostart/quillet.desktop (or ~/.config/autostart/quillet.desktop).
QString autostartEntryFile();

enum class Autostart {
    Written, // the entry now starts starterFile
    Kept,    // an entry with a command was there and stays
    Failed,  // the folder or the file could not be written (nothing changed)
};

// Makes the session start starterFile (in its own folder) at login, by the rule above.
Autostart registerAutostart(const QString& starterFile);

// Removes the entry when it starts starterFile; an entry pointing elsewhere stays. Returns whether
// an entry was removed.
bool unregisterAutostart(const QString& starterFile);

// The Exec value that runs that program: quoted, with the characters the desktop entry format
// reserves escaped.
QString desktopExec(const QString& program);

} // namespace tarvo::starter
