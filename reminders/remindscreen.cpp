/*
 * Lists vehicles' due items. CheckDue runs provcheck_cardq and stores the horizon; FormShow copies
 * the horizon into numday and calls SbQueryClick. SbQueryClick builds a v_carinfo query from the
 * strip and loads it into qry1, a ReminderList shown by cxGrid1. A change to any pick list or to
 * numday queries again, except while FormShow sets numday. A double-click on a row, or Enter in
 * the grid, opens the register form for that row's category and plate. While ProgressBar1 shows,
 * the controls and grid are disabled and Esc and close are refused.
 */
#include "reminders/remindscreen.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/errorreport.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "registers/openers.h"
#include "reminders/reminderlist.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace reminders {

using tarvo::ui::connectAction;
using tarvo::ui::OnError;
using tarvo::widgets::DataGrid;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace {

// Unlike the popup's kAll, this text has no parentheses.
const QString kAll = QStringLiteral("全部");

// Days of one unit of the horizon list.
int unitDays(const QString& unit) {
    if (unit == QStringLiteral("周"))
        return 7;
    if (unit == QStringLiteral("月"))
        return 30;
    return 1;
}

PickList* pickList(QWidget* parent, const QString& name, const QStringList& entries) {
    auto* list = new PickList(parent);
    list->setObjectName(name);
    list->addItems(entries);
    list->setCurrentIndex(0);
    return list;
}

} // namespace

// Each part is trimmed and then joined in this order: owner, plate, category, date.
QString SmsText(const QString& cz, const QString& carno, const QString& lb, const QString& dt) {
    return cz.trimmed() + QStringLiteral(":您好！您的牌号为：") + carno.trimmed() +
           QStringLiteral("的车，其") + lb.trimmed() + QStringLiteral("将于") + dt.trimmed() +
           QStringLiteral("到期。请对其办理，以免给您带来不便！");
}

TFrm_tx::TFrm_tx(QWidget* parent)
    : Form(parent)
    , qry1(new ReminderList(this)) {
    setObjectName(QStringLiteral("Frm_tx"));
    setWindowTitle(QStringLiteral("到期提醒"));
    setFixedSize(900, 580);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = tarvo::screen::makeBanner(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    outer->addWidget(Image1);
    buildStrip();
    outer->addWidget(pnlQuery);

    cxGrid1 = new DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns({{QStringLiteral("车牌号"), QStringLiteral("carno"), {}, 100},
                         {QStringLiteral("类别"), QStringLiteral("lb"), {}, 90},
                         {QStringLiteral("有效期限"), QStringLiteral("dt"), {}, 90},
                         {QStringLiteral("单位名称"), QStringLiteral("dwname"), {}, 200},
                         {QStringLiteral("车主"), QStringLiteral("cz"), {}, 80},
                         {QStringLiteral("手机号"), QStringLiteral("htele"), {}, 110},
                         {QStringLiteral("是否发送短息"), QStringLiteral("bs"), {}, 90, true}});
    // The footer counts rows by the carno column.
    cxGrid1->setFooter({{QStringLiteral("carno"), DataGrid::Count, QStringLiteral("条目数：0条")}});
    cxGrid1->setDataSet(qry1);
    cxGrid1->view()->setAccessibleName(QStringLiteral("到期提醒"));
    auto* body = new QVBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    body->addWidget(cxGrid1);
    outer->addLayout(body, 1);

    connectAction(cxGrid1, &DataGrid::cellDoubleClicked, this, &TFrm_tx::cxGrid1DBTableView1CellDblClick);
    // Enter in the grid takes the same path as a double-click, run under runAction.
    tarvo::screen::enterActivates(cxGrid1->view(), [this] {
        tarvo::ui::runAction(this, OnError::OtherError, [this] { cxGrid1DBTableView1CellDblClick(); });
    });
}

// Cuts qry1's signals to this form before destruction, so none arrive while the form is half
// destroyed.
TFrm_tx::~TFrm_tx() {
    disconnect(qry1, nullptr, this, nullptr);
}

void TFrm_tx::buildStrip() {
    pnlQuery = new QWidget(this);
    pnlQuery->setObjectName(QStringLiteral("pnlQuery"));
    auto* column = new QVBoxLayout(pnlQuery);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(4);
    auto* controls = new QWidget(pnlQuery);
    controls->setObjectName(QStringLiteral("pnlControls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    SbQuery = tarvo::screen::makeToolButton(controls, QStringLiteral("SbQuery"), QStringLiteral("查询"));
    sbExcel = tarvo::screen::makeToolButton(controls, QStringLiteral("sbExcel"), QStringLiteral("导出"));
    SpeedButton1 =
        tarvo::screen::makeToolButton(controls, QStringLiteral("SpeedButton1"), QStringLiteral("发短信"));
    edtcar = new QLineEdit(controls);
    edtcar->setObjectName(QStringLiteral("edtcar"));
    edtcar->setFixedWidth(110);
    cbb1 =
        pickList(controls, QStringLiteral("cbb1"),
                 {kAll, QStringLiteral("行驶证年审"), QStringLiteral("等级评定"), QStringLiteral("维护保养"),
                  QStringLiteral("交强险"), QStringLiteral("商业险"), QStringLiteral("承运险")});
    numday = new NumberEdit(controls);
    numday->setObjectName(QStringLiteral("numday"));
    numday->setDecimals(0);
    numday->setRange(0, 1000);
    numday->setFixedWidth(60);
    cbb2 = pickList(controls, QStringLiteral("cbb2"),
                    {QStringLiteral("天"), QStringLiteral("周"), QStringLiteral("月")});
    cbb3 = pickList(controls, QStringLiteral("cbb3"),
                    {kAll, QStringLiteral("已过期"), QStringLiteral("未过期")});
    tarvo::screen::nameForScreenReaders(cbb2, QStringLiteral("时间单位"));

    for (QToolButton* button : {SbQuery, sbExcel, SpeedButton1})
        row->addWidget(button);
    row->addSpacing(8);
    const QList<QPair<QString, QWidget*>> fields = {{QStringLiteral("车牌号"), edtcar},
                                                    {QStringLiteral("提醒类别"), cbb1},
                                                    {QStringLiteral("未来"), numday}};
    for (const auto& [caption, field] : fields) {
        row->addWidget(tarvo::screen::makeCaptionLabel(caption, field, controls));
        row->addWidget(field);
    }
    row->addWidget(cbb2);
    row->addWidget(tarvo::screen::makeCaptionLabel(QStringLiteral("是否过期"), cbb3, controls));
    row->addWidget(cbb3);
    row->addStretch();
    column->addWidget(controls);

    ProgressBar1 = new QProgressBar(pnlQuery);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->hide();
    column->addWidget(ProgressBar1);

    connectAction(SbQuery, &QToolButton::clicked, this, &TFrm_tx::SbQueryClick);
    // Export and messaging report their own errors (OwnText) rather than the general error text.
    connectAction(sbExcel, &QToolButton::clicked, this, &TFrm_tx::sbExcelClick, OnError::OwnText);
    connectAction(SpeedButton1, &QToolButton::clicked, this, &TFrm_tx::SpeedButton1Click, OnError::OwnText);
    // Enter in the plate field queries, as 查询 does; typing alone does not.
    connect(edtcar, &QLineEdit::returnPressed, SbQuery, &QToolButton::click);
    // m_showing stops a requery while FormShow is setting numday; FormShow then queries once
    // itself.
    const auto requery = [this] {
        if (!m_showing)
            SbQueryClick();
    };
    for (PickList* list : {cbb1, cbb2, cbb3})
        connectAction(list, &QComboBox::currentIndexChanged, this, requery);
    connectAction(numday, &NumberEdit::valueChanged, this, requery);
}

void TFrm_tx::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    if (!event->spontaneous())
        tarvo::ui::runAction(this, OnError::OtherError, [this] { FormShow(); });
}

void TFrm_tx::keyPressEvent(QKeyEvent* event) {
    // Esc closes the screen, except while messages are being sent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Esc is accepted even when the dialog stays open, so it never reaches Form.
        if (!ProgressBar1->isVisible())
            reject();
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}

void TFrm_tx::closeEvent(QCloseEvent* event) {
    if (ProgressBar1->isVisible())
        event->ignore();
    else
        Form::closeEvent(event);
}

// Stores days for FormShow even if the call fails. The procedure's result is returned as it is. On
// an exception the error is reported and 0 is returned, which RzGroup7Items0Click treats as
// nothing due.
int TFrm_tx::CheckDue(int days) {
    m_horizon = days;
    try {
        return DM->CallProcedure(QStringLiteral("provcheck_cardq"), {{QStringLiteral("@num"), days}});
    } catch (...) {
        tarvo::ui::reportError(std::current_exception(), this, OnError::OwnText);
        return 0;
    }
}

void TFrm_tx::FormShow() {
    tarvo::screen::loadPictures(Image1, nullptr);
    m_showing = true;
    numday->setValue(m_horizon);
    m_showing = false;
    SbQueryClick();
    cxGrid1->view()->setFocus();
}

// Clauses are appended after "where 1=1". Style 120 gives yyyy-mm-dd, which sorts like dates, so
// comparing the char(10) texts compares days. 已过期 keeps dates before today, 未过期 keeps today up to
// today plus the horizon, and 全部 keeps everything up to that end, overdue items included. numday 3
// with 周 makes the horizon 21.
QString TFrm_tx::QueryStatement() const {
    QString sql = QStringLiteral("select * from v_carinfo where 1=1");
    const QString plate = edtcar->text().trimmed();
    if (!plate.isEmpty())
        sql += QStringLiteral(" and carno like ") + QuotedLike(plate);
    if (cbb1->currentText() != kAll)
        sql += QStringLiteral(" and lb=") + QuotedStr(cbb1->currentText());
    // A number typed past the range counts as its end until the field clamps it.
    const qint64 count = qint64(qBound(0.0, numday->value(), 1000.0));
    // qint64 holds the product; at most 1000 × 30 gives 30000.
    const QString days = QString::number(count * unitDays(cbb2->currentText()));
    const QString state = cbb3->currentText();
    if (state == QStringLiteral("已过期"))
        sql += QStringLiteral(" and convert(char(10),dt,120)<convert(char(10),getdate(),120)");
    else if (state == QStringLiteral("未过期"))
        sql += QStringLiteral(" and convert(char(10),dt,120) between  convert(char(10),getdate(),120) and  "
                              "convert(char(10),dateadd(d,") +
               days + QStringLiteral(",getdate()),120)");
    else
        sql += QStringLiteral(" and convert(char(10),dt,120)<=convert(char(10),dateadd(d,") + days +
               QStringLiteral(",getdate()),120)");
    // Ordering by plate makes a vehicle's texts repeat on consecutive rows, which is the case the
    // pool's last-text check catches.
    return sql + QStringLiteral(" order by carno,dt");
}

// Clearing first means a failed or empty query leaves an empty list, not stale rows.
void TFrm_tx::SbQueryClick() {
    qry1->clear();
    Query rows;
    DM->OpenQuery(QueryStatement(), rows);
    if (rows.isOpen() && rows.rowCount() > 0)
        qry1->load(rows);
}

void TFrm_tx::sbExcelClick() {
    DM->ExportGridToExcel(cxGrid1);
}

// A row index below 0 means no current row. Only a result of -1 from OpenForReminder starts a
// requery.
void TFrm_tx::cxGrid1DBTableView1CellDblClick() {
    const int row = qry1->currentRow();
    if (row < 0)
        return;
    const QString carno = qry1->text(row, ReminderList::Carno).trimmed();
    const QString lb = qry1->text(row, ReminderList::Lb).trimmed();
    // The list is not reloaded after a form: a renewal shows at the next query.
    if (registers::OpenForReminder(lb, carno, this) == -1)
        SbQueryClick();
}

// Looks up the controls by the object name buildStrip gave them, so that name must stay
// "pnlControls".
void TFrm_tx::showProgress(int maximum) {
    ProgressBar1->setRange(0, maximum);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    pnlQuery->findChild<QWidget*>(QStringLiteral("pnlControls"))->setEnabled(false);
    cxGrid1->setEnabled(false);
}

void TFrm_tx::hideProgress() {
    ProgressBar1->hide();
    pnlQuery->findChild<QWidget*>(QStringLiteral("pnlControls"))->setEnabled(true);
    cxGrid1->setEnabled(true);
}

} // namespace reminders
