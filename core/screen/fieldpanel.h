#pragma once
// Entry fields built from a field table: each row names the field (its objectName), its caption,
// its kind, the width of its column (typing stops there, so nothing is cut and no save fails on
// width), the message shown when a required field is empty, and its place in the grid. Captions
// are the fields' buddies and give them their accessible names; Enter moves to the next field
// (memo fields keep Enter for new lines). Typed and pasted control characters are dropped.
//
//   FieldPanel panel({{"rzedtUName", "单位名称：", FieldKind::Text, 50, "单位名称不能为空!", true},
//                     {"rzcmbUType", "单位类别：", FieldKind::Pick, 0, "单位类别不能为空!", true}},
//                    3, this);
//   panel.pickList("rzcmbUType")->addItem(...);
//   if (!panel.checkRequired(Refusal::Information)) return;   // box, focus on the field
//   QString name = panel.text("rzedtUName");                   // trimmed

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tarvo::widgets {
class ButtonEdit;
class DateEdit;
class NumberEdit;
class PickList;
} // namespace tarvo::widgets

namespace tarvo::screen {

enum class FieldKind {
    Text,       // one line (QLineEdit)
    Password,   // one line masked with '*'
    Number,     // decimal number that may be empty (NumberEdit)
    Integer,    // whole number that may be empty (NumberEdit, no decimals)
    Date,       // date that may be blank (DateEdit)
    Pick,       // drop-down list without typing (PickList)
    ButtonEdit, // text with a find button (ButtonEdit)
    Memo,       // several lines (QPlainTextEdit)
    Check,      // tick box; the caption is its text
    Display,    // a value shown by the program, never edited (QLabel)
};

struct Field {
    QString name;    // objectName
    QString caption; // label text as shown ("联 系 人：")
    FieldKind kind = FieldKind::Text;
    int width = 0;         // characters the column holds; 0: no limit
    QString required = {}; // message when empty on save; empty: not required
    bool marked = false;   // red "*" after the field
    bool readOnly = false; // never typed (a code, a pinyin code): disabled in every mode
    int span = 1;          // grid columns the field takes
    bool newRow = false;   // starts a new grid row
    int column = -1;       // fills this column top to bottom (a card of columns); -1: row by row,
                           // under the columns placed before
};

// How a refusal is shown: the plain box (application title, no icon) or the notice "提示".
enum class Refusal { Plain, Information };

class FieldPanel : public QWidget {
    Q_OBJECT
public:
    FieldPanel(const QList<Field>& fields, int columns, QWidget* parent = nullptr);

    const QList<Field>& table() const { return m_fields; }
    QWidget* widget(const QString& name) const;
    QLabel* label(const QString& name) const;
    // Shows or hides a field with its caption and mark; a row whose fields are all hidden takes no
    // room. A hidden field keeps its value.
    void setFieldVisible(const QString& name, bool visible);
    QLineEdit* lineEdit(const QString& name) const; // Text, Password, Number, Integer, ButtonEdit
    tarvo::widgets::NumberEdit* numberEdit(const QString& name) const;
    tarvo::widgets::DateEdit* dateEdit(const QString& name) const;
    tarvo::widgets::PickList* pickList(const QString& name) const;
    tarvo::widgets::ButtonEdit* buttonEdit(const QString& name) const;
    QPlainTextEdit* memo(const QString& name) const;
    QCheckBox* checkBox(const QString& name) const;
    QGridLayout* grid() const { return m_grid; }

    // A field's value as text: trimmed text, the chosen entry, a date as yyyy-MM-dd (empty when
    // blank), "1"/"0" for a tick box.
    QString text(const QString& name) const;
    bool isEmpty(const QString& name) const { return text(name).isEmpty(); }
    // Sets a field from text (a date from yyyy-MM-dd or a date-time text, a pick list by its
    // entry text, a tick box from "1"/"true").
    void setText(const QString& name, const QString& text);
    // Empties every field (tick boxes unticked).
    void clear();
    // Writable or read-only look for every field; read-only fields of the table stay read-only.
    void setEditable(bool editable);
    bool isEditable() const { return m_editable; }

    // Checks the required fields in table order, or in the given order of names: the first empty
    // one shows its message, takes the focus and ends the check with false.
    bool checkRequired(Refusal box, const QStringList& order = {}) const;
    // Shows message, focuses the field (its text selected) and returns false.
    bool refuse(const QString& name, const QString& message, Refusal box) const;
    // Focuses the first field that takes the focus.
    void focusFirst() const;

private:
    QList<Field> m_fields;
    QList<QWidget*> m_widgets;
    QList<QLabel*> m_labels;
    QList<QLabel*> m_marks;
    QGridLayout* m_grid;
    bool m_editable = true;
    int indexOf(const QString& name) const;
};

// Shows a refusal in the given box.
void showRefusal(QWidget* parent, const QString& message, Refusal box);

} // namespace tarvo::screen
