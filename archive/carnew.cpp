#include "archive/carnew.h"

#include "archive/carfields.h"
#include "archive/carinfo.h"
#include "archive/fieldguard.h"
#include "core/dm.h"
#include "platform/report/printing.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;
using tarvo::ui::OnError;
using tarvo::ui::runAction;

namespace {

// Enter or Space on a focused tool button clicks it, so the strip works from the keyboard.
class KeyboardClicks : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* button = qobject_cast<QToolButton*>(watched);
            if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
                button->click();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TFmCarnew::TFmCarnew(QWidget* parent)
    : QWidget(parent)
    , Qry1(new Query(this)) {
    setObjectName(QStringLiteral("FmCarnew"));
    setWindowTitle(QStringLiteral("车辆档案信息"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);

    auto* queries = new QHBoxLayout;
    QList<QLineEdit*> fields;
    for (const archive::QueryField& q : archive::queryFields()) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(q.objectName);
        edit->setMaxLength(200);
        edit->setMinimumWidth(90);
        archive::keepTypedTextClean(edit);
        // Enter in a query field runs the query.
        connect(edit, &QLineEdit::returnPressed, this,
                [this] { runAction(this, OnError::OwnText, [this] { SbQueryClick(); }); });
        queries->addWidget(new QLabel(q.caption, this));
        queries->addWidget(edit, 1);
        fields << edit;
    }
    edtdano = fields[0];
    edtcarno = fields[1];
    edtyyno = fields[2];
    edtxszno = fields[3];
    edtcz = fields[4];
    edtssdw = fields[5];
    outer->addLayout(queries);

    auto* strip = new QHBoxLayout;
    auto* keyboard = new KeyboardClicks(this);
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(caption));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setMinimumWidth(64);
        b->setFocusPolicy(Qt::StrongFocus);
        b->installEventFilter(keyboard);
        strip->addWidget(b);
        return b;
    };
    SbQuery = button("SbQuery", "查询");
    Sbrefresh = button("Sbrefresh", "刷新");
    SbAdd = button("SbAdd", "新增");
    SbEdit = button("SbEdit", "修改");
    SbDelete = button("SbDelete", "删除");
    sbExcel = button("sbExcel", "导出");
    Sbprint = button("Sbprint", "打印");
    SbDesign = button("SbDesign", "报表设计");
    Sbprint->setProperty("tag", 1);
    SbDesign->setProperty("tag", 2);
    strip->addStretch(1);
    outer->addLayout(strip);

    cxGrid1 = new tarvo::widgets::DataGrid(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setColumns(archive::listColumns());
    cxGrid1->setFooter(
        {{QStringLiteral("dano"), tarvo::widgets::DataGrid::Count, QStringLiteral("条目数：0条")}});
    cxGrid1->setDataSet(Qry1);
    outer->addWidget(cxGrid1, 1);

    const auto wire = [this](QToolButton* b, auto handler) {
        connect(b, &QToolButton::clicked, this,
                [this, handler] { runAction(this, OnError::OwnText, [&] { (this->*handler)(); }); });
    };
    wire(SbQuery, &TFmCarnew::SbQueryClick);
    wire(Sbrefresh, &TFmCarnew::SbQueryClick);
    wire(SbAdd, &TFmCarnew::SbAddClick);
    wire(SbEdit, &TFmCarnew::SbEditClick);
    wire(SbDelete, &TFmCarnew::SbDeleteClick);
    wire(sbExcel, &TFmCarnew::sbExcelClick);
    for (QToolButton* b : {Sbprint, SbDesign})
        connect(b, &QToolButton::clicked, this, [this, b] {
            runAction(this, OnError::OwnText, [&] { SbprintClick(b->property("tag").toInt()); });
        });
    connect(cxGrid1, &tarvo::widgets::DataGrid::cellDoubleClicked, this,
            [this] { runAction(this, OnError::OwnText, [this] { cxGrid1DBTableView1CellDblClick(); }); });
}

TFmCarnew::~TFmCarnew() = default;

QString TFmCarnew::Conditions() const {
    const QList<QLineEdit*> fields = {edtdano, edtcarno, edtyyno, edtxszno, edtcz, edtssdw};
    QString conditions;
    for (int index : archive::conditionOrder()) {
        const QString text = fields[index]->text().trimmed();
        if (!text.isEmpty())
            conditions += archive::queryFields()[index].fragment + archive::containsPattern(text);
    }
    return conditions;
}

bool TFmCarnew::hasRows() const {
    return Qry1->isOpen() && Qry1->rowCount() > 0;
}

void TFmCarnew::openList(const QString& base) {
    DM->OpenQuery(base + Conditions() + archive::kOrderBy, *Qry1);
}

void TFmCarnew::SbQueryClick() {
    openList(archive::kListBase);
}

void TFmCarnew::SbAddClick() {
    TFmcarinfo card(this);
    card.PrepareNewArchive();
    if (tarvo::ui::ModalRunner::exec(card) == QDialog::Accepted)
        openList(archive::kTodayBase);
}

void TFmCarnew::SbEditClick() {
    if (!hasRows())
        return;
    TFmcarinfo card(this);
    card.LoadArchive(*Qry1);
    if (tarvo::ui::ModalRunner::exec(card) != QDialog::Accepted)
        return;
    openList(archive::kChangedBase);
    Qry1->locate(QStringLiteral("carno"), card.plateNumber());
}

// A failing delete statement reaches the general error report (the wiring's runAction).
void TFmCarnew::SbDeleteClick() {
    if (!hasRows())
        return;
    const QString question =
        QStringLiteral("您是否要删除车牌号为：%1的记录").arg(Qry1->fieldText(QStringLiteral("carno")));
    if (MessageBox::show(this, QStringLiteral("提示"), question, MessageBox::Information,
                         MessageBox::Ok | MessageBox::Cancel) != MessageBox::Ok)
        return;
    DM->ExecuteSql(QStringLiteral("delete from tblcar where dano=") +
                   QuotedStr(Qry1->fieldText(QStringLiteral("dano"), true)));
    MessageBox::information(this, QStringLiteral("数据删除完成"));
    SbQueryClick();
}

void TFmCarnew::sbExcelClick() {
    DM->ExportGridToExcel(cxGrid1);
}

void TFmCarnew::SbprintClick(int tag) {
    if (!hasRows())
        return;
    tarvo::report::printArchive(this, tag, *Qry1);
}

void TFmCarnew::cxGrid1DBTableView1CellDblClick() {
    SbEditClick();
}
