/*
 * Shows the list of items falling due. Its first programmatic show reads the day horizon from
 * tBase code '19' and puts it in the spin field. It then calls RefreshReminders, which runs
 * prTMRTX with the horizon and reopens qryNS on tx, filtered by the item and category lists. The
 * grid rzdbgrdNS is bound to qryNS, so each reopen redraws it. Changes to the two lists or the
 * spin field refresh again unless m_filling is set; it is set only while code changes those
 * fields. The grid's context action writes qryNS to an .xls workbook through ListRows.
 */
#include "reminders/popup.h"

#include "core/dm.h"
#include "core/localsettings.h"
#include "core/screen/parts.h"
#include "platform/text/error.h"
#include "platform/text/inifile.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "platform/xls/xlswriter.h"

#include <QAction>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace reminders {

using tarvo::ui::connectAction;
using tarvo::ui::MessageBox;
using tarvo::ui::OnError;
using tarvo::widgets::DataGrid;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace {

// The first entry of both pick lists. The check is by text: when a list shows it, RefreshReminders
// adds no clause for that list. EETypeChange refills the category list with this one entry.
const QString kAll = QStringLiteral("(全部)");
// The run of spaces is the gap where the constructor places rzsedtTXTS5. The gap is measured in
// the label's own font, so the text and the field's geometry must change together.
const QString kDaysLabel = QStringLiteral("未来               天内到期提醒");

// Opens sql into q; a failure is thrown with its text (the popup shows it).
void openOrThrow(const QString& sql, Query& q) {
    // Closing first lets the one qryNS take new SQL and be reopened on every refresh.
    q.close();
    q.setSql(sql);
    q.open();
}

// The popup's list as the sheet's records: every row, the query's fields in order, as text.
class ListRows : public tarvo::xls::RowSource {
public:
    // Holds a reference, not a copy, so the Query must outlive this object. ExportListToExcel
    // builds it as a temporary that lasts only for the saveWorkbook call.
    explicit ListRows(const Query& rows)
        : m_rows(rows) {}
    QStringList header() const override {
        QStringList names;
        for (int f = 0; f < m_rows.fieldCount(); ++f)
            names << m_rows.fieldName(f);
        return names;
    }
    int rowCount() const override { return m_rows.rowCount(); }
    // A date-time value is written as its date alone and its time is dropped. Any other type is
    // written as QVariant::toString.
    tarvo::xls::Cell cell(int row, int column) const override {
        const QVariant value = m_rows.value(row, column);
        if (value.metaType().id() == QMetaType::QDateTime)
            return tarvo::xls::Cell::text(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd")));
        return tarvo::xls::Cell::text(value.toString());
    }

private:
    const Query& m_rows;
};

// Selects the first entry at once, so each list starts on kAll.
PickList* pickList(QWidget* parent, const QString& name, const QStringList& entries) {
    auto* list = new PickList(parent);
    list->setObjectName(name);
    list->addItems(entries);
    list->setCurrentIndex(0);
    return list;
}

} // namespace

// The first argument is the section and the second the key, as with ReminderHorizon's [SOFT] num.
// The trimmed text becomes the prefix of the export title.
QString OrganisationNameSetting() {
    return tarvo::IniFile(LocalSettingsPath())
        .value(QStringLiteral("使用单位"), QStringLiteral("company_Name"))
        .trimmed();
}

// qryNS is created as a child of the form before the grid, so it exists when setDataSet binds it.
TfrmMRTX::TfrmMRTX(QWidget* parent)
    : Form(parent)
    , qryNS(new Query(this)) {
    setObjectName(QStringLiteral("frmMRTX"));
    setWindowTitle(QStringLiteral(" 到期提醒"));
    setFixedSize(640, 420);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    EEType =
        pickList(this, QStringLiteral("EEType"), {kAll, QStringLiteral("保养"), QStringLiteral("等级核定")});
    RzComboBox1 =
        pickList(this, QStringLiteral("RzComboBox1"),
                 {kAll, QStringLiteral("保险到期"), QStringLiteral("年检到期"), QStringLiteral("驾驶证号"),
                  QStringLiteral("资格证号"), QStringLiteral("运营证号"), QStringLiteral("行驶证号"),
                  QStringLiteral("规费到期"), QStringLiteral("保养到期(里程)"),
                  QStringLiteral("保养到期(周期)"), QStringLiteral("承运人险"), QStringLiteral("商业险")});
    fields->addWidget(tarvo::screen::makeCaptionLabel(QStringLiteral("提醒项目"), EEType, this), 0, 0);
    fields->addWidget(EEType, 0, 1);
    fields->addWidget(tarvo::screen::makeCaptionLabel(QStringLiteral("提醒类别"), RzComboBox1, this), 0, 2);
    fields->addWidget(RzComboBox1, 0, 3);

    // The spin field sits in the blanks of its label, after "未来".
    lblTXTS5 = new QLabel(kDaysLabel, this);
    lblTXTS5->setObjectName(QStringLiteral("lblTXTS5"));
    // The field is a child of the label rather than of the layout. It moves with the label, and
    // setGeometry below positions it in label coordinates.
    rzsedtTXTS5 = new NumberEdit(lblTXTS5);
    rzsedtTXTS5->setObjectName(QStringLiteral("rzsedtTXTS5"));
    rzsedtTXTS5->setDecimals(0);
    rzsedtTXTS5->setRange(0, 1000);
    rzsedtTXTS5->setAccessibleName(QStringLiteral("未来天数"));
    const QFontMetrics metrics(lblTXTS5->font());
    // The field starts after "未来 " and spans 13 spaces of the label font. The label's minimum size
    // is the full text plus 8 pixels wide and at least the field's height, so the field is never
    // clipped.
    const int left = metrics.horizontalAdvance(QStringLiteral("未来 "));
    const int width = metrics.horizontalAdvance(QString(13, u' '));
    lblTXTS5->setMinimumSize(metrics.horizontalAdvance(kDaysLabel) + 8, rzsedtTXTS5->sizeHint().height());
    rzsedtTXTS5->setGeometry(left, 0, width, rzsedtTXTS5->sizeHint().height());
    fields->addWidget(lblTXTS5, 0, 4);
    // Column 5 stays empty and takes all the stretch, which keeps the fields packed to the left.
    fields->setColumnStretch(5, 1);
    outer->addLayout(fields);

    rzdbgrdNS = new DataGrid(this);
    rzdbgrdNS->setObjectName(QStringLiteral("rzdbgrdNS"));
    rzdbgrdNS->setColumns({{QStringLiteral("项目"), QStringLiteral("项目"), {}, 90},
                           {QStringLiteral("类别"), QStringLiteral("类别"), {}, 110},
                           {QStringLiteral("到期时间"), QStringLiteral("到期日期"), {}, 90},
                           {QStringLiteral("说明"), QStringLiteral("备注"), {}, 300}});
    rzdbgrdNS->setNavigatorVisible(false);
    rzdbgrdNS->setDataSet(qryNS);
    rzdbgrdNS->view()->setAccessibleName(QStringLiteral("到期提醒"));
    // The action is owned by the grid's view. With ActionsContextMenu it becomes the view's
    // right-click menu.
    execl1 = new QAction(QStringLiteral("导出execl"), rzdbgrdNS->view());
    execl1->setObjectName(QStringLiteral("execl1"));
    rzdbgrdNS->view()->addAction(execl1);
    rzdbgrdNS->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
    outer->addWidget(rzdbgrdNS, 1);

    // Reads days() when the signal fires, not the value the signal carries.
    const auto refresh = [this] {
        if (!m_filling)
            RefreshReminders(days());
    };
    // An item change does not refresh directly. EETypeChange first resets the category list and
    // then refreshes once.
    connectAction(EEType, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            EETypeChange();
    });
    connectAction(RzComboBox1, &QComboBox::currentIndexChanged, this, refresh);
    connectAction(rzsedtTXTS5, &NumberEdit::valueChanged, this, refresh);
    connectAction(execl1, &QAction::triggered, this, &TfrmMRTX::execl1Click);
}

// Unbinds qryNS from the grid before the form's children are torn down, so the grid holds no
// pointer to the query while they go.
TfrmMRTX::~TfrmMRTX() {
    rzdbgrdNS->setDataSet(nullptr);
}

// The value is truncated to int after clamping.
int TfrmMRTX::days() const {
    // A number typed past the range counts as its end until the field clamps it.
    return int(qBound(0.0, rzsedtTXTS5->value(), 1000.0));
}

// Only non-spontaneous shows, such as show() or exec, run FormShow; a show from the window system
// does not. runAction reports any exception FormShow throws, such as its tarvo::Error.
void TfrmMRTX::showEvent(QShowEvent* event) {
    Form::showEvent(event);
    if (!event->spontaneous())
        tarvo::ui::runAction(this, OnError::OtherError, [this] { FormShow(); });
}

// Esc with no modifier rejects the dialog and stops the event here. Every other key goes on to
// Form.
void TfrmMRTX::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        reject();
        event->accept();
        return;
    }
    Form::keyPressEvent(event);
}

// With no row for code '19' the horizon stays 0. A cName of "30" gives 30; "7.5" leaves whole
// false and throws, and runAction in showEvent reports the throw.
void TfrmMRTX::FormShow() {
    Query base;
    DM->OpenQuery(QStringLiteral("SELECT cName FROM tBase WHERE cCCode='19'"), base);
    if (!base.isOpen()) {
        MessageBox::information(this, QStringLiteral("打开基础表失败!"));
        return;
    }
    int horizon = 0;
    if (base.rowCount() > 0) {
        bool whole = false;
        horizon = base.fieldText(QStringLiteral("cName"), true).toInt(&whole);
        if (!whole)
            throw tarvo::Error(QStringLiteral("基础设置的提醒天数不是整数"));
    }
    // Without the flag, setValue would fire valueChanged and start a refresh of its own, and the
    // explicit refresh below would run the query a second time.
    m_filling = true;
    rzsedtTXTS5->setValue(horizon);
    m_filling = false;
    // Passes days(), the value the field holds after setValue, rather than horizon itself.
    RefreshReminders(days());
    rzdbgrdNS->view()->setFocus();
}

// Each filter is an " and ..." clause appended after "where 1=1", so either, both or none may
// apply. With EEType on 保养 and the category on kAll, only the dxiang clause is added. The
// procedure runs first with days as @P1, then tx is read. A failure in either step is shown in a
// message box and nothing else is changed.
void TfrmMRTX::RefreshReminders(int days) {
    QString filter;
    if (EEType->currentText() != kAll)
        filter += QStringLiteral(" and dxiang =") + QuotedStr(EEType->currentText());
    if (RzComboBox1->currentText() != kAll)
        filter += QStringLiteral(" and xxiang =") + QuotedStr(RzComboBox1->currentText());
    try {
        DM->ExecuteSql(QStringLiteral("exec sp_executesql N'exec prTMRTX @P1', N'@P1 int ', ") +
                       QString::number(days));
        // The aliases are the field names the grid columns bind to, and ListRows writes them as
        // the export header.
        openOrThrow(QStringLiteral("select dxiang  项目, xxiang  类别, Dqdate  到期日期, beizu  备注 from tx "
                                   "where 1=1  ") +
                        filter,
                    *qryNS);
    } catch (...) {
        MessageBox::information(this, tarvo::ui::errorText(std::current_exception()));
    }
}

// clear and setCurrentIndex each emit currentIndexChanged. m_filling turns those signals into
// no-ops, so only the final RefreshReminders queries.
void TfrmMRTX::EETypeChange() {
    // A new item drops the category filter.
    m_filling = true;
    RzComboBox1->clear();
    RzComboBox1->addItem(kAll);
    RzComboBox1->setCurrentIndex(0);
    lblTXTS5->setText(kDaysLabel);
    m_filling = false;
    RefreshReminders(days());
}

// Exports only when qryNS is open and has at least one row. Otherwise it shows a notice.
void TfrmMRTX::execl1Click() {
    if (qryNS->isOpen() && qryNS->rowCount() > 0)
        ExportListToExcel();
    else
        MessageBox::information(this, QStringLiteral("对不起，当前无数据!"));
}

// An empty file name from a cancelled dialog ends without writing. The title joins the
// organisation name directly to the trimmed caption. Any exception from saveWorkbook becomes one
// fixed failure message, and the success message shows only after the call returns.
void TfrmMRTX::ExportListToExcel() {
    const QString file = tarvo::ui::FileDialog::getSaveFileName(
        this, QStringLiteral("导出"), QDir::homePath(), QStringLiteral("Excel文档 (*.xls)"));
    if (file.isEmpty())
        return;
    tarvo::xls::SheetLayout layout;
    layout.title = OrganisationNameSetting() + windowTitle().trimmed();
    layout.headerRow = 2;
    layout.boldHeader = false;
    layout.fontColour = 5;
    try {
        tarvo::xls::saveWorkbook(file, ListRows(*qryNS), layout);
    } catch (...) {
        MessageBox::show(this, QStringLiteral("提示"), QStringLiteral("Excel 文件保存失败!"),
                         MessageBox::NoIcon, MessageBox::Ok);
        return;
    }
    MessageBox::information(this, QStringLiteral("Excel 文件保存成功!"));
}

} // namespace reminders
