#pragma once
// The login window: the application's main form for the whole run, hidden after a successful
// login. Its picture carries the labels of the two caption-less buttons.

#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class Query;
class TfrmMain;

class TfrmLogin : public QWidget {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget* parent = nullptr);
    ~TfrmLogin() override;

    QLabel* Image1;
    QLineEdit* dxedtName;
    QLineEdit* dxedtPWD;
    QToolButton* sbtnLogin;
    QToolButton* sbtnCancel;
    Query* adoRS;

    // Handed over by the start-up.
    QString OrganisationName;
    QString MainPictureName; // kept; no screen shows it

    // Checks the account and the password, sets the current user and BackupFolder, creates and
    // shows the main window and remembers the login name. Every failure shows its message and
    // leaves the window open.
    void sbtnLoginClick();
    void sbtnCancelClick();

    // The main window created by the login (null before).
    TfrmMain* MainWindow() const { return m_main; }

protected:
    // Enter on a focused button clicks it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool login();
    TfrmMain* m_main = nullptr;
};
