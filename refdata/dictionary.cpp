/*
 * Maintains the data dictionary's entries in two dialogs. TFmdatabase lists the six fixed
 * categories in a tree. Selecting one turns its caption into a code with DM->GetPinyinInitials and
 * loads the tblbase rows whose info equals that code into qryData, which the one-column grid
 * shows. Adding and changing both open a TFrBaseDataAdd that the caller fills with mode, entry id,
 * category code and caption; it sends one prTdatabase_add statement and ends Accepted only after
 * that call returns, and the list then reloads by the dialog's category code. Deleting calls
 * prTdatabase_del and reloads from the tree's selection.
 */
#include "refdata/dictionary.h"

#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/ui/errorreport.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

// ---------------------------------------------------------------------------------------------
// TFrBaseDataAdd

TFrBaseDataAdd::TFrBaseDataAdd(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("FrBaseDataAdd"));
    setWindowTitle(QStringLiteral("系统字典维护"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = tarvo::screen::makeBanner(this);
    outer->addWidget(Image1);

    auto* form = new QFormLayout;
    form->setContentsMargins(24, 16, 24, 16);
    form->setHorizontalSpacing(8);
    EZDLB = new QLineEdit(this);
    EZDLB->setObjectName(QStringLiteral("EZDLB"));
    EZDLB->setReadOnly(true);
    EZDName = new QLineEdit(this);
    EZDName->setObjectName(QStringLiteral("EZDName"));
    EZDName->setMinimumWidth(220);
    EZDName->setMaxLength(50); // width of the entry text in prTdatabase_add
    form->addRow(QStringLiteral("字典类别:"), EZDLB);
    form->addRow(QStringLiteral("字典名称:"), EZDName);
    outer->addLayout(form);

    m_strip = new QWidget(this);
    auto* buttons = new QHBoxLayout(m_strip);
    buttons->setContentsMargins(8, 4, 8, 4);
    SbSave = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbSave"), QStringLiteral("保存"));
    SbClose = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbClose"), QStringLiteral("退出"));
    buttons->addStretch();
    buttons->addWidget(SbSave);
    buttons->addWidget(SbClose);
    outer->addWidget(m_strip);

    tarvo::ui::connectAction(SbSave, &QToolButton::clicked, this, &TFrBaseDataAdd::SbSaveClick,
                             tarvo::ui::OnError::OwnText);
    connect(SbClose, &QToolButton::clicked, this, &QDialog::reject);
    // Enter in the name field presses Save, so the same empty-name check and statement run as for
    // a click.
    connect(EZDName, &QLineEdit::returnPressed, SbSave, &QToolButton::click);
    // Fixed at the layout's natural size, widened to at least 340 pixels; the user cannot resize
    // it.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));
}

void TFrBaseDataAdd::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Pictures are loaded on every show, after the base class has handled the event; focus goes to
    // the name because the category field is read-only.
    tarvo::screen::loadPictures(Image1, m_strip);
    EZDName->setFocus();
}

QString TFrBaseDataAdd::SaveStatement() const {
    // The name is trimmed here just as in SbSaveClick's empty check, so the text sent is the text
    // that was checked.
    const QString text = QuotedStr(EZDName->text().trimmed());
    const QString code = QuotedStr(CategoryCode);
    // The two modes differ only in the first two arguments: '1','1' for Add, and '0' with the
    // quoted EntryId for Change; EntryId is not used when adding.
    if (Mode == Add)
        return QStringLiteral("prTdatabase_add '1','1',") + text + QLatin1Char(',') + code;
    return QStringLiteral("prTdatabase_add '0',") + QuotedStr(EntryId) + QLatin1Char(',') + text +
           QLatin1Char(',') + code;
}

// A failing call reaches the general error report (the dialog stays open with its text).
void TFrBaseDataAdd::SbSaveClick() {
    // A name of only spaces counts as empty: a notice is shown, focus returns to the name, and
    // nothing is sent.
    if (EZDName->text().trimmed().isEmpty()) {
        MessageBox::plain(this, QStringLiteral("名称不能为空"));
        EZDName->setFocus();
        return;
    }
    // accept follows only a returning ExecuteSql, so Accepted tells the caller the statement ran
    // and its list should be reloaded.
    DM->ExecuteSql(SaveStatement());
    accept();
}

// ---------------------------------------------------------------------------------------------
// TFmdatabase

const QStringList& TFmdatabase::Categories() {
    // Built once on the first call. This order is the tree's order, and each caption is also the
    // source of its category's code, so a changed caption selects different tblbase rows.
    static const QStringList captions = {QStringLiteral("驱动型式"), QStringLiteral("燃油类别"),
                                         QStringLiteral("维修类别"), QStringLiteral("评定等级"),
                                         QStringLiteral("事故性质"), QStringLiteral("发动机型号")};
    return captions;
}

TFmdatabase::TFmdatabase(QWidget* parent)
    : QDialog(parent)
    , qryData(new Query(this)) {
    setObjectName(QStringLiteral("Fmdatabase"));
    setWindowTitle(QStringLiteral("数据字典"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Image1 = tarvo::screen::makeBanner(this);
    outer->addWidget(Image1);

    m_strip = new QWidget(this);
    m_strip->setObjectName(QStringLiteral("ToolBar1"));
    auto* tools = new QHBoxLayout(m_strip);
    tools->setContentsMargins(6, 2, 6, 2);
    tools->setSpacing(2);
    SbQuery = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbQuery"), QStringLiteral("查询"));
    SbRefresh = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbRefresh"), QStringLiteral("刷新"));
    SbAdd = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbAdd"), QStringLiteral("新增"));
    SbEdit = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbEdit"), QStringLiteral("修改"));
    SbDelete = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbDelete"), QStringLiteral("删除"));
    SbExit = tarvo::screen::makeToolButton(m_strip, QStringLiteral("SbExit"), QStringLiteral("退出"));
    for (QToolButton* b : {SbQuery, SbRefresh, SbAdd, SbEdit, SbDelete, SbExit})
        tools->addWidget(b);
    tools->addStretch();
    outer->addWidget(m_strip);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    LeftTree = new QTreeWidget(this);
    LeftTree->setObjectName(QStringLiteral("LeftTree"));
    LeftTree->setHeaderHidden(true);
    LeftTree->setRootIsDecorated(false);
    LeftTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LeftTree->setFixedWidth(150);
    tarvo::screen::nameForScreenReaders(LeftTree, QStringLiteral("字典类别"));
    // Nothing is loaded here; the list stays closed until a category is selected and LoadCategory
    // runs.
    for (const QString& caption : Categories())
        LeftTree->addTopLevelItem(new QTreeWidgetItem({caption}));
    body->addWidget(LeftTree);

    dbgData = new tarvo::widgets::DataGrid(this);
    dbgData->setObjectName(QStringLiteral("dbgData"));
    // The grid shows only dataname; the autoid and info fields read by SbEditClick and
    // SbDeleteClick come from the same select * rows without being shown.
    dbgData->setColumns({{QStringLiteral("名 称"), QStringLiteral("dataname"), {}, 300}});
    dbgData->setNavigatorVisible(false);
    dbgData->view()->horizontalHeader()->setStretchLastSection(true); // the one column fills the grid
    dbgData->view()->setAccessibleName(QStringLiteral("字典名称"));
    dbgData->setDataSet(qryData);
    body->addWidget(dbgData, 1);
    outer->addLayout(body, 1);

    // A failing procedure call reaches the user with the database's own text.
    using tarvo::ui::connectAction;
    const auto ownText = tarvo::ui::OnError::OwnText;
    connectAction(SbQuery, &QToolButton::clicked, this, &TFmdatabase::LoadCategory, ownText);
    connectAction(SbRefresh, &QToolButton::clicked, this, &TFmdatabase::LoadCategory, ownText);
    connectAction(SbAdd, &QToolButton::clicked, this, &TFmdatabase::SbAddClick, ownText);
    connectAction(SbEdit, &QToolButton::clicked, this, &TFmdatabase::SbEditClick, ownText);
    connectAction(SbDelete, &QToolButton::clicked, this, &TFmdatabase::SbDeleteClick, ownText);
    connect(SbExit, &QToolButton::clicked, this, &QDialog::reject);
    // Selection changes cover moves by keyboard; the click connection also reloads when an already
    // selected category is clicked, so a click acts as a refresh.
    connectAction(LeftTree, &QTreeWidget::itemSelectionChanged, this, &TFmdatabase::LoadCategory, ownText);
    connectAction(LeftTree, &QTreeWidget::itemClicked, this, &TFmdatabase::LoadCategory, ownText);

    setFixedSize(560, 400);
}

TFmdatabase::~TFmdatabase() = default;

void TFmdatabase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    tarvo::screen::loadPictures(Image1, m_strip);
    LeftTree->setFocus();
}

QString TFmdatabase::selectedCaption() const {
    const QList<QTreeWidgetItem*> selected = LeftTree->selectedItems();
    // Only the first selected item counts. Its caption is trimmed before it is turned into a code,
    // and an empty result means no category is selected.
    return selected.isEmpty() ? QString() : selected.first()->text(0).trimmed();
}

void TFmdatabase::loadCode(const QString& code) {
    // Replaces qryData's contents with every tblbase row whose info equals the code; the grid
    // shows them because qryData is its data set.
    DM->OpenQuery(QStringLiteral("select * from tblbase  where info=") + QuotedStr(code), *qryData);
}

// Query and Refresh both run this, so each re-reads the selected category from the database.
void TFmdatabase::LoadCategory() {
    const QString caption = selectedCaption();
    if (caption.isEmpty())
        return;
    loadCode(DM->GetPinyinInitials(caption));
}

void TFmdatabase::SbAddClick() {
    const QString caption = selectedCaption();
    if (caption.isEmpty()) {
        MessageBox::plain(this, QStringLiteral("请选择要添加的类别"));
        return;
    }
    TFrBaseDataAdd dialog(this);
    dialog.setWindowTitle(QStringLiteral("类别增加"));
    dialog.Mode = TFrBaseDataAdd::Add;
    // The code is derived from the caption rather than read from qryData, so adding works for a
    // category that has no entries yet.
    dialog.CategoryCode = DM->GetPinyinInitials(caption);
    dialog.EZDLB->setText(caption);
    // Runs modally. On Accepted the list reloads by the dialog's code, which equals the selected
    // category's code, so the new entry appears; Cancel leaves the list as it was.
    if (tarvo::ui::ModalRunner::exec(dialog) == QDialog::Accepted)
        loadCode(dialog.CategoryCode);
}

// Nothing to change before a category is loaded. An empty category has no entry to change:
// the dialog would save under no entry id, so the change is refused with a notice.
void TFmdatabase::SbEditClick() {
    if (!qryData->isOpen())
        return;
    if (qryData->rowCount() == 0) {
        MessageBox::show(this, QStringLiteral("提示"), QStringLiteral("对不起，没有可修改的数据！"),
                         MessageBox::Question, MessageBox::Ok);
        return;
    }
    TFrBaseDataAdd dialog(this);
    dialog.setWindowTitle(QStringLiteral("类别修改"));
    dialog.Mode = TFrBaseDataAdd::Change;
    // The entry id and category code come from qryData's fields, while the caption comes from the
    // tree; the reload after saving uses the row's own info value.
    dialog.EntryId = qryData->fieldText(QStringLiteral("autoid"), true);
    dialog.CategoryCode = qryData->fieldText(QStringLiteral("info"));
    dialog.EZDLB->setText(selectedCaption());
    dialog.EZDName->setText(qryData->fieldText(QStringLiteral("dataname")));
    if (tarvo::ui::ModalRunner::exec(dialog) == QDialog::Accepted)
        loadCode(dialog.CategoryCode);
}

void TFmdatabase::SbDeleteClick() {
    if (!qryData->isOpen())
        return;
    if (qryData->rowCount() == 0) {
        MessageBox::show(this, QStringLiteral("提示"), QStringLiteral("对不起，没有可删除的数据！"),
                         MessageBox::Question, MessageBox::Ok);
        return;
    }
    // The name only appears in the question; the deletion goes by autoid, so two entries with the
    // same name are still told apart.
    const QString name = qryData->fieldText(QStringLiteral("dataname"), true);
    const QString question = QStringLiteral("你确定要删除字典名称:\"") + name + QStringLiteral("\"吗？");
    // Any answer but Yes leaves the entry in place.
    if (MessageBox::question(this, question) != MessageBox::Yes)
        return;
    DM->ExecuteSql(QStringLiteral("prTdatabase_del ") +
                   QuotedStr(qryData->fieldText(QStringLiteral("autoid"), true)));
    // Runs only after ExecuteSql returns, and reloads from the tree's current selection rather
    // than from the deleted row's code.
    LoadCategory();
}
