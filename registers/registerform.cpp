#include "registers/registerform.h"

#include "core/dm.h"
#include "core/screen/parts.h"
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

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;
using tarvo::widgets::ButtonEdit;
using tarvo::widgets::DateEdit;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace registers {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// A multi-line field that takes no more than its width in characters; Tab leaves it.
QPlainTextEdit* memo(QWidget* parent, int width) {
    auto* edit = new QPlainTextEdit(parent);
    edit->setTabChangesFocus(true);
    edit->setFixedHeight(52);
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit, width] {
        const QString text = edit->toPlainText();
        if (width <= 0 || text.size() <= width)
            return;
        edit->setPlainText(text.left(width));
        edit->moveCursor(QTextCursor::End);
    });
    return edit;
}

} // namespace

RegisterForm::RegisterForm(Register kind, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_table(formTable(kind)) {
    setObjectName(m_table.className.mid(1));
    setWindowTitle(m_table.caption);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    Image1 = tarvo::screen::makeBanner(this);
    outer->addWidget(Image1);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(12, 8, 12, 0);
    outer->addLayout(m_body);
    buildFields();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    SbEdit = new QPushButton(QStringLiteral("保存"), this);
    SbEdit->setObjectName(QStringLiteral("SbEdit"));
    SbClose = new QPushButton(QStringLiteral("退出"), this);
    SbClose->setObjectName(QStringLiteral("SbClose"));
    for (QPushButton* b : {SbEdit, SbClose}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(80);
        buttons->addWidget(b);
    }
    buttons->setContentsMargins(12, 4, 12, 0);
    outer->addStretch();
    outer->addLayout(buttons);
    connect(SbEdit, &QPushButton::clicked, this, &RegisterForm::SbEditClick);
    connect(SbClose, &QPushButton::clicked, this, &QDialog::reject);
}

RegisterForm::~RegisterForm() = default;

void RegisterForm::buildFields() {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    int row = 0;
    int column = 0;
    for (const FormField& f : m_table.fields)
        addField(f, grid, row, column);
    m_body->addLayout(grid);

    QList<QWidget*> oneLine;
    for (const FormField& f : m_table.fields)
        if (f.kind != FieldKind::Memo)
            oneLine << m_fields.value(f.objectName);
    tarvo::screen::enterMovesToNextField(this, oneLine);
    for (const NextDateRule& rule : m_table.nextDates) {
        auto* date = static_cast<DateEdit*>(m_fields.value(rule.dateField));
        connect(date, &DateEdit::valueChanged, this, [this, name = rule.dateField] { dateChanged(name); });
    }
}

void RegisterForm::addField(const FormField& f, QGridLayout* grid, int& row, int& column) {
    QWidget* widget = nullptr;
    switch (f.kind) {
    case FieldKind::Plate:
    case FieldKind::PlateTyped: {
        auto* plate = new ButtonEdit(this);
        plate->setTypingAllowed(f.kind == FieldKind::PlateTyped);
        plate->setMaxLength(f.width);
        connect(plate, &ButtonEdit::buttonClicked, this, &RegisterForm::pickVehicle);
        widget = plate;
        break;
    }
    case FieldKind::Pick:
        widget = new PickList(this);
        break;
    case FieldKind::Text: {
        auto* edit = new QLineEdit(this);
        edit->setMaxLength(f.width);
        widget = edit;
        break;
    }
    case FieldKind::Memo:
        widget = memo(this, f.width);
        break;
    case FieldKind::Date:
        widget = new DateEdit(this);
        break;
    case FieldKind::Number:
    case FieldKind::Integer: {
        auto* number = new NumberEdit(this);
        number->setDecimals(f.kind == FieldKind::Integer ? 0 : 4);
        number->setRange(f.kind == FieldKind::Integer ? 0 : -1e12, f.kind == FieldKind::Integer ? 2e9 : 1e12);
        number->setDisplayFormat(f.kind == FieldKind::Integer ? QString()
                                                              : QStringLiteral("#########0.####"));
        widget = number;
        break;
    }
    }
    widget->setObjectName(f.objectName);
    m_fields.insert(f.objectName, widget);
    auto* label = new QLabel(f.caption, this);
    label->setBuddy(widget);
    m_labels.insert(f.objectName, label);
    if (f.wide || f.kind == FieldKind::Memo) {
        if (column != 0)
            ++row;
        grid->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
        grid->addWidget(widget, row, 1, 1, 3);
        ++row;
        column = 0;
        return;
    }
    grid->addWidget(label, row, column * 2, Qt::AlignRight);
    grid->addWidget(widget, row, column * 2 + 1);
    column = 1 - column;
    if (column == 0)
        ++row;
}

QWidget* RegisterForm::field(const QString& name) const {
    if (QWidget* w = m_fields.value(name))
        return w;
    return findChild<QWidget*>(name);
}

QString RegisterForm::fieldText(const QString& name) const {
    QWidget* w = field(name);
    if (auto* date = qobject_cast<DateEdit*>(w))
        return date->isBlank() ? QString() : date->value().toString(kDayFormat);
    if (auto* pick = qobject_cast<PickList*>(w))
        return pick->text();
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText();
    return {};
}

QDate RegisterForm::fieldDate(const QString& name) const {
    auto* date = qobject_cast<DateEdit*>(field(name));
    return date ? date->value() : QDate();
}

void RegisterForm::setFieldValue(const QString& name, const QVariant& value, bool onlyPositive) {
    QWidget* w = field(name);
    if (auto* date = qobject_cast<DateEdit*>(w)) {
        date->setValue(value.isNull() ? QDate() : value.toDateTime().date());
    } else if (auto* pick = qobject_cast<PickList*>(w)) {
        if (!pick->selectText(value.toString().trimmed()))
            pick->clearSelection();
    } else if (auto* number = qobject_cast<NumberEdit*>(w)) {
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
    const auto done = qScopeGuard([this] { m_loading = false; });
    for (const FormStep& step : formSteps(m_kind, opening)) {
        switch (step.kind) {
        case FormStep::FillUnits:
        case FormStep::FillDictionary:
            DM->FillComboFromTable(qobject_cast<PickList*>(field(step.field)), step.value,
                                   step.kind == FormStep::FillUnits ? 0 : 1);
            break;
        case FormStep::Column:
        case FormStep::Positive:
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
            applyCategory();
            break;
        case FormStep::ApplyCategory:
            applyCategory();
            break;
        case FormStep::Disable:
            field(step.field)->setEnabled(false);
            break;
        }
    }
}

void RegisterForm::dateChanged(const QString& name) {
    if (m_loading)
        return;
    for (const NextDateRule& rule : m_table.nextDates) {
        if (rule.dateField != name)
            continue;
        const QDate date = fieldDate(name);
        if (date.isValid())
            static_cast<DateEdit*>(field(rule.nextField))->setValue(date.addDays(rule.days));
    }
}

void RegisterForm::pickVehicle() {
    auto* plate = qobject_cast<QLineEdit*>(field(QStringLiteral("edtcarno")));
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
        plate->setText(picker.qryData->isEmpty() ? QString()
                                                 : picker.qryData->fieldText(QStringLiteral("名称")));
    } catch (...) {
        if (m_table.pickerErrorIsError)
            MessageBox::error(this, QStringLiteral("其它错误!"));
        else
            MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

bool RegisterForm::runChecks() {
    for (const FieldCheck& check : m_table.checks) {
        const QString text = fieldText(check.field).trimmed();
        bool failed = false;
        switch (check.kind) {
        case FieldCheck::Empty:
            failed = text.isEmpty();
            break;
        case FieldCheck::EmptyWhenNamed:
            failed = text.isEmpty() && fieldText(check.other).contains(check.needle);
            break;
        case FieldCheck::NotLater:
            failed = fieldDate(check.field) <= fieldDate(check.other);
            break;
        case FieldCheck::RoundsToZero:
            failed = text.isEmpty() || roundHalfEven(text.toDouble()) == 0.0;
            break;
        }
        if (failed) {
            MessageBox::plain(this, check.message);
            if (check.focus)
                field(check.field)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    return true;
}

QVariant RegisterForm::paramValue(const SaveParam& param) const {
    switch (param.source) {
    case SaveParam::Trimmed:
        return fieldText(param.field).trimmed();
    case SaveParam::AsTyped:
        return fieldText(param.field);
    case SaveParam::Day: {
        const QString day = fieldText(param.field);
        return day.isEmpty() ? QVariant() : QVariant(day);
    }
    case SaveParam::Date: {
        const QDate date = fieldDate(param.field);
        return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant();
    }
    case SaveParam::NumberText: {
        const QString number = fieldText(param.field).trimmed();
        return number.isEmpty() ? QStringLiteral("0") : number;
    }
    case SaveParam::EditMode:
        return EditMode;
    case SaveParam::RecordId:
        return RecordId;
    case SaveParam::Operator:
        return CurrentUserName;
    case SaveParam::Literal:
        return param.field;
    case SaveParam::Now:
        return tarvo::ui::Clock::now();
    }
    return {};
}

void RegisterForm::SbEditClick() {
    if (!runChecks() || !checkBeforeSave())
        return;
    save();
}

void RegisterForm::save() {
    QList<QPair<QString, QVariant>> params;
    for (const SaveParam& p : m_table.params)
        params.append({p.name, paramValue(p)});
    const SaveOutcome& outcome = m_table.outcome;
    int result = 0;
    try {
        result = DM->CallProcedure(m_table.procedure, params);
    } catch (const tarvo::Error& e) {
        MessageBox::information(this, e.message());
        if (outcome.closeOnError)
            done(outcome.okOnError ? Accepted : Rejected);
        return;
    }
    if (!outcome.readsReturnValue) {
        MessageBox::information(this, outcome.successText);
        done(outcome.okOnSuccess ? Accepted : Rejected);
    } else if (result == 0) {
        MessageBox::information(this, outcome.failureText);
    } else if (result == 1) {
        MessageBox::information(this, outcome.successText);
        accept();
    }
}

void RegisterForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    tarvo::screen::loadPictures(Image1, nullptr);
    QWidget* over = m_table.overMainWindow && parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = over ? over->frameGeometry() : screen()->availableGeometry();
    move(area.center() - rect().center());
    if (QWidget* first = field(QStringLiteral("edtcarno")))
        first->setFocus(Qt::OtherFocusReason);
}

TFm_car_wh_add::TFm_car_wh_add(QWidget* parent)
    : RegisterForm(Register::Maintenance, parent) {}
TFmcar_pd_add::TFmcar_pd_add(QWidget* parent)
    : RegisterForm(Register::Rating, parent) {}
TFmcar_sg_add::TFmcar_sg_add(QWidget* parent)
    : RegisterForm(Register::Accident, parent) {}
TFmcar_ns_add::TFmcar_ns_add(QWidget* parent)
    : RegisterForm(Register::Review, parent) {}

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
    return nullptr;
}

} // namespace registers
