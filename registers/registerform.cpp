/*
 * Builds and runs the entry form of a register row from its FormTable. entrySpec turns the table's
 * fields into the entry dialog base's layout, and the constructor then tunes the plate, number and
 * integer inputs and wires each next-date rule. prepare runs the FormSteps of an opening with
 * m_loading set, so filling fields does not fire those rules. On 保存 the base calls check, which
 * walks the table's checks in order and then checkBeforeSave. It then calls save, which builds the
 * parameters in table order, calls the procedure once and closes or stays open according to the
 * table's outcome.
 */
#include "registers/registerform.h"

#include "core/dm.h"
#include "core/screen/fieldpanel.h"
#include "platform/text/error.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dataset.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "refdata/grefer.h"
#include "registers/insuranceform.h"
#include "registers/listmembers.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>

using tarvo::ui::MessageBox;
using tarvo::widgets::ButtonEdit;
using tarvo::widgets::DateEdit;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace registers {

namespace {

// fieldText and therefore the checks and the Day parameter see dates in this form, for example a
// day as "yyyy-MM-dd".
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// The entry dialog base's table of a form: two fields a row, wide fields on a row of their own.
tarvo::screen::EntrySpec entrySpec(const FormTable& table) {
    using tarvo::screen::FieldKind;
    tarvo::screen::EntrySpec spec;
    // Drops the first character of the class name, so a name like "TFmcar_pd_add" gives the object
    // name "Fmcar_pd_add".
    spec.objectName = table.className.mid(1);
    spec.caption = table.caption;
    spec.columns = 2;
    // Must match the button name SbEdit that the form's header gives for 保存.
    spec.saveName = QStringLiteral("SbEdit");
    spec.pushButtons = true;
    spec.onError = tarvo::ui::OnError::OwnText; // the form reports the save's own failures itself
    for (const FormField& f : table.fields) {
        tarvo::screen::Field field;
        field.name = f.objectName;
        field.caption = f.caption;
        field.width = f.width;
        switch (f.kind) {
        case registers::FieldKind::Plate:
        case registers::FieldKind::PlateTyped:
            field.kind = FieldKind::ButtonEdit;
            break;
        case registers::FieldKind::Pick:
            field.kind = FieldKind::Pick;
            break;
        case registers::FieldKind::Text:
            field.kind = FieldKind::Text;
            break;
        case registers::FieldKind::Memo:
            field.kind = FieldKind::Memo;
            break;
        case registers::FieldKind::Date:
            field.kind = FieldKind::Date;
            break;
        case registers::FieldKind::Number:
            field.kind = FieldKind::Number;
            break;
        case registers::FieldKind::Integer:
            field.kind = FieldKind::Integer;
            break;
        }
        // A memo always takes a row of its own across both columns, even when the table does not
        // mark it wide.
        if (f.wide || f.kind == registers::FieldKind::Memo) {
            field.span = 2;
            field.newRow = true;
        }
        spec.fields << field;
    }
    return spec;
}

} // namespace

RegisterForm::RegisterForm(Register kind, QWidget* parent)
    : EntryDialog(entrySpec(formTable(kind)), parent)
    , m_kind(kind)
    , m_table(formTable(kind)) {
    for (const FormField& f : m_table.fields) {
        if (f.kind == FieldKind::Plate || f.kind == FieldKind::PlateTyped) {
            // The cast relies on entrySpec having made every Plate and PlateTyped field a
            // ButtonEdit.
            auto* plate = qobject_cast<ButtonEdit*>(input(f.objectName));
            plate->setTypingAllowed(f.kind == FieldKind::PlateTyped);
            // Silent keeps picker failures out of the general error report; pickVehicle reports
            // its own failures.
            tarvo::ui::connectAction(plate, &ButtonEdit::buttonClicked, this, &RegisterForm::pickVehicle,
                                     tarvo::ui::OnError::Silent);
        } else if (f.kind == FieldKind::Number) {
            auto* number = qobject_cast<NumberEdit*>(input(f.objectName));
            // Four decimals, matching the four optional decimal places of the display format.
            number->setDecimals(4);
            number->setDisplayFormat(QStringLiteral("#########0.####"));
        } else if (f.kind == FieldKind::Integer) {
            // The upper bound of 2e9 stays below the int maximum of 2147483647.
            qobject_cast<NumberEdit*>(input(f.objectName))->setRange(0, 2e9);
        }
    }
    // The lambda captures the field name by value, so each date input reports which rule source
    // changed.
    for (const NextDateRule& rule : m_table.nextDates)
        connect(qobject_cast<DateEdit*>(input(rule.dateField)), &DateEdit::valueChanged, this,
                [this, name = rule.dateField] { dateChanged(name); });
}

RegisterForm::~RegisterForm() = default;

// Looks in the table's field panel first, then among all child widgets by objectName, so fields a
// form builds itself are found too.
QWidget* RegisterForm::input(const QString& name) const {
    if (QWidget* w = fields()->widget(name))
        return w;
    return findChild<QWidget*>(name);
}

QString RegisterForm::fieldText(const QString& name) const {
    QWidget* w = input(name);
    if (auto* date = qobject_cast<DateEdit*>(w))
        return date->isBlank() ? QString() : date->value().toString(kDayFormat);
    if (auto* pick = qobject_cast<PickList*>(w))
        return pick->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText();
    // Also the result for an unknown name, since input returns nullptr and every cast then fails.
    return {};
}

void RegisterForm::setFieldValue(const QString& name, const QVariant& value, bool onlyPositive) {
    QWidget* w = input(name);
    if (auto* date = qobject_cast<DateEdit*>(w)) {
        // A null value blanks the date; any other value is read as a date-time and only its day is
        // kept.
        date->setValue(value.isNull() ? QDate() : value.toDateTime().date());
    } else if (auto* pick = qobject_cast<PickList*>(w)) {
        // When the text matches no entry, the selection is cleared rather than left on an earlier
        // choice.
        if (!pick->selectText(value.toString().trimmed()))
            pick->clearSelection();
    } else if (auto* number = qobject_cast<NumberEdit*>(w)) {
        // With onlyPositive, a stored 0 or a negative value shows as an empty field instead of a
        // number.
        if (value.isNull() || (onlyPositive && value.toDouble() <= 0))
            number->clear();
        else
            number->setValue(value.toDouble());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(value.toString());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
        text->setPlainText(value.toString());
    }
}

void RegisterForm::prepare(Opening opening, const tarvo::widgets::DataSet* row, const QString& plate,
                           const QString& category) {
    m_loading = true;
    // The guard resets m_loading even if a step throws, so the next-date rules do not stay
    // switched off.
    const auto done = qScopeGuard([this] { m_loading = false; });
    for (const FormStep& step : formSteps(m_kind, opening)) {
        switch (step.kind) {
        case FormStep::FillUnits:
        case FormStep::FillDictionary:
            DM->FillComboFromTable(qobject_cast<PickList*>(input(step.field)), step.value,
                                   step.kind == FormStep::FillUnits ? 0 : 1);
            break;
        case FormStep::Column:
        case FormStep::Positive:
            // Column and Positive steps do nothing for openings without a list row.
            if (row)
                setFieldValue(step.field, row->fieldByName(step.value), step.kind == FormStep::Positive);
            break;
        case FormStep::Clear:
            setFieldValue(step.field, {}, false);
            break;
        case FormStep::EditMode:
            EditMode = step.value.toInt();
            break;
        case FormStep::RecordId:
            // Zero for a step with no column name or no row, which marks a new row; otherwise the
            // row's value in the named column.
            RecordId = step.value.isEmpty() || !row ? 0 : row->fieldByName(step.value).toInt();
            break;
        case FormStep::Caption:
            setWindowTitle(step.value);
            break;
        case FormStep::Plate:
            setFieldValue(step.field, plate, false);
            break;
        case FormStep::Category:
            setFieldValue(step.field, category, false);
            // Category both sets the list and applies the rule at once, so the rule sees the
            // category just chosen.
            applyCategory();
            break;
        case FormStep::ApplyCategory:
            applyCategory();
            break;
        case FormStep::Disable:
            input(step.field)->setEnabled(false);
            break;
        }
    }
}

void RegisterForm::dateChanged(const QString& name) {
    // Skipped while prepare loads a row, so stored next dates are not overwritten by computed
    // ones.
    if (m_loading)
        return;
    for (const NextDateRule& rule : m_table.nextDates) {
        if (rule.dateField != name)
            continue;
        const QDate day = date(name);
        // An invalid day leaves the next field as it was. Otherwise, with rule.days 365, the next
        // field becomes 365 days after the chosen day. Several rules on one field all apply.
        if (day.isValid())
            qobject_cast<DateEdit*>(input(rule.nextField))->setValue(day.addDays(rule.days));
    }
}

void RegisterForm::pickVehicle() {
    auto* plate = qobject_cast<QLineEdit*>(input(QStringLiteral("edtcarno")));
    try {
        TfrmGRefer picker(this);
        picker.TableName = QStringLiteral("tblCar");
        picker.CodeField = QStringLiteral("dano");
        picker.NameField = QStringLiteral("carno");
        picker.CodeCaption = QStringLiteral("编号");
        picker.NameCaption = QStringLiteral("车牌号");
        picker.ExtraCondition = QString();
        if (tarvo::ui::ModalRunner::exec(picker) != QDialog::Accepted)
            return;
        // An empty picker result clears the plate; otherwise the plate takes the picker row's "名称"
        // field.
        plate->setText(picker.qryData->isEmpty() ? QString()
                                                 : picker.qryData->fieldText(QStringLiteral("名称")));
    } catch (...) {
        // Every exception is caught here; the table chooses only whether the same text appears as
        // an error or as information.
        if (m_table.pickerErrorIsError)
            MessageBox::error(this, QStringLiteral("其它错误!"));
        else
            MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

bool RegisterForm::check() {
    // The first failing check ends the save, so the order of the table decides which message
    // appears.
    for (const FieldCheck& check : m_table.checks) {
        const QString text = fieldText(check.field).trimmed();
        bool failed = false;
        switch (check.kind) {
        case FieldCheck::Empty:
            failed = text.isEmpty();
            break;
        case FieldCheck::EmptyWhenNamed:
            // Fails only when this field is empty and the other field's text contains the needle.
            failed = text.isEmpty() && fieldText(check.other).contains(check.needle);
            break;
        case FieldCheck::NotLater:
            // Equal days fail as well: the field's day must be strictly later than the other
            // field's day.
            failed = date(check.field) <= date(check.other);
            break;
        case FieldCheck::RoundsToZero:
            failed = text.isEmpty() || roundHalfEven(text.toDouble()) == 0.0;
            break;
        }
        if (failed) {
            if (!check.focus) {
                MessageBox::plain(this, check.message);
                return false;
            }
            return refuse(check.field, check.message);
        }
    }
    // Runs only after every table check has passed.
    return checkBeforeSave();
}

QVariant RegisterForm::paramValue(const SaveParam& param) const {
    switch (param.source) {
    case SaveParam::Trimmed:
        return fieldText(param.field).trimmed();
    case SaveParam::AsTyped:
        return fieldText(param.field);
    case SaveParam::Day: {
        const QString day = fieldText(param.field);
        // An empty date is sent as a null value, not as an empty string.
        return day.isEmpty() ? QVariant() : QVariant(day);
    }
    case SaveParam::Date: {
        const QDate day = date(param.field);
        // A valid day is sent as that day at 00:00.
        return day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant();
    }
    case SaveParam::NumberText: {
        const QString number = fieldText(param.field).trimmed();
        // An empty number is sent as the text "0".
        return number.isEmpty() ? QStringLiteral("0") : number;
    }
    case SaveParam::EditMode:
        return EditMode;
    case SaveParam::RecordId:
        return RecordId;
    case SaveParam::Operator:
        return CurrentUserName;
    case SaveParam::Literal:
        // For a literal, the field entry itself is the value sent.
        return param.field;
    case SaveParam::Now:
        return tarvo::ui::Clock::now();
    }
    return {};
}

void RegisterForm::save() {
    QList<QPair<QString, QVariant>> params;
    for (const SaveParam& p : m_table.params)
        params.append({p.name, paramValue(p)});
    const SaveOutcome& outcome = m_table.outcome;
    int result = 0;
    try {
        // The parameters go in table order. The procedure runs once per save, and its return value
        // matters only when the outcome reads it.
        result = DM->CallProcedure(m_table.procedure, params);
    } catch (const tarvo::Error& e) {
        MessageBox::information(this, e.message());
        if (outcome.closeOnError)
            done(outcome.okOnError ? Accepted : Rejected);
        return;
    }
    if (!outcome.readsReturnValue) {
        MessageBox::information(this, outcome.successText);
        // Without reading the return value, the form always shows the success text and closes,
        // with Accepted or Rejected as the outcome says.
        done(outcome.okOnSuccess ? Accepted : Rejected);
    } else if (result == 0) {
        // A return of 0 keeps the form open for correction. Any value other than 0 or 1 keeps it
        // open with no message.
        MessageBox::information(this, outcome.failureText);
    } else if (result == 1) {
        MessageBox::information(this, outcome.successText);
        accept();
    }
}

void RegisterForm::showEvent(QShowEvent* event) {
    EntryDialog::showEvent(event);
    // Spontaneous shows come from the window system, not from the program, and are skipped, so the
    // form is centred only when the program shows it.
    if (event->spontaneous())
        return;
    // The form centres on the parent's window when the table asks for it and there is a parent;
    // otherwise it centres on the screen's available area.
    QWidget* over = m_table.overMainWindow && parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    move(area.center() - rect().center());
}

TFm_car_wh_add::TFm_car_wh_add(QWidget* parent)
    : RegisterForm(Register::Maintenance, parent) {}
TFmcar_pd_add::TFmcar_pd_add(QWidget* parent)
    : RegisterForm(Register::Rating, parent) {}
TFmcar_sg_add::TFmcar_sg_add(QWidget* parent)
    : RegisterForm(Register::Accident, parent) {}
TFmcar_ns_add::TFmcar_ns_add(QWidget* parent)
    : RegisterForm(Register::Review, parent) {}

// The insurance form's class comes from insuranceform.h; the other four are defined above. Each
// only fixes the kind.
RegisterForm* createRegisterForm(Register kind, QWidget* parent) {
    switch (kind) {
    case Register::Maintenance:
        return new TFm_car_wh_add(parent);
    case Register::Rating:
        return new TFmcar_pd_add(parent);
    case Register::Accident:
        return new TFmcar_sg_add(parent);
    case Register::Insurance:
        return new TFmcar_bx_add(parent);
    case Register::Review:
        return new TFmcar_ns_add(parent);
    }
    // Reached only for a value outside the five enumerators.
    return nullptr;
}

} // namespace registers
