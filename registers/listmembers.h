#pragma once
// What each of the five register lists puts into the one list flow (RegisterList): its statements
// and the fragments its query panel appends, its refresh and delete rules, its grid and its report
// template. Everything a member says is written once, here, as data.
//
// Statement of 查询:  base + for each filled text filter: fragment + "'%" + text + "%'"
//                     + for each complete range: fragment + "'" + start + "'" + joiner + "'" + end + "'"
//                     + orderBy
// After an addition with an OK result the same is built from the today statement (todayBase), with
// each filter's and range's today fragment where it has one, and todayOrderBy.

#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"

#include <QList>
#include <QString>

namespace registers {

enum class Register { Maintenance, Rating, Accident, Insurance, Review };

// A text field of the query panel (hint "查询：项目名称").
struct TextFilter {
    QString caption;
    QString field;         // objectName of the field
    QString fragment;      // appended before the quoted pattern, blanks as they stand
    QString todayFragment; // the fragment of the today statement; empty: the same
};

// A pair of date fields, captioned and joined by "至". A range adds its fragment only when the start
// field holds a date and the end field a date on or after it.
struct DateRange {
    QString caption;
    QString startField;
    QString endField;
    QString fragment;
    QString joiner;
    QString todayFragment; // empty: the same
};

struct ListMember {
    Register kind = Register::Maintenance;
    QString className;   // TFmcar_wh, ...
    QString caption;     // screen caption
    QString sideBarItem; // item of "◆ 车辆管理"
    QString tabCaption;  // caption of its workspace tab, blanks included
    QString table;       // the register's table

    QString base;
    QString orderBy;
    QList<TextFilter> filters;
    QList<DateRange> ranges;

    // After 新增: empty todayBase means no refresh at all; otherwise refresh with today's entries
    // when the form closed with OK.
    QString todayBase;
    QString todayOrderBy;
    // After 修改: true runs 查询 again whatever the form answered; false only after OK.
    bool requeryAfterAnyChange = false;

    // 删除: question in a box captioned "提示" with OK and Cancel and the given icon; then either
    // provcarwh_del (maintenance, deleteByProcedure) or deletePrefix + autoid through ExecuteSql;
    // then the message and 查询, in the order given by messageFirst. catchDeleteFailure shows the
    // database's error text instead of letting it reach the general error report.
    QString deleteQuestion;
    tarvo::ui::MessageBox::Icon deleteIcon = tarvo::ui::MessageBox::NoIcon;
    bool deleteByProcedure = false;
    QString deletePrefix;
    QString deleteMessage;
    bool messageFirst = false;
    bool catchDeleteFailure = false;

    enum class DoubleClick { Change, Query, Nothing };
    DoubleClick doubleClick = DoubleClick::Nothing;

    QString reportTemplate; // file name in the folder "rpt" of the program folder

    QList<tarvo::widgets::GridColumn> columns;
    QList<tarvo::widgets::DataGrid::Summary> footer;
};

// The description of one member; the same object for the whole run.
const ListMember& listMember(Register kind);
// All five, in the order of the side bar.
QList<Register> allRegisters();

} // namespace registers
