/*
 * Unit picker over the tunit rows with clb '01'. When the program shows it, it loads all of them
 * into qryUnit. After that, every edit of the pinyin or name field reopens qryUnit with both
 * trimmed texts as LIKE filters, and an empty field adds no condition. OK, a double click or Enter
 * on a row accepts; the + button opens TfrmUnit and requeries with the current filters once that
 * dialog is gone.
 */
#include "refdata/ownerunit.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "refdata/unit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TFmdwname::TFmdwname(QWidget* parent)
    : QDialog(parent)
    , qryUnit(new Query(this)) {
    setObjectName(QStringLiteral("Fmdwname"));
    setWindowTitle(QStringLiteral("单位信息"));

    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    rzedtCode = new QLineEdit(this);
    rzedtCode->setObjectName(QStringLiteral("rzedtCode"));
    rzedtCode->setFixedWidth(80);
    rzedtName = new QLineEdit(this);
    rzedtName->setObjectName(QStringLiteral("rzedtName"));
    RzToolbarButton1 = new QToolButton(this);
    RzToolbarButton1->setObjectName(QStringLiteral("RzToolbarButton1"));
    RzToolbarButton1->setText(QStringLiteral("+"));
    RzToolbarButton1->setToolTip(QStringLiteral("添加基础设置"));
    RzBitBtn1 = new QPushButton(QStringLiteral(" 确 定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral(" 取 消"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2})
        b->setAutoDefault(false);
    top->addWidget(tarvo::screen::makeCaptionLabel(QStringLiteral("单位简拼："), rzedtCode, this));
    top->addWidget(rzedtCode);
    top->addWidget(tarvo::screen::makeCaptionLabel(QStringLiteral("单位名称："), rzedtName, this));
    top->addWidget(rzedtName, 1);
    top->addWidget(RzToolbarButton1);
    top->addWidget(RzBitBtn1);
    top->addWidget(RzBitBtn2);
    outer->addLayout(top);

    rzdbgrdData = new tarvo::widgets::DataGrid(this);
    rzdbgrdData->setObjectName(QStringLiteral("rzdbgrdData"));
    rzdbgrdData->setColumns({{QStringLiteral("简拼"), QStringLiteral("cpycode"), {}, 120},
                             {QStringLiteral("单位名称"), QStringLiteral("cname"), {}, 400}});
    rzdbgrdData->setNavigatorVisible(false);
    rzdbgrdData->setDataSet(qryUnit);
    outer->addWidget(rzdbgrdData, 1);

    // Each keystroke in either field reruns the query; there is no delay and no minimum length.
    connect(rzedtCode, &QLineEdit::textChanged, this, &TFmdwname::reloadWithFilters);
    connect(rzedtName, &QLineEdit::textChanged, this, &TFmdwname::reloadWithFilters);
    connect(RzToolbarButton1, &QToolButton::clicked, this, &TFmdwname::RzToolbarButton1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(rzdbgrdData, &tarvo::widgets::DataGrid::cellDoubleClicked, this, &QDialog::accept);
    // Enter in the pinyin filter moves to the name filter, in the name filter to the list, and on
    // a row of the list confirms it.
    tarvo::screen::enterMovesToNextField(this, {rzedtCode});
    connect(rzedtName, &QLineEdit::returnPressed, this, [this] { rzdbgrdData->view()->setFocus(); });
    tarvo::screen::enterActivates(rzdbgrdData->view(), [this] { RzBitBtn1->click(); });

    setFixedSize(600, 400);
}

TFmdwname::~TFmdwname() = default;

void TFmdwname::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows by the program load, and they load with no filters even if the fields hold text;
    // restoring a minimised window keeps the current list.
    if (!event->spontaneous())
        LoadUnits(QString(), QString());
}

// Typed filters have their single quotes doubled, so they stay inside the LIKE patterns.
void TFmdwname::LoadUnits(const QString& code, const QString& name) {
    QString sql = QStringLiteral("select * from tunit where clb='01'");
    if (!code.isEmpty())
        sql += QStringLiteral(" and cPYcode like ") + QuotedLike(code);
    if (!name.isEmpty())
        sql += QStringLiteral(" and cname like ") + QuotedLike(name);
    // OpenQuery replaces qryUnit's rows, which the grid shows because qryUnit is its data set.
    DM->OpenQuery(sql, *qryUnit);
}

void TFmdwname::reloadWithFilters() {
    // Because of the trimming, a filter of only spaces adds no condition.
    LoadUnits(rzedtCode->text().trimmed(), rzedtName->text().trimmed());
}

void TFmdwname::RzToolbarButton1Click() {
    {
        // Destroyed at the closing brace, before the requery below.
        TfrmUnit units(this);
        tarvo::ui::ModalRunner::exec(units);
    }
    // Requeries whatever the editor's result, so changes made there show under the current
    // filters.
    reloadWithFilters();
}
