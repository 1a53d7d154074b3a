#pragma once
// The vehicle archive as tables: the list's grid columns and query conditions, the card's fields
// with their kinds, captions and widths, and the card's required-field checks in the order the
// save runs them. The list (TFmCarnew) and the card (TFmcarinfo) are built from these tables.

#include "platform/widgets/datagrid.h"

#include <QList>
#include <QString>

namespace archive {

// ---- the archive list ------------------------------------------------------------------------

// The 36 grid columns of the archive list, in order.
const QList<tarvo::widgets::GridColumn>& listColumns();

// A query field of the list and the fragment its condition starts with (blanks included).
struct QueryField {
    QString objectName; // edtdano ...
    QString caption;    // "档案号" ...
    QString fragment;   // "  and dano  like "
};
// In screen order (the order of the query strip).
const QList<QueryField>& queryFields();
// The order in which the conditions are appended: indexes into queryFields().
const QList<int>& conditionOrder();

// The list statements: base + conditions + kOrderBy.
inline const QString kListBase = QStringLiteral("select * from tblcar where 1=1 ");
// After a change the list reloads with two blanks before the conditions.
inline const QString kChangedBase = QStringLiteral("select * from tblcar where 1=1  ");
// After "保存退出" of a new archive: the archives registered today.
inline const QString kTodayBase =
    QStringLiteral("select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),120) ");
inline const QString kOrderBy = QStringLiteral(" order by lrdt desc");

// A typed text as a LIKE pattern matching it anywhere: '%text%', quotes doubled. "%" and "_"
// typed by the user stay wildcards.
QString containsPattern(const QString& trimmedText);

// ---- the archive card ------------------------------------------------------------------------

enum class FieldKind {
    Text,   // one-line text
    Memo,   // several lines
    Unit,   // text with a find button (owner-unit picker)
    Pick,   // pick list, no typing
    Number, // number edit
    Date,   // date that may be blank
};

enum class CardGroup { Left, Right, Insurance };

struct CardField {
    QString objectName; // edtdah ...
    QString caption;    // "档 案 号：" ...
    FieldKind kind;
    CardGroup group;
    QString column;     // column of tblcar and parameter of provtblcar_add
    int width = 0;      // text: most characters the column takes; 0 for other kinds
    double maximum = 0; // number: largest value (the smallest is 0)
    int decimals = 2;   // number: decimals accepted
    bool required = false;
};

// Every field of the card, group by group, top to bottom; the insurance block row by row (policy
// number, amount, insurer, expiry date).
const QList<CardField>& cardFields();
const CardField* cardField(const QString& objectName);

// A required-field check of the save: when the field is empty or blank, the message is shown and
// the focus goes to the field.
struct RequiredCheck {
    QString objectName;
    QString message;
};
// In the order the save runs them.
const QList<RequiredCheck>& requiredChecks();

// Parameters of provtblcar_add after @bs, in call order, each the column of a card field (or
// opertor, filled with the user's name).
const QStringList& saveParameters();

} // namespace archive
