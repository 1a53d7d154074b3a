/*
 * Generic picker over one table's code and name columns. On a show by the program, FormShow builds
 * and opens the list in qryData from the caller's table, fields, captions and extra condition.
 * Enter in either text field runs Search, which queries the table separately and moves qryData's
 * current row to the first listed code that starts with the code it found. OK searches and then
 * accepts, a double click on a row accepts, and the caller reads the choice from qryData's current
 * row. Every handler runs through action, so an exception is reported and the dialog stays open.
 */
#include "refdata/grefer.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"

#include <QAbstractItemView>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

TfrmGRefer::TfrmGRefer(QWidget* parent)
    : QDialog(parent)
    , qryData(new Query(this)) {
    setObjectName(QStringLiteral("frmGRefer"));
    setWindowTitle(QStringLiteral(" 通用过滤窗体"));

    auto* outer = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(6);
    rzedtCode = new QLineEdit(this);
    rzedtCode->setObjectName(QStringLiteral("rzedtCode"));
    rzedtName = new QLineEdit(this);
    rzedtName->setObjectName(QStringLiteral("rzedtName"));
    lblCode = tarvo::screen::makeCaptionLabel(QStringLiteral("通用编码："), rzedtCode, this);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblName = tarvo::screen::makeCaptionLabel(QStringLiteral("通用名称："), rzedtName, this);
    lblName->setObjectName(QStringLiteral("lblName"));
    btnOK = new QPushButton(QStringLiteral("确 定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // With neither button an auto-default, Enter in the text fields only runs the search and does
    // not also press OK.
    btnOK->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    top->addWidget(lblCode, 0, 0, Qt::AlignRight);
    top->addWidget(rzedtCode, 0, 1);
    top->addWidget(btnOK, 0, 2);
    top->addWidget(lblName, 1, 0, Qt::AlignRight);
    top->addWidget(rzedtName, 1, 1);
    top->addWidget(btnCancel, 1, 2);
    top->setColumnStretch(1, 1);
    outer->addLayout(top);

    rzdbgrdData = new tarvo::widgets::DataGrid(this);
    rzdbgrdData->setObjectName(QStringLiteral("rzdbgrdData"));
    rzdbgrdData->setNavigatorVisible(false);
    rzdbgrdData->setDataSet(qryData);
    rzdbgrdData->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
    outer->addWidget(rzdbgrdData, 1);

    connect(rzedtCode, &QLineEdit::returnPressed, this, [this] { action([this] { Search(); }); });
    connect(rzedtName, &QLineEdit::returnPressed, this, [this] { action([this] { Search(); }); });
    connect(btnOK, &QPushButton::clicked, this, [this] { action([this] { btnOKClick(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rzdbgrdData, &tarvo::widgets::DataGrid::cellDoubleClicked, this, &QDialog::accept);

    setFixedSize(400, 420);
}

TfrmGRefer::~TfrmGRefer() = default;

template <typename Fn> void TfrmGRefer::action(Fn&& fn) {
    try {
        fn();
    } catch (...) {
        // Any exception, of whatever type, is reported as OtherError. Nothing after the failing
        // step runs, so btnOKClick does not accept when its search throws.
        tarvo::ui::reportError(std::current_exception(), this, tarvo::ui::OnError::OtherError);
    }
}

void TfrmGRefer::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show by the program builds and opens the list, so it is not reloaded each time.
    if (!event->spontaneous())
        action([this] { FormShow(); });
}

void TfrmGRefer::FormShow() {
    lblCode->setText(CodeCaption.trimmed() + QLatin1Char(':'));
    lblName->setText(NameCaption.trimmed() + QLatin1Char(':'));
    // E.g. TableName tblCar, CodeField dano and NameField carno give "SELECT dano AS 编码,carno AS
    // 名称 FROM tblCar WHERE 1=1 ", then the extra condition, then " ORDER BY dano".
    QString sql = QStringLiteral("SELECT ") + CodeField + QStringLiteral(" AS 编码,") + NameField +
                  QStringLiteral(" AS 名称 FROM ") + TableName + QStringLiteral(" WHERE 1=1 ");
    if (!ExtraCondition.trimmed().isEmpty())
        sql += ExtraCondition;
    sql += QStringLiteral(" ORDER BY ") + CodeField;
    DM->OpenQuery(sql, *qryData);
    if (!qryData->isOpen()) {
        tarvo::ui::MessageBox::information(this,
                                           QStringLiteral("打开") + TableName + QStringLiteral("表错误!"));
        return;
    }
    // The columns bind to the aliases 编码 and 名称, so the grid works whatever the caller's field
    // names are.
    rzdbgrdData->setColumns(
        {{CodeCaption, QStringLiteral("编码"), {}, 150}, {NameCaption, QStringLiteral("名称"), {}, 190}});
    // The first row becomes current, or none when the list is empty, which the caller sees as
    // nothing chosen.
    qryData->setCurrentRow(qryData->rowCount() > 0 ? 0 : -1);
}

void TfrmGRefer::Search() {
    // A separate query, so qryData keeps its current row until a match is found. It has neither
    // ExtraCondition nor ORDER BY, so the code it yields is the database's first match.
    Query found;
    DM->OpenQuery(QStringLiteral("SELECT ") + CodeField + QLatin1Char(',') + NameField +
                      QStringLiteral(" FROM ") + TableName + QStringLiteral(" WHERE ") + CodeField +
                      QStringLiteral(" LIKE ") + QuotedLike(rzedtCode->text().trimmed()) +
                      QStringLiteral(" and ") + NameField + QStringLiteral(" like ") +
                      QuotedLike(rzedtName->text().trimmed()),
                  found);
    if (!found.isOpen()) {
        tarvo::ui::MessageBox::information(this,
                                           QStringLiteral("打开") + TableName + QStringLiteral("表错误!"));
        return;
    }
    // Nothing moves when no row matches both texts or when the list is empty.
    if (found.rowCount() == 0 || qryData->isEmpty())
        return;
    const QString code = found.value(0, 0).toString();
    const int field = qryData->fieldIndex(QStringLiteral("编码"));
    for (int row = 0; row < qryData->rowCount(); ++row) {
        // A prefix match over the list, which is ordered by code: a found code A1 stops at A1
        // itself before A10, but if A1 is not listed it stops at A10.
        if (qryData->value(row, field).toString().startsWith(code)) {
            qryData->setCurrentRow(row);
            return;
        }
    }
}

void TfrmGRefer::btnOKClick() {
    // When Search moves nothing, the row that was current before OK is the one returned.
    Search();
    accept();
}
