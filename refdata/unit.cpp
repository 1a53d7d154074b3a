/*
 * Shows the partner units stored in tUnit in a dialog and lets the user add, change, delete and
 * filter them. The constructor builds a banner, an entry panel, a grid bound to qryUnit and a tool
 * strip whose handlers all run through action(). reload() runs the list query with the class-wide
 * UnitFilter, picks the current row from m_rememberedCode, and showRow() copies that row into the
 * panel, but only while m_mode is Browse. Adding and changing make the panel writable and disable
 * the grid until save or cancel calls backToBrowse() and reload().
 */
#include "refdata/unit.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/text/pinyin.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/picklist.h"
#include "refdata/unitfilter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

// Static, so one filter is shared by every instance and kept between openings of the dialog.
// ToolButton9 sets it and ToolButton10 clears it; reload() appends it after the list statement.
QString TfrmUnit::UnitFilter;

namespace {

const QString kOpenFailed = QStringLiteral("打开往来单位表失败!");

// The trailing "WHERE 1=1 " lets reload() append UnitFilter directly and still gives valid SQL
// when the filter is empty. cLBName is the type caption shown in the grid; a cLB outside '01'–'05'
// yields NULL because the CASE has no ELSE.
const QString kListStatement = QStringLiteral(
    "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN '二级维护单位' WHEN '03' THEN "
    "'等级评定单位' WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END cLBName FROM tUnit "
    "WHERE 1=1 ");

void notice(QWidget* parent, const QString& text) {
    MessageBox::information(parent, text);
}

} // namespace

// Pairs of stored cLB code and shown caption; the combo keeps the code as item data, so showRow()
// and save() match and store the code, not the caption.
const QList<QPair<QString, QString>>& TfrmUnit::UnitTypes() {
    static const QList<QPair<QString, QString>> types = {
        {QStringLiteral("01"), QStringLiteral("车辆所属单位")},
        {QStringLiteral("02"), QStringLiteral("二级维修单位")},
        {QStringLiteral("03"), QStringLiteral("等级评定单位")},
        {QStringLiteral("04"), QStringLiteral("车辆质检单位")},
        {QStringLiteral("05"), QStringLiteral("保险公司")}};
    return types;
}

TfrmUnit::TfrmUnit(QWidget* parent)
    : Form(parent)
    , qryUnit(new Query(this)) {
    setObjectName(QStringLiteral("frmUnit"));
    setWindowTitle(QStringLiteral(" 往来单位信息"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = tarvo::screen::makeBanner(this);
    outer->addWidget(Image1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlEntry"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // The object name is not cosmetic: FieldWidth() looks up each edit's maximum length by it.
    const auto edit = [&](const char* name) {
        auto* e = new QLineEdit(panel);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    rzedtUCode = edit("rzedtUCode");
    rzedtUName = edit("rzedtUName");
    rzedtUPYCode = edit("rzedtUPYCode");
    rzcmbUType = new tarvo::widgets::PickList(panel);
    rzcmbUType->setObjectName(QStringLiteral("rzcmbUType"));
    for (const auto& type : UnitTypes())
        rzcmbUType->addItem(type.second, type.first);
    rzedtUContact = edit("rzedtUContact");
    rzedtUPhone = edit("rzedtUPhone");
    rzedtUMobile = edit("rzedtUMobile");
    rzedtBank = edit("rzedtBank");
    rzedtAcc = edit("rzedtAcc");
    rzedtAddress = edit("rzedtAddress");
    rzedtMemo = edit("rzedtMemo");
    // The code comes from nextCode() and the pinyin is derived from the name, so neither is typed.
    // setWritable() skips disabled edits, so these two stay disabled in every mode.
    rzedtUCode->setEnabled(false);
    rzedtUPYCode->setEnabled(false);

    // Three fields per line in reading order; address and remarks take a whole line each.
    struct Place {
        const char* caption;
        QWidget* field;
        bool required;
    };
    const QList<Place> places = {{"单位编码：", rzedtUCode, true},     {"单位名称：", rzedtUName, true},
                                 {"拼音简码：", rzedtUPYCode, true},   {"单位类别：", rzcmbUType, true},
                                 {"联 系 人：", rzedtUContact, false}, {"电    话：", rzedtUPhone, false},
                                 {"手    机：", rzedtUMobile, false},  {"开户银行：", rzedtBank, false},
                                 {"银行帐号：", rzedtAcc, false},      {"地    址：", rzedtAddress, false},
                                 {"备    注：", rzedtMemo, false}};
    for (int i = 0; i < places.size(); ++i) {
        const Place& p = places[i];
        // Each slot takes three grid columns: caption, field and mark. Fields 0–8 fill rows 0–2,
        // three per row, at columns 0, 3 and 6; for example i=5 gives row 1, column 6. Address
        // (i=9) and remarks (i=10) go to rows 3 and 4 at column 0.
        const int row = i < 9 ? i / 3 : 3 + (i - 9);
        const int column = i < 9 ? (i % 3) * 3 : 0;
        // Only line edits get a length limit; the type combo is not a QLineEdit and is skipped.
        if (auto* line = qobject_cast<QLineEdit*>(p.field))
            line->setMaxLength(FieldWidth(line->objectName()));
        grid->addWidget(tarvo::screen::makeCaptionLabel(QString::fromUtf8(p.caption), p.field, panel), row,
                        column, Qt::AlignRight);
        // A span of 7 stretches address and remarks over columns 1–7, so their mark lands in
        // column 8, the same column as the third slot's mark (6+1+1).
        const int span = i < 9 ? 1 : 7;
        grid->addWidget(p.field, row, column + 1, 1, span);
        auto* mark = new QLabel(p.required ? QStringLiteral("*") : QString(), panel);
        mark->setStyleSheet(QStringLiteral("color: red;"));
        mark->setFixedWidth(10);
        grid->addWidget(mark, row, column + 1 + span);
    }
    // Columns 1, 4 and 7 hold the fields, so only the input boxes grow with the dialog.
    for (int column : {1, 4, 7})
        grid->setColumnStretch(column, 1);
    outer->addWidget(panel);

    rzdbgrdUnit = new tarvo::widgets::DataGrid(this);
    rzdbgrdUnit->setObjectName(QStringLiteral("rzdbgrdUnit"));
    rzdbgrdUnit->setColumns({{QStringLiteral("单位编码"), QStringLiteral("cCode"), {}, 70},
                             {QStringLiteral("单位名称"), QStringLiteral("cName"), {}, 180},
                             {QStringLiteral("拼音简码"), QStringLiteral("cPYCode"), {}, 110},
                             {QStringLiteral("单位类别"), QStringLiteral("cLBName"), {}, 100},
                             {QStringLiteral("联系人"), QStringLiteral("cContact"), {}, 70},
                             {QStringLiteral("电话"), QStringLiteral("cPhone"), {}, 100},
                             {QStringLiteral("手机"), QStringLiteral("cMobile"), {}, 100},
                             {QStringLiteral("开户银行"), QStringLiteral("cKHH"), {}, 120},
                             {QStringLiteral("银行帐号"), QStringLiteral("cZH"), {}, 140},
                             {QStringLiteral("地址"), QStringLiteral("cAddress"), {}, 200},
                             {QStringLiteral("备注"), QStringLiteral("cMemo"), {}, 120}});
    rzdbgrdUnit->setNavigatorVisible(false);
    // The grid shows qryUnit itself, so moving the highlight in the grid changes the query's
    // current row and fires currentRowChanged.
    rzdbgrdUnit->setDataSet(qryUnit);
    rzdbgrdUnit->view()->setAccessibleName(QStringLiteral("往来单位"));
    outer->addWidget(rzdbgrdUnit, 1);

    auto* strip = m_strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("ToolBar1"));
    auto* tools = new QHBoxLayout(strip);
    tools->setContentsMargins(6, 2, 6, 2);
    tools->setSpacing(2);
    ToolButton4 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton4"));
    ToolButton5 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton5"));
    ToolButton6 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton6"));
    ToolButton2 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton2"));
    ToolButton1 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton1"));
    ToolButton9 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton9"));
    ToolButton10 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton10"));
    ToolButton8 = tarvo::screen::makeStandardToolButton(strip, QStringLiteral("ToolButton8"));
    tools->addStretch();
    for (QToolButton* b : {ToolButton4, ToolButton5, ToolButton6, ToolButton2, ToolButton1, ToolButton9,
                           ToolButton10, ToolButton8})
        tools->addWidget(b);
    outer->addWidget(strip);

    // Wraps each handler in action(), so an exception thrown by a handler goes to runAction with
    // OnError::OtherError rather than leaving the slot. ToolButton8 is connected directly to
    // reject.
    const auto on = [this](QToolButton* button, void (TfrmUnit::*handler)()) {
        connect(button, &QToolButton::clicked, this,
                [this, handler] { action([&] { (this->*handler)(); }); });
    };
    on(ToolButton4, &TfrmUnit::ToolButton4Click);
    on(ToolButton5, &TfrmUnit::ToolButton5Click);
    on(ToolButton6, &TfrmUnit::ToolButton6Click);
    on(ToolButton2, &TfrmUnit::ToolButton2Click);
    on(ToolButton1, &TfrmUnit::ToolButton1Click);
    on(ToolButton9, &TfrmUnit::ToolButton9Click);
    on(ToolButton10, &TfrmUnit::ToolButton10Click);
    connect(ToolButton8, &QToolButton::clicked, this, &QDialog::reject);
    setEscapeButtons({ToolButton1, ToolButton8});
    // The panel follows the highlighted row, moved by mouse, arrow keys or a reload.
    tarvo::ui::connectAction(qryUnit, &Query::currentRowChanged, this, &TfrmUnit::rzdbgrdUnitCellClick);
    tarvo::ui::connectAction(rzedtUName, &QLineEdit::textChanged, this, &TfrmUnit::rzedtUNameChange);
    // Enter moves only through the fields the user can type in; the code and pinyin edits are left
    // out because they are disabled.
    tarvo::screen::enterMovesToNextField(this, {rzedtUName, rzcmbUType, rzedtUContact, rzedtUPhone,
                                                rzedtUMobile, rzedtBank, rzedtAcc, rzedtAddress, rzedtMemo});

    setFixedSize(900, 560);
}

TfrmUnit::~TfrmUnit() = default;

template <typename Fn> void TfrmUnit::action(Fn&& fn) {
    tarvo::ui::runAction(this, tarvo::ui::OnError::OtherError, std::forward<Fn>(fn));
}

// Maximum input lengths keyed by object name; any name not listed gets 50.
int TfrmUnit::FieldWidth(const QString& objectName) {
    static const QHash<QString, int> widths = {
        {QStringLiteral("rzedtUCode"), 10},    {QStringLiteral("rzedtUName"), 50},
        {QStringLiteral("rzedtUPYCode"), 50},  {QStringLiteral("rzedtUContact"), 20},
        {QStringLiteral("rzedtUPhone"), 30},   {QStringLiteral("rzedtUMobile"), 20},
        {QStringLiteral("rzedtBank"), 50},     {QStringLiteral("rzedtAcc"), 30},
        {QStringLiteral("rzedtAddress"), 100}, {QStringLiteral("rzedtMemo"), 100}};
    return widths.value(objectName, 50);
}

// Spontaneous show events come from the window system, for example after restoring a minimized
// window. Skipping them means pictures load and FormShow() resets the mode and reloads only when
// the program shows the dialog.
void TfrmUnit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        tarvo::screen::loadPictures(Image1, m_strip);
        action([this] { FormShow(); });
    }
}

QList<QLineEdit*> TfrmUnit::textFields() const {
    return {rzedtUCode,   rzedtUName, rzedtUPYCode, rzedtUContact, rzedtUPhone,
            rzedtUMobile, rzedtBank,  rzedtAcc,     rzedtAddress,  rzedtMemo};
}

void TfrmUnit::FormShow() {
    // With m_rememberedCode empty, reload() highlights the last row, which is the highest code in
    // cCode order.
    m_mode = Browse;
    m_rememberedCode.clear();
    SetToolButtons(this, true);
    reload();
}

void TfrmUnit::clearEntry(bool writable) {
    for (QLineEdit* e : textFields())
        e->clear();
    rzcmbUType->clearSelection();
    setWritable(writable);
}

// Fields writable while adding or changing, read-only while browsing. While editing the grid is
// disabled, so its highlighted row stays the unit of the panel.
void TfrmUnit::setWritable(bool writable) {
    // The isEnabled() test leaves the always-disabled code and pinyin edits alone.
    for (QLineEdit* e : textFields())
        if (e->isEnabled())
            tarvo::screen::setReadOnlyLook(e, !writable);
    rzcmbUType->setEnabled(writable);
    // The grid is disabled while editing, so the user cannot move to another row and have save()
    // write the panel under a different highlight.
    rzdbgrdUnit->setEnabled(!writable);
}

void TfrmUnit::setEditing(bool editing) {
    setWritable(editing);
    SetToolButtons(this, !editing);
}

void TfrmUnit::reload() {
    clearEntry(false);
    // kListStatement already ends in a space, so one leading space of the filter is dropped; " AND
    // x" is appended as "AND x". The ORDER BY makes the last row the greatest code in string
    // order.
    DM->OpenQuery(kListStatement + UnitFilter.mid(UnitFilter.startsWith(QLatin1Char(' ')) ? 1 : 0) +
                      QStringLiteral(" ORDER BY cCode"),
                  *qryUnit);
    if (!qryUnit->isOpen()) {
        notice(this, kOpenFailed);
        return;
    }
    const int rows = qryUnit->rowCount();
    // A remembered code selects the first row whose cCode starts with it, a prefix match. If no
    // row matches, the current row is left as the query set it. Without a remembered code the last
    // row is chosen, for example the newest unit after an add.
    if (!m_rememberedCode.trimmed().isEmpty()) {
        const int field = qryUnit->fieldIndex(QStringLiteral("cCode"));
        for (int row = 0; row < rows; ++row) {
            if (qryUnit->value(row, field).toString().startsWith(m_rememberedCode)) {
                qryUnit->setCurrentRow(row);
                break;
            }
        }
    } else if (rows > 0) {
        qryUnit->setCurrentRow(rows - 1);
    }
    showRow();
}

void TfrmUnit::showRow() {
    // Outside Browse the panel holds the user's edits, so row changes must not overwrite them. An
    // empty result leaves the panel as clearEntry() left it.
    if (m_mode != Browse || qryUnit->isEmpty())
        return;
    const auto field = [this](const char* name) { return qryUnit->fieldText(QLatin1String(name), true); };
    rzedtUCode->setText(field("cCode"));
    rzedtUName->setText(field("cName"));
    rzedtUPYCode->setText(field("cPYCode"));
    rzedtUContact->setText(field("cContact"));
    rzedtUPhone->setText(field("cPhone"));
    rzedtUMobile->setText(field("cMobile"));
    rzedtBank->setText(field("cKHH"));
    rzedtAcc->setText(field("cZH"));
    rzedtAddress->setText(field("cAddress"));
    rzedtMemo->setText(field("cMemo"));
    // A stored cLB missing from UnitTypes() leaves the combo with no selection, which save() later
    // refuses.
    const int type = rzcmbUType->findData(field("cLB"));
    if (type >= 0)
        rzcmbUType->setCurrentIndex(type);
    else
        rzcmbUType->clearSelection();
}

void TfrmUnit::rzdbgrdUnitCellClick() {
    showRow();
}

void TfrmUnit::rzedtUNameChange() {
    // In Browse the name is set by showRow(), and the stored pinyin must be shown unchanged, so
    // the pinyin is only regenerated while adding or changing.
    if (m_mode == Browse)
        return;
    rzedtUPYCode->setText(tarvo::PyHead(rzedtUName->text().trimmed()).toUpper());
}

void TfrmUnit::backToBrowse() {
    SetToolButtons(this, true);
    m_mode = Browse;
    setWritable(false);
}

// The numeric maximum of the stored codes plus one, at least four digits ("0001" when empty).
bool TfrmUnit::nextCode(QString& code) {
    Query max;
    DM->OpenQuery(QStringLiteral("SELECT Max(Convert(int,cCode)) FROM tUnit"), max);
    if (!max.isOpen() || max.rowCount() == 0)
        return false;
    const QVariant value = max.value(0, 0);
    // MAX over an empty table is NULL, which is taken as 0. With a maximum of 41, next is 42 and
    // "%.4lld" pads it to "0042"; 12345 gives "12346" with no padding needed.
    const qint64 next = (value.isNull() ? 0 : value.toLongLong()) + 1;
    code = QString::asprintf("%.4lld", next);
    return true;
}

// The proposal is asked for before the panel is opened, so a failure leaves the shown unit as it was.
void TfrmUnit::ToolButton4Click() {
    QString code;
    if (!nextCode(code)) {
        notice(this, kOpenFailed);
        return;
    }
    // clearEntry(true) empties the panel and makes it writable before the proposed code is put
    // into the disabled code edit.
    clearEntry(true);
    rzedtUCode->setText(code);
    m_mode = Adding;
    SetToolButtons(this, false);
    m_rememberedCode.clear();
    rzedtUName->setFocus();
}

void TfrmUnit::ToolButton5Click() {
    if (qryUnit->isEmpty()) {
        notice(this, QStringLiteral("当前无数据,不能编辑!"));
        return;
    }
    // The code is remembered so that save or cancel reselects this unit after reload().
    setEditing(true);
    m_mode = Changing;
    m_rememberedCode = rzedtUCode->text().trimmed();
    rzedtUName->setFocus();
}

void TfrmUnit::ToolButton2Click() {
    // backToBrowse() must come before reload(), because showRow() fills the panel only in Browse.
    // The code is read from the panel after save(), which may have replaced it with a fresh one.
    if (save()) {
        notice(this, QStringLiteral("操作成功!"));
        backToBrowse();
        m_rememberedCode = rzedtUCode->text().trimmed();
        reload();
    }
}

bool TfrmUnit::save() {
    QString code = rzedtUCode->text().trimmed();
    const QString name = rzedtUName->text().trimmed();
    const auto refuse = [this](const QString& text, QWidget* focus = nullptr) {
        notice(this, text);
        if (focus)
            focus->setFocus();
        return false;
    };
    // Checks run in order: code, name, type, then a duplicate name within the same type under a
    // different code. Each failure shows a message, focuses the field where useful and returns
    // false, leaving the panel in editing mode.
    if (code.isEmpty())
        return refuse(QStringLiteral("单位编码不能为空!"));
    if (name.isEmpty())
        return refuse(QStringLiteral("单位名称不能为空!"), rzedtUName);
    if (rzcmbUType->currentIndex() < 0)
        return refuse(QStringLiteral("单位类别不能为空!"), rzcmbUType);
    const QString type = rzcmbUType->currentData().toString();
    if (RecordCountExceeds(QStringLiteral("select cName from tUnit where cName='"), name,
                           QStringLiteral("' and cLB=") + QuotedStr(type) + QStringLiteral(" and cCode<>") +
                               QuotedStr(code),
                           0))
        return refuse(QStringLiteral("单位:") + name + QStringLiteral(" 已存在，请查证!"), rzedtUName);

    // Reads tUnit again at save time. When adding, a taken code gets a fresh proposal, which is
    // written back to the panel. When changing, a missing row is refused.
    Query existing;
    DM->OpenQuery(QStringLiteral("SELECT 1 FROM tUnit WHERE cCode=") + QuotedStr(code), existing);
    if (!existing.isOpen())
        return refuse(kOpenFailed);
    if (m_mode == Adding && existing.rowCount() > 0) {
        if (!nextCode(code))
            return refuse(kOpenFailed);
        rzedtUCode->setText(code);
    }
    if (m_mode == Changing && existing.rowCount() == 0)
        return refuse(QStringLiteral("对不起,待编辑的数据不存在!"));

    // The pinyin is recomputed from the trimmed name, not taken from the pinyin edit.
    const QString pinyin = tarvo::PyHead(name).toUpper();
    // The order is contact, phone, mobile, bank, account, address, memo, matching the placeholders
    // from :ContactVAR to :MemoVAR in both statements.
    const QVariantList details = {rzedtUContact->text().trimmed(), rzedtUPhone->text().trimmed(),
                                  rzedtUMobile->text().trimmed(),  rzedtBank->text().trimmed(),
                                  rzedtAcc->text().trimmed(),      rzedtAddress->text().trimmed(),
                                  rzedtMemo->text().trimmed()};
    try {
        if (m_mode == Adding) {
            // The values are bound by position: code, name, pinyin and type, then the details, in
            // the column order of the INSERT.
            DM->ExecuteSql(
                QStringLiteral("INSERT INTO tUnit (cCode,cName,cPYCode,cLB,cContact,cPhone,cMobile,cKHH,cZH,"
                               "cAddress,cMemo) VALUES (:CodeVAR,:NameVAR,:PYCodeVAR,:LBVAR,:ContactVAR,"
                               ":PhoneVAR,:MobileVAR,:KHHVAR,:ZHVAR,:AddressVAR,:MemoVAR)"),
                QVariantList{code, name, pinyin, type} + details);
        } else {
            // The UPDATE puts :CodeVAR last in its WHERE clause, so the code is appended after the
            // details to keep the positional order.
            DM->ExecuteSql(
                QStringLiteral("UPDATE tUnit SET cName=:NameVAR,cPYCode=:PYCodeVAR,cLB=:LBVAR,"
                               "cContact=:ContactVAR,cPhone=:PhoneVAR,cMobile=:MobileVAR,cKHH=:KHHVAR,"
                               "cZH=:ZHVAR,cAddress=:AddressVAR,cMemo=:MemoVAR WHERE cCode=:CodeVAR"),
                QVariantList{name, pinyin, type} + details + QVariantList{code});
        }
    } catch (const std::exception&) {
        // A failed write is reported here and returns false, so ToolButton2Click() stays in
        // editing mode and the user's input is kept.
        return refuse(QStringLiteral("更新往来单位表错误!"));
    }
    return true;
}

void TfrmUnit::ToolButton1Click() {
    // Cancelling a change reselects the edited unit; cancelling an add clears the code so the last
    // row is shown. In Browse the earlier remembered code is kept.
    if (m_mode == Changing)
        m_rememberedCode = rzedtUCode->text();
    else if (m_mode == Adding)
        m_rememberedCode.clear();
    backToBrowse();
    reload();
}

void TfrmUnit::ToolButton6Click() {
    if (qryUnit->isEmpty()) {
        notice(this, QStringLiteral("当前无数据,不能删除!"));
        return;
    }
    // Deletion targets the query's current row, which in Browse is also the unit shown in the
    // panel.
    const QString code = qryUnit->fieldText(QStringLiteral("cCode"), true); // the highlighted unit
    // Each of the six tables is checked through its cDWBH column; any status other than "正常" is
    // shown and stops the delete before the user is asked.
    for (const char* table : {"tJYB", "tGFB", "tWXB", "tBYB", "tNJB", "tBXB"}) {
        const QString status = CheckInUse(QLatin1String(table), QStringLiteral("cDWBH"), code);
        if (status != QStringLiteral("正常")) {
            notice(this, status);
            return;
        }
    }
    if (MessageBox::question(this, QStringLiteral("请确认是否删除当前单位信息")) != MessageBox::Yes)
        return;
    try {
        DM->ExecuteSql(QStringLiteral("DELETE FROM tUnit WHERE cCode=") + QuotedStr(code));
    } catch (const std::exception&) {
        notice(this, QStringLiteral("删除单位信息失败!"));
        return;
    }
    notice(this, QStringLiteral("删除单位信息成功!"));
    backToBrowse();
    m_rememberedCode.clear();
    reload();
}

// The filter is cleared before the dialog runs and then taken from the dialog, whichever way it
// was closed. The view returns to Browse with no remembered code, so the last matching row is
// highlighted.
void TfrmUnit::ToolButton9Click() {
    TfrmBaseFilter filter(QStringLiteral("往来单位"), this);
    UnitFilter.clear();
    tarvo::ui::ModalRunner::exec(filter);
    UnitFilter = filter.Filter();
    backToBrowse();
    m_rememberedCode.clear();
    reload();
}

void TfrmUnit::ToolButton10Click() {
    // Drops the shared filter so every unit is listed again, highlighting the last row.
    UnitFilter.clear();
    backToBrowse();
    m_rememberedCode.clear();
    reload();
}
