/*
 * Builds the archive list screen from a ListSpec: the base statement, six query fields whose
 * conditions are joined in their own order, 36 grid columns, a row-count footer, the deletion
 * texts and the report file. TFmCarnew hands that spec to the list screen base and overrides only
 * the row actions. Adding and changing each create a TFmcarinfo card on the stack, prepare it, run
 * it modally and reopen the list only when the card was accepted. Deleting runs one statement
 * keyed by the current row's file number. Printing passes the current row to the report layer.
 */
#include "archive/carnew.h"

#include "archive/carinfo.h"
#include "core/dm.h"
#include "platform/report/printing.h"
#include "platform/ui/modalrunner.h"

using tarvo::screen::ListSpec;

namespace {

// The list statements: base + conditions + ORDER BY.
const QString kListBase = QStringLiteral("select * from tblcar where 1=1 ");
// After a change the list reloads with two blanks before the conditions.
const QString kChangedBase = QStringLiteral("select * from tblcar where 1=1  ");
// After "保存退出" of a new archive: the archives registered today.
const QString kTodayBase =
    QStringLiteral("select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),120) ");

// The 36 grid columns in order: caption, column, width.
QList<tarvo::widgets::GridColumn> listColumns() {
    // One row of the table below. Keeping caption, column and width side by side makes the table's
    // order the grid's column order.
    struct Column {
        const char* caption;
        const char* field;
        int width;
    };
    // Built once, on the first call.
    static const Column columns[] = {
        {"车牌号", "carno", 90},
        {"档案号", "dano", 130},
        {"所属单位", "dwname", 160},
        {"车主", "cz", 70},
        {"手机号码", "htele", 100},
        {"营运证号", "yyno", 100},
        {"维护保养到期日期", "whdt", 120},
        {"等级评定到期日期", "hddt", 120},
        {"交强险到期日期", "jqxdt", 110},
        {"商业险到期日期", "syxdt", 110},
        {"承运险到期日期", "cyxdt", 110},
        {"年审到期日期", "nsdt", 100},
        {"电话", "tele", 100},
        {"地址", "address", 160},
        {"车型厂牌", "cxcp", 120},
        {"出厂日期", "dtcc", 90},
        {"运行日期", "dtyx", 90},
        {"里程", "lc", 80},
        {"吨位", "dw", 60},
        {"满载质量", "fullzl", 80},
        {"整备质量", "nullzl", 80},
        {"行车证号", "xczno", 100},
        {"合格证号", "hgzno", 100},
        {"登记员", "opertor", 70},
        {"外廊尺寸", "wlcc", 120},
        {"驱动型式", "qdfs", 80},
        {"燃油类别", "rylb", 80},
        {"额定功率", "edgl", 80},
        {"底盘号", "dpno", 130},
        {"发动机号", "fdjno", 110},
        {"发动机型号", "fdjxh", 100},
        {"车船税", "ccs", 70},
        {"颜色漆号", "ys", 80},
        {"百公里油耗", "bglyh", 90},
        {"备注", "info", 200},
        {"登记日期", "lrdt", 140},
    };
    QList<tarvo::widgets::GridColumn> out;
    for (const Column& c : columns) {
        // The captions are Chinese UTF-8 literals, so they go through fromUtf8. The column names
        // are plain ASCII.
        tarvo::widgets::GridColumn column{QString::fromUtf8(c.caption), QLatin1String(c.field)};
        column.width = c.width;
        // Only the registration time gets a display format here. Every other column keeps the
        // grid's default.
        if (column.field == QLatin1String("lrdt"))
            column.format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        out << column;
    }
    return out;
}

ListSpec archiveList() {
    ListSpec s;
    s.objectName = QStringLiteral("FmCarnew");
    s.caption = QStringLiteral("车辆档案信息");
    s.baseStatement = kListBase;
    // Each entry names a query field, its caption and the text its condition starts with. These
    // prefixes become part of the statement exactly as written, blanks included.
    s.filters = {
        {QStringLiteral("edtdano"), QStringLiteral("档案号"), QStringLiteral("  and dano  like ")},
        {QStringLiteral("edtcarno"), QStringLiteral("车牌号"), QStringLiteral("  and carno like ")},
        {QStringLiteral("edtyyno"), QStringLiteral("营运证号"), QStringLiteral("  and yyno  like ")},
        {QStringLiteral("edtxszno"), QStringLiteral("行驶证号"), QStringLiteral(" and xczno  like ")},
        {QStringLiteral("edtcz"), QStringLiteral("车主"), QStringLiteral("  and cz    like ")},
        {QStringLiteral("edtssdw"), QStringLiteral("所属单位"), QStringLiteral("  and dwname like ")}};
    // The driving permit's condition goes last.
    s.conditionOrder = {QStringLiteral("edtdano"), QStringLiteral("edtcarno"), QStringLiteral("edtyyno"),
                        QStringLiteral("edtcz"),   QStringLiteral("edtssdw"),  QStringLiteral("edtxszno")};
    s.filterColumns = 6;
    s.orderBy = QStringLiteral(" order by lrdt desc");
    s.columns = listColumns();
    // Counts the rows by file number. "条目数：0条" is what the footer shows before the first query.
    s.footer = {{QStringLiteral("dano"), tarvo::widgets::DataGrid::Count, QStringLiteral("条目数：0条")}};
    s.tools = tarvo::screen::standardListTools();
    // %1 is filled from the current row's carno, the field named just below.
    s.deletion.question = QStringLiteral("您是否要删除车牌号为：%1的记录");
    s.deletion.questionField = QStringLiteral("carno");
    s.deletion.done = QStringLiteral("数据删除完成");
    s.reportFile = QStringLiteral("car.frf");
    return s;
}

} // namespace

TFmCarnew::TFmCarnew(QWidget* parent)
    : ListScreen(archiveList(), parent) {}

TFmCarnew::~TFmCarnew() = default;

void TFmCarnew::addRecord() {
    // The card lives only for this call and is destroyed when addRecord returns, whatever its
    // result.
    TFmcarinfo card(this);
    card.PrepareNewArchive();
    // A new archive is shown among today's registrations. The user's current conditions and the
    // usual ordering still apply, e.g. kTodayBase + conditions() + " order by lrdt desc".
    if (tarvo::ui::ModalRunner::exec(card) == QDialog::Accepted)
        openList(kTodayBase + conditions() + spec().orderBy);
}

// After a change the list reloads (two blanks before the conditions) and its current row follows
// the plate number the card saved.
void TFmCarnew::editRecord() {
    TFmcarinfo card(this);
    // The card reads the list's current row as it is now; reopening the list only happens after
    // the card closes.
    card.LoadArchive(*query());
    if (tarvo::ui::ModalRunner::exec(card) != QDialog::Accepted)
        return;
    // The reopen comes first because reopening replaces the rows. Only then can the current row be
    // moved to the saved plate.
    openList(kChangedBase + conditions() + spec().orderBy);
    // The card still exists after exec, so its plate field (possibly changed in the card) can be
    // read here.
    query()->locate(QStringLiteral("carno"), card.plateNumber());
}

// A failing delete reaches the list's error policy: no notice, no reload.
bool TFmCarnew::deleteRow() {
    // Deletes by file number, so every tblcar row carrying that dano goes. QuotedStr keeps a quote
    // inside the number from ending the literal.
    DM->ExecuteSql(QStringLiteral("delete from tblcar where dano=") +
                   QuotedStr(currentText(QStringLiteral("dano"))));
    return true;
}

// 打印 (1) previews the archive sheet of the current row, 报表设计 (2) designs it.
void TFmCarnew::printReport(const QString& /*templateFile*/, int actionCode) {
    // The templateFile argument is not used. actionCode selects the action, 1 to preview and 2 to
    // design.
    tarvo::report::printArchive(this, actionCode, *query());
}
