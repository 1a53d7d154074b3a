/*
 * Plays files through a single QSoundEffect, created on first use with the application as parent.
 * Every existing file asked for is recorded, in test mode too.
 */
#include "sound.h"

#include "testmode.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSoundEffect>
#include <QUrl>

namespace tarvo::ui {

namespace {
QStringList playedFiles;
QPointer<QSoundEffect> effect;
} // namespace

bool Sound::play(const QString& wavFile) {
    const QFileInfo info(wavFile);
    if (!info.isFile()) {
        return false;
    }
    // Missing files are rejected above, so they are never recorded.
    playedFiles.append(wavFile);
    if (isTestMode()) {
        return true;
    }
    if (!effect) {
        effect = new QSoundEffect(QCoreApplication::instance());
    }
    // Stopping before the source changes cuts off the sound still playing.
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    effect->play(); // plays as soon as the file is loaded
    return true;
}

QStringList Sound::played() {
    return playedFiles;
}

void Sound::clear() {
    playedFiles.clear();
}

} // namespace tarvo::ui
