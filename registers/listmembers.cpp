/*
 * Describes the five register list screens as data: each builder fills a ListMember with its
 * select statement, text filters and date ranges as SQL fragments, a today-only query, how
 * deletion asks, runs and reports, the double-click action, report template, grid columns and
 * footer summaries. listMember builds the five once and indexes them by Register value,
 * allRegisters gives the kinds in that same order, and listSpec copies the part the generic list
 * screen needs into a ListSpec.
 */
#include "registers/listmembers.h"

namespace registers {

namespace {

using Icon = tarvo::ui::MessageBox::Icon;
using tarvo::widgets::DataGrid;
using tarvo::widgets::GridColumn;
using Click = ListMember::DoubleClick;
using tarvo::screen::DateRange;
using tarvo::screen::TextFilter;

const QString kDay = QStringLiteral("yyyy-MM-dd");
const QString kMoment = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kMoney = QStringLiteral("0.00");
const QString kRows = QStringLiteral("条目数：0条");

// The vehicle columns every list starts with; the phone caption differs between members.
QList<GridColumn> vehicleColumns(const QString& unitCaption, const QString& phoneCaption) {
    return {{"车牌号", "carno", {}, 110},
            {"档案号", "dano", {}, 80},
            {unitCaption, "dwname", {}, 150},
            {"车主", "cz", {}, 70},
            {phoneCaption, "htele", {}, 100}};
}

// The four filters the maintenance, rating and accident lists share, with their own blanks.
QList<TextFilter> vehicleFilters(const char* dano, const char* dwname, const char* yyno) {
    // The plate fragment is the same everywhere; the other three are passed in because members
    // spell them with different spacing. Each fragment begins with " and", which the base
    // statement's where 1=1 allows.
    return {{"edtdano", "档案号", dano},
            {"edtcarno", "车牌号", " and a.carno like "},
            {"edtdw", "车属单位", dwname},
            {"edtyyno", "营运证号", yyno}};
}

// Takes every row column plus five vehicle columns from tblcar by an inner join, so rows whose
// plate is missing from tblcar are left out. The text ends with a blank so callers append the
// where clause directly: joinedSelect("tblcar_sg") + "where 1=1".
QString joinedSelect(const char* table) {
    return QStringLiteral("select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz  from %1 a inner join tblcar b on "
                          "a.carno=b.carno ")
        .arg(QLatin1String(table));
}

// Fills the identifying texts from UTF-8 literals; each builder then sets everything else.
ListMember named(Register kind, const char* className, const char* caption, const char* item, const char* tab,
                 const char* table) {
    ListMember m;
    m.kind = kind;
    m.className = QString::fromUtf8(className);
    m.caption = QString::fromUtf8(caption);
    m.sideBarItem = QString::fromUtf8(item);
    m.tabCaption = QString::fromUtf8(tab);
    m.table = QString::fromUtf8(table);
    return m;
}

ListMember maintenance() {
    ListMember m =
        named(Register::Maintenance, "TFmcar_wh", "车辆二级维护", "维护管理", "  维护保养", "tblcar_wh");
    // where 1=1 lets any set of filter and range fragments be appended, each starting with " and",
    // whichever are filled in.
    m.base = "select a.*,b.dwname,b.dano,b.yyno,b.cz,b.htele from tblcar_wh a inner join tblcar b on "
             "a.carno=b.carno where 1=1";
    m.orderBy = " order by a.lrdt desc";
    m.filters = vehicleFilters(" and b.dano like ", " and b.dwname like  ", " and b.yyno like ");
    m.filters << TextFilter{"edthgzno", "合格证号", " and a.hgzno like "}
              << TextFilter{"edtcz", "车主", " and b.cz like "};
    // convert(char(10), x, 120) cuts the SQL Server style-120 text to yyyy-mm-dd, so the range
    // compares whole days as text, both ends included by between.
    m.ranges = {{"维护日期", "dt1", "dt2", " and convert(char(10),a.whdt,120) between ", " and "}};
    m.requeryAfterAnyChange = true;
    m.deleteQuestion = "您是否要删除记录";
    m.deleteIcon = Icon::Information;
    // Maintenance alone deletes through a procedure, so it sets no deletePrefix, and it alone
    // catches a failing delete.
    m.deleteByProcedure = true;
    m.deleteMessage = "删除成功";
    m.messageFirst = true;
    m.catchDeleteFailure = true;
    m.doubleClick = Click::Change;
    m.reportTemplate = "carwh.frf";
    m.columns = vehicleColumns("所属单位", "手机号");
    m.columns << GridColumn{"营运证号", "yyno", {}, 100} << GridColumn{"合格证号", "hgzno", {}, 100}
              << GridColumn{"维修日期", "whdt", kDay, 90} << GridColumn{"维修类别", "lb", {}, 80}
              << GridColumn{"维修内容", "nr", {}, 160} << GridColumn{"维修里程", "lc", {}, 80}
              << GridColumn{"更换总成及零部件", "pj", {}, 160} << GridColumn{"维修单位", "wxdw", {}, 120}
              << GridColumn{"检验单位", "jydw", {}, 120} << GridColumn{"备注", "info", {}, 120}
              << GridColumn{"登记日期", "lrdt", kMoment, 140} << GridColumn{"登记员", "opertor", {}, 90};
    m.footer = {{"carno", DataGrid::Count, kRows}};
    return m;
}

ListMember rating() {
    ListMember m =
        named(Register::Rating, "TFmcar_pd", "车辆评定管理", "评定管理", "  等级评定", "tblcar_pd");
    m.base = "select a.*,b.dano,b.dwname,b.yyno,b.htele,b.cz from tblcar_pd a inner join tblcar b on "
             "a.carno=b.carno where 1=1";
    m.orderBy = " order by a.lrdt desc";
    m.filters = vehicleFilters(" and b.dano like ", " and b.dwname  like ", " and b.yyno like ");
    m.filters << TextFilter{"edtcz", "车主", " and b.cz like "};
    m.ranges = {{"评定日期", "dt1", "dt2", "  and  convert(char(10),pddt,120) between ", "  and  "}};
    // The today query keeps rows whose entry time lrdt falls on the server's current day, compared
    // as yyyy-mm-dd text.
    m.todayBase =
        joinedSelect("tblcar_pd") + "where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120)";
    m.todayOrderBy = " order by lrdt desc";
    m.requeryAfterAnyChange = true;
    m.deleteQuestion = "您是否确定要删除数据";
    m.deleteIcon = Icon::NoIcon;
    m.deleteByProcedure = false;
    // Ends at autoid= for the row's key, the key field listSpec names.
    m.deletePrefix = "delete from tblcar_pd where autoid=";
    m.deleteMessage = "数据删除成功";
    m.messageFirst = true;
    m.catchDeleteFailure = false;
    m.doubleClick = Click::Change;
    m.reportTemplate = "carpd.frf";
    m.columns = vehicleColumns("所属单位", "手机号码");
    m.columns << GridColumn{"评定日期", "pddt", kDay, 90} << GridColumn{"评定里程", "lc", {}, 80}
              << GridColumn{"评定等级", "dj", {}, 70} << GridColumn{"评定单位", "pddw", {}, 140}
              << GridColumn{"营运证号", "yyno", {}, 100} << GridColumn{"登记员", "opertor", {}, 90}
              << GridColumn{"登记时间", "lrdt", kMoment, 140} << GridColumn{"备注", "info", {}, 140};
    m.footer = {{"carno", DataGrid::Count, kRows}};
    return m;
}

ListMember accident() {
    ListMember m =
        named(Register::Accident, "TFmcar_sg", "车辆事故管理", "事故管理", "  事故管理", "tblcar_sg");
    m.base = joinedSelect("tblcar_sg") + "where 1=1";
    m.orderBy = " order by a.lrdt desc";
    m.filters = vehicleFilters(" and b.dano  like ", " and b.dwname like  ", " and b.yyno  like ");
    m.filters << TextFilter{"edtcz", "车主", " and b.cz like "};
    m.ranges = {{"事故日期", "dt1", "dt2", "  and  convert(char(10),sgdt,120) between ", "  and  "}};
    m.todayBase =
        joinedSelect("tblcar_sg") + "where convert(char(10),a.lrdt,120)=convert(char(10),getdate(),120)";
    m.todayOrderBy = " order by lrdt desc";
    m.requeryAfterAnyChange = true;
    m.deleteQuestion = "您是否确定要删除数据";
    m.deleteIcon = Icon::NoIcon;
    m.deleteByProcedure = false;
    m.deletePrefix = "delete from tblcar_sg where autoid=";
    m.deleteMessage = "数据删除完成";
    m.messageFirst = true;
    m.catchDeleteFailure = false;
    m.doubleClick = Click::Change;
    m.reportTemplate = "carsg.frf";
    m.columns = vehicleColumns("车属单位", "手机号码");
    m.columns << GridColumn{"事故日期", "sgdt", kDay, 90} << GridColumn{"营运证号", "yyno", {}, 100}
              << GridColumn{"事故地点", "address", {}, 140} << GridColumn{"事故性质", "sgxz", {}, 80}
              << GridColumn{"事故原因", "sgyy", {}, 140} << GridColumn{"车损情况", "shqk", {}, 140}
              << GridColumn{"直接经济损失", "jjss", {}, 90} << GridColumn{"死亡人数", "numsw", {}, 70}
              << GridColumn{"受伤人数", "numss", {}, 70} << GridColumn{"备注", "info", {}, 120}
              << GridColumn{"登记日期", "lrdt", kMoment, 140} << GridColumn{"登记员", "opertor", {}, 90};
    m.footer = {{"carno", DataGrid::Count, kRows}, {"jjss", DataGrid::Sum, "0"}};
    return m;
}

ListMember insurance() {
    ListMember m = named(Register::Insurance, "TFmcar_bx", "保险管理", "保险管理", "  保险管理", "tblcar_bx");
    // A left join against v_car keeps policies whose plate has no vehicle row, their b columns
    // null; a.*,b.* brings every column of both.
    m.base = "select a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where 1=1";
    m.orderBy = " order by lrdt DESC";
    m.filters = {{"edtdano", "保单号", " and a.bdno like "},
                 {"edtcarno", "车牌号", " and a.carno like "},
                 {"edtcz", "车主", " and b.cz like "},
                 {"edtssdw", "所属单位", " and b.dwname like "}};
    m.ranges = {{"投保日期", "dt1", "dt2", " and convert(char(10),a.dtbx,120) between  ", " and "},
                {"到期日期", "dq1", "dq2", " and convert(char(10),a.dtdq,120) between  ", " and "}};
    // Only insurance lists today fragments: the 保单号 filter and both range starts, written without
    // the a. prefix.
    m.todayFragments = {{"edtdano", " and bdno like "},
                        {"dt1", " and convert(char(10),dtbx,120) between  "},
                        {"dq1", " and convert(char(10),dtdq,120) between  "}};
    m.todayBase = "select  a.*,b.* from tblcar_bx a  left join v_car b on a.carno=b.carno where "
                  "convert(char(10),lrdt,120)=convert(char(10),getdate(),120)";
    m.todayOrderBy = " order by lrdt DESC";
    m.requeryAfterAnyChange = false;
    m.deleteQuestion = "您确定要删除数据吗？";
    m.deleteIcon = Icon::Information;
    m.deleteByProcedure = false;
    m.deletePrefix = "delete from tblcar_bx where autoid=";
    m.deleteMessage = "数据删除成功";
    // False here becomes refreshFirst true in listSpec, so insurance and review refresh before the
    // deletion message.
    m.messageFirst = false;
    m.catchDeleteFailure = false;
    // Insurance opens a query on double-click, review does nothing and the other three open
    // Change.
    m.doubleClick = Click::Query;
    m.reportTemplate = "carbx.frf";
    m.columns = vehicleColumns("所属单位", "手机号码");
    m.columns << GridColumn{"保单号", "bdno", {}, 130} << GridColumn{"经办人", "jbr", {}, 70}
              << GridColumn{"保险类别", "bxlb", {}, 70} << GridColumn{"保险公司", "bxgs", {}, 140}
              << GridColumn{"保险金额", "bxje", kMoney, 90} << GridColumn{"车船税", "ccs", kMoney, 80}
              << GridColumn{"投保日期", "dtbx", kDay, 90} << GridColumn{"到期日期", "dtdq", kDay, 90}
              << GridColumn{"备注", "info", {}, 120} << GridColumn{"登记时间", "lrdt", kMoment, 140}
              << GridColumn{"登记员", "opertor", {}, 90};
    // Grid captions come from this list, so they read 三者险保费 while the form's row says 三者; the
    // prefixes run in the same order as the form's save parameters.
    const QList<QPair<QString, QString>> items = {{"车损", "cs"}, {"三者险", "sz"}, {"车上人员", "csry"},
                                                  {"玻璃", "bl"}, {"盗抢险", "dq"}, {"自燃", "zr"},
                                                  {"免赔", "mp"}};
    // Besides the row count and the 保险金额 sum, each premium column gets a sum below, nine footers
    // in all; amount and remark columns get none.
    m.footer = {{"carno", DataGrid::Count, kRows}, {"bxje", DataGrid::Sum, kMoney}};
    for (const auto& [name, prefix] : items) {
        m.columns << GridColumn{name + "保费", prefix + "bf", kMoney, 80}
                  << GridColumn{name + "保额", prefix + "be", kMoney, 90}
                  << GridColumn{name + "备注", prefix + "info", {}, 100};
        m.footer << DataGrid::Summary{prefix + "bf", DataGrid::Sum, kMoney};
    }
    return m;
}

ListMember review() {
    ListMember m = named(Register::Review, "TFmcar_ns", "年审管理", "年审管理", "  年审管理", "tblcar_ns");
    m.base = "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where 1=1";
    m.orderBy = " order by lrdt DESC";
    m.filters = {{"edtcarno", "车牌号", " and a.carno like "},
                 {"edtcz", "车主", " and b.cz like "},
                 {"edtssdw", "所属单位", " and b.dwname like "}};
    m.ranges = {{"年审日期", "dt1", "dt2", " and convert(char(10),dtns,120) between ", " and "},
                {"到期日期", "dq1", "dq2", " and convert(char(10),dtdq,120) between ", " and "}};
    m.todayBase = "select a.*,b.* from tblcar_ns a left join v_car b on a.carno=b.carno where "
                  "convert(char(10),lrdt,120)=convert(char(10),getdate(),120)";
    m.todayOrderBy = " order by lrdt DESC";
    m.requeryAfterAnyChange = false;
    m.deleteQuestion = "您是否要删除数据？";
    m.deleteIcon = Icon::Information;
    m.deleteByProcedure = false;
    m.deletePrefix = "delete from tblcar_ns where autoid=";
    m.deleteMessage = "数据删除成功";
    m.messageFirst = false;
    m.catchDeleteFailure = false;
    m.doubleClick = Click::Nothing;
    m.reportTemplate = "carns.frf";
    m.columns = vehicleColumns("所属单位", "手机号码");
    m.columns << GridColumn{"年审费用", "je", kMoney, 80} << GridColumn{"经办人", "jbr", {}, 70}
              << GridColumn{"年审日期", "dtns", kDay, 90} << GridColumn{"下次年审日期", "dtdq", kDay, 100}
              << GridColumn{"登记日期", "lrdt", kMoment, 140} << GridColumn{"登记员", "opertor", {}, 90}
              << GridColumn{"备注", "info", {}, 160};
    m.footer = {{"carno", DataGrid::Count, kRows}, {"je", DataGrid::Sum, kMoney}};
    return m;
}

} // namespace

// Built on first call and indexed by int(kind), so the order must match the Register values and
// the order allRegisters returns.
const ListMember& listMember(Register kind) {
    static const QList<ListMember> members = {maintenance(), rating(), accident(), insurance(), review()};
    return members.at(int(kind));
}

QList<Register> allRegisters() {
    return {Register::Maintenance, Register::Rating, Register::Accident, Register::Insurance,
            Register::Review};
}

tarvo::screen::ListSpec listSpec(const ListMember& member) {
    tarvo::screen::ListSpec spec;
    // Drops the first letter of the class name: TFmcar_bx becomes Fmcar_bx.
    spec.objectName = member.className.mid(1);
    spec.caption = member.caption;
    spec.baseStatement = member.base;
    spec.filters = member.filters;
    spec.ranges = member.ranges;
    spec.orderBy = member.orderBy;
    spec.columns = member.columns;
    spec.footer = member.footer;
    // Every register table is keyed by autoid, the column each delete prefix ends on.
    spec.keyField = QStringLiteral("autoid");
    // Table, side-bar item, tab caption, today query, double-click, requery flag and delete method
    // are not copied into the spec.
    spec.tools = tarvo::screen::standardListTools();
    spec.deletion.question = member.deleteQuestion;
    spec.deletion.icon = member.deleteIcon;
    spec.deletion.done = member.deleteMessage;
    // Inverted: a member that shows its message first gets refreshFirst false.
    spec.deletion.refreshFirst = !member.messageFirst;
    spec.reportFile = member.reportTemplate;
    return spec;
}

} // namespace registers
