#pragma once
// The splash window: the design-time picture over the whole window, the progress text lblplan at
// the bottom left and the version text BerSion at the bottom right. It also runs the connection
// check of the start-up.

#include <QWidget>

class QLabel;

class TfrmSplash : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget* parent = nullptr);

    // Tests the connection with the parameters of Sys.dll and opens DM's adoCon. status is "0000"
    // when no connection was established (the reason has been shown in a message box), otherwise
    // the empty text.
    void CheckConnect(QString& status);

    // Loads a picture file into Image1; false (picture unchanged) when it cannot be read.
    bool LoadPicture(const QString& fileName);

    // The progress animation: about 2 seconds of 30 ms steps through the clock seam, one ">" more
    // per step in the first 49 steps, then 800 ms. Returns the number of steps made.
    int RunProgress();

    QLabel* Image1;
    QLabel* lblplan;
    QLabel* BerSion;

private:
    void placeStripTexts();
};
