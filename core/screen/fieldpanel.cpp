/*
 * Builds a grid of entry widgets from a table of Field rows, and reads, writes, clears and checks
 * them by field name. For each row the constructor appends a widget, a caption label and a red
 * mark label to three lists kept at the table's indexes. Each lookup by name goes through indexOf
 * and then reads that index. text, setText and clear choose their handling by qobject_cast, so the
 * order of the casts decides the branch for a widget that matches more than one class.
 */
#include "core/screen/fieldpanel.h"

#include "core/screen/parts.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <algorithm>

namespace tarvo::screen {

using tarvo::ui::MessageBox;
using namespace tarvo::widgets;

namespace {

QWidget* makeField(const Field& f, QWidget* parent) {
    QWidget* w = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Password: {
        auto* e = new QLineEdit(parent);
        if (f.kind == FieldKind::Password) {
            e->setEchoMode(QLineEdit::Password);
            e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // masked with '*'
        }
        w = e;
        break;
    }
    case FieldKind::Number:
    case FieldKind::Integer: {
        auto* e = new NumberEdit(parent);
        if (f.kind == FieldKind::Integer)
            e->setDecimals(0);
        w = e;
        break;
    }
    case FieldKind::Date:
        w = new DateEdit(parent);
        break;
    case FieldKind::Pick:
        w = new PickList(parent);
        break;
    case FieldKind::ButtonEdit:
        w = new ButtonEdit(parent);
        break;
    case FieldKind::Memo: {
        auto* memo = new QPlainTextEdit(parent);
        memo->setTabChangesFocus(true);
        // Three text lines plus 10 pixels: with a line spacing of 16 the memo is 58 pixels high.
        memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 3 + 10);
        keepTypedTextClean(memo, f.width); // typing stops at the width
        w = memo;
        break;
    }
    case FieldKind::Check:
        w = new QCheckBox(f.caption, parent);
        break;
    case FieldKind::Display:
        w = new QLabel(parent);
        break;
    }
    // A width of 0 leaves the length unlimited. Number edits take the limit but are left out of
    // the text cleaning.
    if (auto* line = qobject_cast<QLineEdit*>(w)) {
        if (f.width > 0)
            line->setMaxLength(f.width);
        if (!qobject_cast<NumberEdit*>(line))
            keepTypedTextClean(line);
    }
    w->setObjectName(f.name);
    return w;
}

} // namespace

void showRefusal(QWidget* parent, const QString& message, Refusal box) {
    if (box == Refusal::Plain)
        MessageBox::plain(parent, message);
    else
        MessageBox::information(parent, message);
}

// A field with column >= 0 goes to the next free row of that column and moves only that column
// down. Any other field flows left to right and advances the column cursor by its span. Each field
// column takes three layout columns: caption, widget and mark.
FieldPanel::FieldPanel(const QList<Field>& fields, int columns, QWidget* parent)
    : QWidget(parent)
    , m_fields(fields)
    , m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(12, 10, 12, 10);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(6);
    columns = qMax(1, columns);
    int row = 0, column = 0;
    QList<int> columnEnds(columns, 0); // the next free row of each column, for placed fields
    QList<QWidget*> enterFields;
    for (const Field& f : m_fields) {
        // A span of 0 becomes 1, and a span wider than the grid becomes the grid's width.
        const int span = qBound(1, f.span, columns);
        int at = row, cell = column;
        if (f.column >= 0) {
            cell = qMin(f.column, columns - 1);
            at = columnEnds[cell];
        } else {
            // Fields that flow row by row start under the columns placed before them.
            const int below = *std::max_element(columnEnds.cbegin(), columnEnds.cend());
            // Wraps when the flow row is still above a placed column's bottom, when newRow asks
            // for it on a row that already holds fields, or when the span would run past the last
            // column. With 3 columns, a span-2 field at column 2 gives 2 + 2 > 3 and wraps.
            if (row < below || (f.newRow && column > 0) || column + span > columns) {
                // Moves down one row only if the current row holds fields, and never above the
                // placed columns: row 0, column 1, with columns ending at row 3, gives row 3.
                row = qMax(row + (column > 0 ? 1 : 0), below);
                column = 0;
            }
            at = row;
            cell = column;
        }
        QWidget* w = makeField(f, this);
        QLabel* label = nullptr;
        if (f.kind == FieldKind::Check) {
            nameForScreenReaders(w, f.caption);
        } else {
            label = makeCaptionLabel(f.caption, w, this);
            m_grid->addWidget(label, at, cell * 3, Qt::AlignRight | Qt::AlignVCenter);
        }
        // A field in column 1 spanning 2 of 3 columns gets first = 4 and last = 7. The widget
        // covers layout columns 4 to 7, over column 2's caption slot, and its mark sits at 8.
        const int first = cell * 3 + 1;
        const int last = (cell + span - 1) * 3 + 1;
        m_grid->addWidget(w, at, first, 1, last - first + 1);
        auto* mark = new QLabel(f.marked ? QStringLiteral("*") : QString(), this);
        mark->setStyleSheet(QStringLiteral("color: red;"));
        mark->setFixedWidth(10);
        m_grid->addWidget(mark, at, last + 1);
        m_widgets.append(w);
        // Tick boxes append a null label, which keeps the three lists aligned with the table;
        // label() returns it and setFieldVisible skips it.
        m_labels.append(label);
        m_marks.append(mark);
        if (f.kind != FieldKind::Memo && f.kind != FieldKind::Display)
            enterFields.append(w);
        if (f.readOnly)
            w->setEnabled(false); // shown, never typed
        if (f.column >= 0)
            columnEnds[cell] = at + 1;
        else
            column += span;
    }
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c * 3 + 1, 1);
    enterMovesToNextField(this, enterFields);
}

// Linear search by name. An unknown name stops debug builds at the assertion and otherwise returns
// -1. widget() and label() turn -1 into null, but setFieldVisible and checkRequired index the
// lists with it, so names given to them must be in the table.
int FieldPanel::indexOf(const QString& name) const {
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name == name)
            return i;
    Q_ASSERT_X(false, "FieldPanel", qPrintable(QStringLiteral("no field ") + name));
    return -1;
}

void FieldPanel::setFieldVisible(const QString& name, bool visible) {
    const int i = indexOf(name);
    for (QWidget* w : {m_widgets[i], static_cast<QWidget*>(m_labels[i]), static_cast<QWidget*>(m_marks[i])})
        if (w)
            w->setVisible(visible);
}

QWidget* FieldPanel::widget(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_widgets[i];
}
QLabel* FieldPanel::label(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? nullptr : m_labels[i];
}
QLineEdit* FieldPanel::lineEdit(const QString& name) const {
    return qobject_cast<QLineEdit*>(widget(name));
}
NumberEdit* FieldPanel::numberEdit(const QString& name) const {
    return qobject_cast<NumberEdit*>(widget(name));
}
DateEdit* FieldPanel::dateEdit(const QString& name) const {
    return qobject_cast<DateEdit*>(widget(name));
}
PickList* FieldPanel::pickList(const QString& name) const {
    return qobject_cast<PickList*>(widget(name));
}
ButtonEdit* FieldPanel::buttonEdit(const QString& name) const {
    return qobject_cast<ButtonEdit*>(widget(name));
}
QPlainTextEdit* FieldPanel::memo(const QString& name) const {
    return qobject_cast<QPlainTextEdit*>(widget(name));
}
QCheckBox* FieldPanel::checkBox(const QString& name) const {
    return qobject_cast<QCheckBox*>(widget(name));
}

// A blank date gives an empty string, so isEmpty and checkRequired treat it as missing. A tick box
// gives "0" or "1" and is never empty, so a required tick box always passes.
QString FieldPanel::text(const QString& name) const {
    QWidget* w = widget(name);
    if (auto* date = qobject_cast<DateEdit*>(w))
        return date->isBlank() ? QString() : date->value().toString(QStringLiteral("yyyy-MM-dd"));
    if (auto* pick = qobject_cast<PickList*>(w))
        return pick->text().trimmed();
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return line->text().trimmed();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
        return memo->toPlainText().trimmed();
    if (auto* check = qobject_cast<QCheckBox*>(w))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text().trimmed();
    return {};
}

void FieldPanel::setText(const QString& name, const QString& text) {
    QWidget* w = widget(name);
    if (auto* date = qobject_cast<DateEdit*>(w)) {
        // Only the first ten characters are read, so a date-time text keeps its date part. Text
        // that doesn't parse as yyyy-MM-dd gives an invalid QDate.
        QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        date->setValue(d);
    } else if (auto* pick = qobject_cast<PickList*>(w)) {
        // Text that matches no entry clears the selection rather than keeping the previous one.
        if (!pick->selectText(text.trimmed()))
            pick->clearSelection();
    } else if (auto* number = qobject_cast<NumberEdit*>(w)) {
        bool ok = false;
        // Empty or non-numeric text clears the number rather than setting 0.
        const double value = text.trimmed().toDouble(&ok);
        if (ok)
            number->setValue(value);
        else
            number->clear();
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setPlainText(text);
    } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
        // Only "1", or "true" in any case, ticks the box; every other text, "0" included, unticks
        // it.
        check->setChecked(text == QLatin1String("1") ||
                          text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
    }
}

void FieldPanel::clear() {
    for (const Field& f : m_fields) {
        if (f.kind == FieldKind::Display)
            continue;
        QWidget* w = widget(f.name);
        if (auto* date = qobject_cast<DateEdit*>(w))
            date->clear();
        else if (auto* pick = qobject_cast<PickList*>(w))
            pick->clearSelection();
        else if (auto* number = qobject_cast<NumberEdit*>(w))
            number->clear();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            line->clear();
        else if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            memo->clear();
        else if (auto* check = qobject_cast<QCheckBox*>(w))
            check->setChecked(false);
    }
}

// Display fields and the table's read-only fields are skipped, so the read-only ones stay disabled
// as the constructor left them.
void FieldPanel::setEditable(bool editable) {
    m_editable = editable;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].kind != FieldKind::Display && !m_fields[i].readOnly)
            setReadOnlyLook(m_widgets[i], !editable);
}

// Names in order are looked up one by one, and an empty order checks every row in table order.
// Rows that aren't required are passed over, and a non-empty order leaves unnamed fields
// unchecked. The first empty required field ends the check.
bool FieldPanel::checkRequired(Refusal box, const QStringList& order) const {
    QList<int> indexes;
    for (const QString& name : order)
        indexes << indexOf(name);
    if (order.isEmpty())
        for (int i = 0; i < m_fields.size(); ++i)
            indexes << i;
    for (int i : indexes) {
        const Field& f = m_fields[i];
        if (!f.required.isEmpty() && isEmpty(f.name))
            return refuse(f.name, f.required, box);
    }
    return true;
}

bool FieldPanel::refuse(const QString& name, const QString& message, Refusal box) const {
    showRefusal(window(), message, box);
    if (QWidget* w = widget(name)) {
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->selectAll();
        w->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// Goes through the widgets in table order; read-only fields are disabled and so are skipped.
void FieldPanel::focusFirst() const {
    for (QWidget* w : m_widgets) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

} // namespace tarvo::screen
