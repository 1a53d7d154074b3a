#pragma once
// Password change of the logged-in user (CurrentUserCode): the old password, the new one twice,
// at most 20 characters each. The new password is stored encoded (DM->EncodePassword), exactly as
// the login compares it; surrounding blanks are dropped, as the login drops them.

#include "core/screen/form.h"

class QLineEdit;
class QPushButton;

class TfrmPassword : public tarvo::screen::Form {
    Q_OBJECT
public:
    explicit TfrmPassword(QWidget* parent = nullptr);

    QLineEdit* edtOldPWD;
    QLineEdit* edtNewPWD;
    QLineEdit* edtNewPWD2;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // Checks the old password and the repeated new one, then stores it; closes Accepted only
    // after the password was changed.
    void btnOKClick();

private:
    bool change();
};
