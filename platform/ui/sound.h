#pragma once
// Sounds: asynchronous playback of a .wav file. In test mode nothing plays; the files asked for
// are recorded.

#include <QStringList>

namespace tarvo::ui {

class Sound {
public:
    // Starts playing the file and returns at once. Returns false when the file does not exist.
    // A new call replaces a sound still playing.
    static bool play(const QString& wavFile);

    // ---- tests -------------------------------------------------------------------------------
    static QStringList played();
    static void clear();
};

} // namespace tarvo::ui
