#pragma once
// The entry form of a register row: fields laid out from the form's table, the vehicle picker on
// the plate field, the next-date rule, and 保存 running the checks in order and then the save
// procedure once. The callers prepare it with the steps of formSteps (new row, row of a vehicle,
// change of a row), show it modally and free it.
//
//   TFmcar_pd_add form(this);
//   form.prepare(Opening::Change, Qry1);
//   if (ModalRunner::exec(form) == QDialog::Accepted) ...
//
// Every field's objectName is its system name (edtcarno, dtjc, numlc, ...); the buttons are SbEdit
// (保存) and SbClose (退出). Enter moves from a one-line field to the next field, Esc leaves; F4 in
// the plate field opens the vehicle picker. Built on the entry dialog base.

#include "core/screen/entrydialog.h"
#include "registers/formsteps.h"
#include "registers/formtables.h"

#include <QDate>

namespace tarvo::widgets {
class DataSet;
}

namespace registers {

class RegisterForm : public tarvo::screen::EntryDialog {
    Q_OBJECT
public:
    RegisterForm(Register kind, QWidget* parent);
    ~RegisterForm() override;

    Register kind() const { return m_kind; }
    const FormTable& table() const { return m_table; }

    // Inputs the caller sets (the steps set them): @bs of the maintenance save, and the autoid of
    // the row being changed (0 for a new row).
    int EditMode = 1;
    int RecordId = 0;

    // Runs the steps of the opening. row: the current row of the list (Change); plate and
    // category: what the reminder screen gives (NewForVehicle).
    void prepare(Opening opening, const tarvo::widgets::DataSet* row = nullptr, const QString& plate = {},
                 const QString& category = {});

    // A field by its system name, those of the table and those a form adds (nullptr when none).
    QWidget* input(const QString& name) const;
    // The field's text as the checks and the parameters see it: lists their chosen entry, dates
    // yyyy-MM-dd or empty, numbers as shown, texts as typed (not trimmed).
    QString fieldText(const QString& name) const;

    void pickVehicle();

protected:
    // The checks of the table, in order; then checkBeforeSave.
    bool check() override;
    // The save procedure once, and what follows it.
    void save() override;
    // Runs after the checks of the table passed; false ends the save (the insurance form's
    // duplicate check).
    virtual bool checkBeforeSave() { return true; }
    // The insurance category rule (no rule in the other forms).
    virtual void applyCategory() {}
    void showEvent(QShowEvent* event) override;

private:
    QVariant paramValue(const SaveParam& param) const;
    void setFieldValue(const QString& name, const QVariant& value, bool onlyPositive);
    void dateChanged(const QString& name);

    Register m_kind;
    const FormTable& m_table;
    bool m_loading = false;
};

// The system's classes of the five forms (the insurance form is in insuranceform.h).
class TFm_car_wh_add : public RegisterForm {
    Q_OBJECT
public:
    explicit TFm_car_wh_add(QWidget* parent = nullptr);
};
class TFmcar_pd_add : public RegisterForm {
    Q_OBJECT
public:
    explicit TFmcar_pd_add(QWidget* parent = nullptr);
};
class TFmcar_sg_add : public RegisterForm {
    Q_OBJECT
public:
    explicit TFmcar_sg_add(QWidget* parent = nullptr);
};
class TFmcar_ns_add : public RegisterForm {
    Q_OBJECT
public:
    explicit TFmcar_ns_add(QWidget* parent = nullptr);
};

// Creates the form of a register (the caller owns it).
RegisterForm* createRegisterForm(Register kind, QWidget* parent);

} // namespace registers
