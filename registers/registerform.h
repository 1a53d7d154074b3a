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
// (保存) and SbClose (退出). Enter moves from a one-line field to the next field, Esc leaves.

#include "registers/formsteps.h"
#include "registers/formtables.h"

#include <QDate>
#include <QDialog>
#include <QHash>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tarvo::widgets {
class DataSet;
}

namespace registers {

class RegisterForm : public QDialog {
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

    // A field by its system name (nullptr when the form has none).
    QWidget* field(const QString& name) const;
    // The field's text as the checks and the parameters see it: lists their chosen entry, dates
    // yyyy-MM-dd or empty, numbers as shown.
    QString fieldText(const QString& name) const;
    QDate fieldDate(const QString& name) const;
    // The caption label of a field of the table.
    QLabel* labelOf(const QString& name) const { return m_labels.value(name); }

    QLabel* Image1;
    QPushButton* SbEdit;
    QPushButton* SbClose;

    void SbEditClick();
    void pickVehicle();

protected:
    // Runs after the checks of the table passed; false ends the save (the insurance form's
    // duplicate check).
    virtual bool checkBeforeSave() { return true; }
    // The insurance category rule (no rule in the other forms).
    virtual void applyCategory() {}
    // Where the insurance form adds its coverage group, below the fields.
    QVBoxLayout* body() const { return m_body; }
    void addField(const FormField& field, QGridLayout* grid, int& row, int& column);
    void showEvent(QShowEvent* event) override;

private:
    void buildFields();
    bool runChecks();
    QVariant paramValue(const SaveParam& param) const;
    void save();
    void setFieldValue(const QString& name, const QVariant& value, bool onlyPositive);
    void dateChanged(const QString& name);

    Register m_kind;
    const FormTable& m_table;
    QHash<QString, QWidget*> m_fields;
    QHash<QString, QLabel*> m_labels;
    QVBoxLayout* m_body = nullptr;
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
