#pragma once
// What each register entry form is made of, as data: its fields, the checks 保存 runs in order,
// the parameters of its save procedure, its next-date rule and what follows the save. The one
// form flow (RegisterForm) reads these tables; the insurance form adds its category rule on top.

#include <QList>
#include <QString>

namespace registers {

enum class FieldKind {
    Plate,      // plate number with the picker button; typing ignored
    PlateTyped, // plate number with the picker button; typing allowed
    Pick,       // drop-down list filled by the caller (dictionary or unit names)
    Text,       // one line
    Memo,       // several lines
    Date,       // a day, may be blank
    Number,     // decimal, shown as "#########0.####"
    Integer,    // whole number
};

struct FormField {
    QString objectName;
    QString caption;
    FieldKind kind;
    int width = 0;     // characters a text field takes (the parameter's width); 0 for other kinds
    bool wide = false; // takes a whole row of the form
};

// A check of 保存. Failing shows message in a plain box and puts the focus on field (unless
// focus is false).
struct FieldCheck {
    enum Kind {
        Empty,          // field empty (text with blanks removed)
        EmptyWhenNamed, // field empty while the text of other contains needle
        NotLater,       // field's date not later than the date of other (equal fails too)
        RoundsToZero,   // field empty, or its value rounded half to even is 0
    };
    Kind kind;
    QString field;
    QString message;
    QString other = {};
    QString needle = {};
    bool focus = true;
};

// A parameter of the save procedure, in the procedure's order.
struct SaveParam {
    enum Source {
        Trimmed,    // the field's text with blanks removed
        AsTyped,    // the field's text as it stands
        Day,        // the day as text yyyy-MM-dd; NULL when blank
        Date,       // the day as a date; NULL when blank
        NumberText, // the number as its field shows it; "0" when empty
        EditMode,
        RecordId,
        Operator, // the logged-in user's name
        Literal,  // the text in field
        Now,      // the moment of saving
    };
    QString name; // "@carno"
    Source source;
    QString field = {};
};

// The next date that follows a changed date: next = date + days (days, never calendar years).
struct NextDateRule {
    QString dateField;
    QString nextField;
    int days;
};

// What follows the procedure call.
struct SaveOutcome {
    bool readsReturnValue; // 0: failure message, stay; 1: success message, close with OK; else nothing
    QString successText;
    QString failureText = {};
    bool closeOnError = false; // a database error (its text shown) closes the form ...
    bool okOnError = false;    // ... with this result
    bool okOnSuccess = true;   // without a return value: the result after a successful call
};

struct FormTable {
    QString className;
    QString caption;
    bool overMainWindow;     // centred over the main window, otherwise on the screen
    bool pickerErrorIsError; // a failing vehicle picker shows the error icon, otherwise information
    QList<FormField> fields;
    QList<FieldCheck> checks;
    QString procedure;
    QList<SaveParam> params;
    QList<NextDateRule> nextDates;
    SaveOutcome outcome;
};

enum class Register;
// The table of the maintenance, rating, accident, annual review or insurance form.
const FormTable& formTable(Register kind);

// The value of a premium or amount as the amount check sees it: rounded to a whole number, halves
// to the even neighbour (0.5 -> 0, 1.5 -> 2, 2.5 -> 2).
double roundHalfEven(double value);

} // namespace registers
