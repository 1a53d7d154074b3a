#pragma once
// What each of the five register lists puts into the one list flow (RegisterList, on the list
// screen base): its statements and the fragments its query panel appends, its refresh and delete
// rules, its grid and its report template. Everything a member says is written once, here, as
// data.
//
// Statement of 查询: base + the conditions of the query panel (the list screen base) + orderBy.
// After an addition with an OK result: todayBase + the same conditions, with the today fragments
// in place of the fragments they name + todayOrderBy.

#include "core/screen/listscreen.h"

#include <QHash>
#include <QList>
#include <QString>

namespace registers {

enum class Register { Maintenance, Rating, Accident, Insurance, Review };

struct ListMember {
    Register kind = Register::Maintenance;
    QString className;   // TFmcar_wh, ...
    QString caption;     // screen caption
    QString sideBarItem; // item of "◆ 车辆管理"
    QString tabCaption;  // caption of its workspace tab, blanks included
    QString table;       // the register's table

    QString base;
    QString orderBy;
    QList<tarvo::screen::TextFilter> filters; // (field, caption, fragment), blanks as they stand
    QList<tarvo::screen::DateRange> ranges;   // (caption, start, end, fragment, joiner)

    // After 新增: empty todayBase means no refresh at all; otherwise refresh with today's entries
    // when the form closed with OK.
    QString todayBase;
    QString todayOrderBy;
    QHash<QString, QString> todayFragments; // by filter field or range start field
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

// The list screen base's table of a member.
tarvo::screen::ListSpec listSpec(const ListMember& member);

} // namespace registers
