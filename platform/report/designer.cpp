/*
 * Builds a modal report-template editor with three panes: a field list on the left, a
 * DesignerCanvas in a scroll area, and a property panel that shows item, band or page settings for
 * the current selection. The window owns the working Template m_t. The canvas gets its address and
 * changes it directly, while property widgets go through editItem, editBand or editPage into
 * edit(), which snapshots the template, applies the change and, when anything differs, tells the
 * canvas and calls record. record pushes a SnapshotCommand holding before and after copies, and
 * undo or redo write a copy back through setTemplateState. m_loading is set while loadProperties
 * fills the widgets, so their change signals do not become edits.
 */
#include "platform/report/designer.h"

#include "platform/report/designercanvas.h"
#include "platform/report/painting.h"
#include "platform/report/preview.h"
#include "platform/text/error.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/dataset.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QScrollArea>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace tarvo::report {

namespace {

// An edit as two snapshots of the template (templates are small).
class SnapshotCommand : public QUndoCommand {
public:
    // Both snapshots are taken by value and moved in, so the command keeps its own copies whatever
    // later happens to m_t.
    SnapshotCommand(DesignerWindow* window, Template before, Template after, const QString& text)
        : QUndoCommand(text)
        , m_window(window)
        , m_before(std::move(before))
        , m_after(std::move(after)) {}
    // QUndoStack::push calls redo() once straight away. That first call is skipped because the
    // change is already on m_t; later redos write m_after back.
    void redo() override {
        if (m_first) { // the edit is already on the template
            m_first = false;
            return;
        }
        m_window->setTemplateState(m_after);
    }
    void undo() override { m_window->setTemplateState(m_before); }

private:
    // The undo stack is a child of this window, so the window outlives every command on it.
    DesignerWindow* m_window;
    Template m_before, m_after;
    bool m_first = true;
};

// The field list: dragging an entry carries its code ("field:<source>:<name>", "var:<name>").
class FieldList : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    // Only the first dragged entry's code travels, as plain text in the "field:..." or "var:..."
    // form that insertName splits on colons.
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override {
        auto* data = new QMimeData;
        if (!items.isEmpty())
            data->setText(items.first()->data(Qt::UserRole).toString());
        return data;
    }
    // Return or Enter on an entry emits itemActivated, which the window turns into an insertion.
    // Without a current item, the key goes to the default handling.
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem()) {
            emit itemActivated(currentItem());
            return;
        }
        QListWidget::keyPressEvent(event);
    }
};

// The order here is the item order of cbPaper, so an index from the combo maps back through
// kPapers.at(k).
const QList<QPair<QString, QPageSize::PageSizeId>> kPapers = {{"A4", QPageSize::A4},
                                                              {"A3", QPageSize::A3},
                                                              {"A5", QPageSize::A5},
                                                              {"B5", QPageSize::B5},
                                                              {"Letter", QPageSize::Letter}};

// With keyboard tracking off, valueChanged fires once when typing is finished rather than on each
// keystroke, each of which would otherwise become its own undo step. Boxes with decimals step by
// 0.5, whole-number boxes by 1.
QDoubleSpinBox* spin(QWidget* parent, const char* name, double min, double max, int decimals = 1) {
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setDecimals(decimals);
    s->setSingleStep(decimals ? 0.5 : 1);
    s->setKeyboardTracking(false);
    return s;
}

QComboBox* combo(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name, const QString& caption) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QLatin1String(name));
    return c;
}

// The positions match the items of cbAlign and cbVAlign (left, centre, right and top, middle,
// bottom), so a combo index picks its flag directly.
constexpr Qt::Alignment kH[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
constexpr Qt::Alignment kV[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};

} // namespace

// The order of construction matters. buildToolBar creates btnUndo and btnRedo before the
// undo-stack connections below use them, and buildProperties creates every field before
// loadProperties fills them. m_t starts as a copy of the report's layout template.
DesignerWindow::DesignerWindow(const Report& report, QWidget* parent)
    : QDialog(parent)
    , m_report(report)
    , m_t(report.layoutTemplate()) {
    setObjectName(QStringLiteral("frDesigner"));
    setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(report.fileName()).fileName());
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    resize(1280, 760);
    m_undo = new QUndoStack(this);

    auto* bar = new QHBoxLayout;
    buildToolBar(bar);

    // The canvas keeps a pointer to m_t and reads and changes that same template, which is why
    // setTemplateState assigns into m_t rather than replacing it.
    m_canvas = new DesignerCanvas(&m_t, this);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scrollCanvas"));
    scroll->setWidget(m_canvas);
    scroll->setBackgroundRole(QPalette::Dark);

    lstFields = new FieldList(this);
    lstFields->setObjectName(QStringLiteral("lstFields"));
    lstFields->setDragEnabled(true);
    lstFields->setToolTip(QStringLiteral("双击或回车插入，或拖到区域上"));
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(new QLabel(QStringLiteral("字段与变量"), left));
    leftLayout->addWidget(lstFields);

    auto* split = new QSplitter(this);
    split->addWidget(left);
    split->addWidget(scroll);
    split->addWidget(buildProperties());
    split->setStretchFactor(1, 1);
    split->setSizes({170, 800, 300});

    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(split, 1);
    layout->addWidget(lblStatus);

    fillFieldList();
    connect(m_canvas, &DesignerCanvas::selectionChanged, this, [this] { loadProperties(); });
    // The canvas makes its own edits (such as moving items) directly on m_t and passes along the
    // template from before, so only the undo step has to be recorded here.
    connect(m_canvas, &DesignerCanvas::edited, this,
            [this](const Template& before, const QString& what) { record(before, what); });
    connect(m_canvas, &DesignerCanvas::nameDropped, this,
            [this](const QString& code, int band, QPointF at) { insertName(code, band, at, false); });
    // Activation inserts into the selected band at the origin, with intoText set, so when a text
    // item is selected the name is appended to its text instead.
    connect(lstFields, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int band = m_canvas->selectedBand();
        insertName(item->data(Qt::UserRole).toString(), band, QPointF(0, 0), true);
    });
    connect(m_undo, &QUndoStack::canUndoChanged, btnUndo, &QWidget::setEnabled);
    connect(m_undo, &QUndoStack::canRedoChanged, btnRedo, &QWidget::setEnabled);
    // A " *" is added to the title while the stack is not at its clean index, that is, not at the
    // state last saved.
    connect(m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) {
        setWindowTitle(QStringLiteral("报表设计 - ") + QFileInfo(m_report.fileName()).fileName() +
                       (clean ? "" : " *"));
    });
    // canUndoChanged and canRedoChanged fire only on a change, so the buttons need their starting
    // state set here.
    btnUndo->setEnabled(false);
    btnRedo->setEnabled(false);
    loadProperties();
    m_canvas->setFocus();
}

DesignerWindow::~DesignerWindow() {
    // The template dies before the child widgets; a field losing focus while they are deleted
    // must not edit it.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void DesignerWindow::buildToolBar(QHBoxLayout* bar) {
    // The key only appears in the tooltip, for example " (Ctrl+S)". The keys themselves are mapped
    // to these buttons in keyPressEvent.
    auto button = [&](const char* name, const QString& caption, const QString& tip, QKeySequence key = {}) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(
            key.isEmpty() ? tip : tip + QStringLiteral(" (") + key.toString(QKeySequence::NativeText) + u')');
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    btnSave = button("btnSave", QStringLiteral("保存"), QStringLiteral("保存模板"), QKeySequence::Save);
    btnPreview = button("btnPreview", QStringLiteral("预览"), QStringLiteral("预览报表"),
                        QKeySequence(Qt::CTRL | Qt::Key_E));
    btnUndo = button("btnUndo", QStringLiteral("撤销"), QStringLiteral("撤销"), QKeySequence::Undo);
    btnRedo =
        button("btnRedo", QStringLiteral("重做"), QStringLiteral("重做"), QKeySequence(Qt::CTRL | Qt::Key_Y));
    bar->addSpacing(12);
    btnAddText = button("btnAddText", QStringLiteral("文本"), QStringLiteral("添加文本"));
    btnAddField = button("btnAddField", QStringLiteral("字段"), QStringLiteral("添加字段"));
    btnAddSum = button("btnAddSum", QStringLiteral("合计"), QStringLiteral("添加合计"));
    btnAddPicture = button("btnAddPicture", QStringLiteral("图片"), QStringLiteral("添加图片"));
    btnAddLine = button("btnAddLine", QStringLiteral("直线"), QStringLiteral("添加直线"));
    btnAddRect = button("btnAddRect", QStringLiteral("矩形"), QStringLiteral("添加矩形"));
    bar->addSpacing(12);
    cbBand = new QComboBox(this);
    cbBand->setObjectName(QStringLiteral("cbBand"));
    // Each combo index equals a BandType value, which the add-band handler reads back with
    // BandType(currentIndex()).
    for (int i = 0; i < BandTypeCount; ++i)
        cbBand->addItem(bandCaption(BandType(i)));
    bar->addWidget(cbBand);
    btnAddBand = button("btnAddBand", QStringLiteral("添加区域"), QStringLiteral("添加所选区域"));
    btnDelete = button("btnDelete", QStringLiteral("删除"), QStringLiteral("删除所选项目或区域"));
    bar->addStretch();
    btnClose = button("btnClose", QStringLiteral("关闭"), QStringLiteral("关闭设计器"));

    connect(btnSave, &QToolButton::clicked, this, [this] { save(); });
    connect(btnPreview, &QToolButton::clicked, this, [this] { PreviewClick(); });
    connect(btnUndo, &QToolButton::clicked, this, [this] { m_undo->undo(); });
    connect(btnRedo, &QToolButton::clicked, this, [this] { m_undo->redo(); });
    const QList<QPair<QToolButton*, ItemKind>> adds = {
        {btnAddText, ItemKind::Text},       {btnAddField, ItemKind::Field}, {btnAddSum, ItemKind::Sum},
        {btnAddPicture, ItemKind::Picture}, {btnAddLine, ItemKind::Line},   {btnAddRect, ItemKind::Rect}};
    for (const auto& [b, kind] : adds)
        connect(b, &QToolButton::clicked, this, [this, kind = kind] { addItem(kind); });
    // A detail band starts 7 high and any other band 10. A new detail band with no source takes
    // the report's first data source. select is then called for each band of the added type in
    // order, ending with the last one.
    connect(btnAddBand, &QToolButton::clicked, this, [this] {
        const BandType type = BandType(cbBand->currentIndex());
        edit(QStringLiteral("添加区域"), [&](Template& t) {
            Band& band = t.addBand(type, type == BandType::Detail ? 7 : 10);
            if (type == BandType::Detail && band.source.isEmpty() && !m_report.dataSourceNames().isEmpty())
                band.source = m_report.dataSourceNames().first();
        });
        for (int i = 0; i < m_t.bands.size(); ++i) {
            if (m_t.bands.at(i).type == type)
                m_canvas->select(i, -1);
        }
    });
    connect(btnDelete, &QToolButton::clicked, this, [this] { deleteSelection(); });
    // Closing goes through reject, so unsaved changes are asked about first.
    connect(btnClose, &QToolButton::clicked, this, [this] { reject(); });
}

QWidget* DesignerWindow::buildProperties() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pnlProperties"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);

    grpItem = new QGroupBox(panel);
    auto* f = new QFormLayout(grpItem);
    edtText = new QLineEdit(grpItem);
    edtText->setObjectName(QStringLiteral("edtText"));
    edtText->setToolTip(QStringLiteral("文字，[名称] 处填入变量或字段"));
    // cbSource and cbField start empty and are filled by fillFieldList.
    cbSource = combo(grpItem, "cbSource", {});
    cbField = combo(grpItem, "cbField", {});
    cbField->setEditable(true);
    edtFormat = new QLineEdit(grpItem);
    edtFormat->setObjectName(QStringLiteral("edtFormat"));
    edtFormat->setToolTip(QStringLiteral("例如 0.00、条目数：0条、yyyy-MM-dd"));
    cbSumKind = combo(grpItem, "cbSumKind", {QStringLiteral("求和"), QStringLiteral("计数")});
    cbFont = combo(grpItem, "cbFont", QFontDatabase::families());
    // Index 0 stands for "use the report font" and is stored as an empty font name; real families
    // start at index 1.
    cbFont->insertItem(0, QStringLiteral("（报表字体）"));
    spnSize = spin(grpItem, "spnSize", 1, 200);
    chkBold = check(grpItem, "chkBold", QStringLiteral("粗体"));
    chkItalic = check(grpItem, "chkItalic", QStringLiteral("斜体"));
    chkWrap = check(grpItem, "chkWrap", QStringLiteral("自动换行"));
    cbAlign = combo(grpItem, "cbAlign", {QStringLiteral("左"), QStringLiteral("中"), QStringLiteral("右")});
    cbVAlign = combo(grpItem, "cbVAlign", {QStringLiteral("上"), QStringLiteral("中"), QStringLiteral("下")});
    chkFrameLeft = check(grpItem, "chkFrameLeft", QStringLiteral("左"));
    chkFrameTop = check(grpItem, "chkFrameTop", QStringLiteral("上"));
    chkFrameRight = check(grpItem, "chkFrameRight", QStringLiteral("右"));
    chkFrameBottom = check(grpItem, "chkFrameBottom", QStringLiteral("下"));
    // The step of 0.1 replaces the 0.5 that spin() set for boxes with decimals.
    spnPen = spin(grpItem, "spnPen", 0, 5, 2);
    spnPen->setSingleStep(0.1);
    spnX = spin(grpItem, "spnX", -1000, 1000);
    spnY = spin(grpItem, "spnY", -1000, 1000);
    spnW = spin(grpItem, "spnW", -1000, 1000);
    spnH = spin(grpItem, "spnH", -1000, 1000);
    auto row = [&](std::initializer_list<QWidget*> ws) {
        auto* w = new QWidget(grpItem);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        for (QWidget* x : ws)
            h->addWidget(x);
        return w;
    };
    f->addRow(QStringLiteral("文本："), edtText);
    f->addRow(QStringLiteral("数据源："), cbSource);
    f->addRow(QStringLiteral("字段："), cbField);
    f->addRow(QStringLiteral("格式："), edtFormat);
    f->addRow(QStringLiteral("合计方式："), cbSumKind);
    f->addRow(QStringLiteral("字体："), cbFont);
    f->addRow(QStringLiteral("字号："), row({spnSize, chkBold, chkItalic}));
    f->addRow(QStringLiteral("对齐："), row({cbAlign, cbVAlign, chkWrap}));
    f->addRow(QStringLiteral("边框："), row({chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}));
    f->addRow(QStringLiteral("线宽(mm)："), spnPen);
    f->addRow(QStringLiteral("位置(mm)："), row({spnX, spnY}));
    f->addRow(QStringLiteral("大小(mm)："), row({spnW, spnH}));

    grpBand = new QGroupBox(panel);
    auto* bf = new QFormLayout(grpBand);
    spnBandHeight = spin(grpBand, "spnBandHeight", 0, 2000);
    chkStretch = check(grpBand, "chkStretch", QStringLiteral("随内容伸展"));
    cbBandSource = combo(grpBand, "cbBandSource", m_report.dataSourceNames());
    cbBandSource->setEditable(true);
    bf->addRow(QStringLiteral("高度(mm)："), spnBandHeight);
    bf->addRow(QString(), chkStretch);
    bf->addRow(QStringLiteral("数据源："), cbBandSource);

    grpPage = new QGroupBox(QStringLiteral("页面"), panel);
    auto* pf = new QFormLayout(grpPage);
    edtTitle = new QLineEdit(grpPage);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    QStringList papers;
    for (const auto& p : kPapers)
        papers << p.first;
    cbPaper = combo(grpPage, "cbPaper", papers);
    cbOrientation = combo(grpPage, "cbOrientation", {QStringLiteral("纵向"), QStringLiteral("横向")});
    spnLeft = spin(grpPage, "spnLeft", 0, 100);
    spnTop = spin(grpPage, "spnTop", 0, 100);
    spnRight = spin(grpPage, "spnRight", 0, 100);
    spnBottom = spin(grpPage, "spnBottom", 0, 100);
    pf->addRow(QStringLiteral("报表名称："), edtTitle);
    pf->addRow(QStringLiteral("纸张："), cbPaper);
    pf->addRow(QStringLiteral("方向："), cbOrientation);
    pf->addRow(QStringLiteral("左/上边距："), row({spnLeft, spnTop}));
    pf->addRow(QStringLiteral("右/下边距："), row({spnRight, spnBottom}));

    layout->addWidget(grpItem);
    layout->addWidget(grpBand);
    layout->addWidget(grpPage);
    layout->addStretch();

    // Item properties.
    connect(edtText, &QLineEdit::editingFinished, this,
            [this] { editItem([this](Item& i) { i.text = edtText->text(); }); });
    connect(edtFormat, &QLineEdit::editingFinished, this,
            [this] { editItem([this](Item& i) { i.format = edtFormat->text(); }); });
    // The combos also emit while loadProperties sets them. editItem's m_loading check keeps those
    // emissions from becoming edits.
    connect(cbSource, &QComboBox::currentTextChanged, this,
            [this](const QString& s) { editItem([&](Item& i) { i.source = s; }); });
    connect(cbField, &QComboBox::currentTextChanged, this,
            [this](const QString& s) { editItem([&](Item& i) { i.field = s; }); });
    connect(cbSumKind, &QComboBox::currentIndexChanged, this,
            [this](int k) { editItem([&](Item& i) { i.sum = SumKind(k); }); });
    // Index 0, the report-font entry, or -1 when nothing is selected, both store an empty font.
    connect(cbFont, &QComboBox::currentIndexChanged, this, [this](int k) {
        editItem([&](Item& i) { i.font = k <= 0 ? QString() : cbFont->currentText(); });
    });
    connect(spnSize, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editItem([&](Item& i) { i.size = v; }); });
    connect(spnPen, &QDoubleSpinBox::valueChanged, this,
            [this](double v) { editItem([&](Item& i) { i.pen = v; }); });
    connect(chkBold, &QCheckBox::toggled, this, [this](bool on) { editItem([&](Item& i) { i.bold = on; }); });
    connect(chkItalic, &QCheckBox::toggled, this,
            [this](bool on) { editItem([&](Item& i) { i.italic = on; }); });
    connect(chkWrap, &QCheckBox::toggled, this, [this](bool on) { editItem([&](Item& i) { i.wrap = on; }); });
    // Either combo rebuilds the whole alignment. For example, indexes 2 and 2 give AlignRight |
    // AlignBottom.
    auto alignChanged = [this] {
        editItem([this](Item& i) { i.align = kH[cbAlign->currentIndex()] | kV[cbVAlign->currentIndex()]; });
    };
    connect(cbAlign, &QComboBox::currentIndexChanged, this, alignChanged);
    connect(cbVAlign, &QComboBox::currentIndexChanged, this, alignChanged);
    const QList<QPair<QCheckBox*, int>> sides = {{chkFrameLeft, FrameLeft},
                                                 {chkFrameTop, FrameTop},
                                                 {chkFrameRight, FrameRight},
                                                 {chkFrameBottom, FrameBottom}};
    for (const auto& [box, side] : sides) {
        // Each box sets or clears only its own side bit, so the other sides of i.frame are kept.
        connect(box, &QCheckBox::toggled, this, [this, side = side](bool on) {
            editItem([&](Item& i) { i.frame = on ? i.frame | side : i.frame & ~side; });
        });
    }
    // All four boxes are read together, so changing one keeps the other three at their shown
    // values.
    auto geometryChanged = [this] {
        editItem(
            [this](Item& i) { i.rect = QRectF(spnX->value(), spnY->value(), spnW->value(), spnH->value()); });
    };
    for (QDoubleSpinBox* s : {spnX, spnY, spnW, spnH})
        connect(s, &QDoubleSpinBox::valueChanged, this, geometryChanged);

    // Band properties.
    auto editBand = [this](const std::function<void(Band&)>& change) {
        const int b = m_canvas->selectedBand();
        if (m_loading || b < 0)
            return;
        edit(QStringLiteral("区域属性"), [&](Template& t) { change(t.bands[b]); });
    };
    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this,
            [=, this](double v) { editBand([&](Band& b) { b.height = v; }); });
    connect(chkStretch, &QCheckBox::toggled, this,
            [=, this](bool on) { editBand([&](Band& b) { b.stretch = on; }); });
    connect(cbBandSource, &QComboBox::currentTextChanged, this,
            [=, this](const QString& s) { editBand([&](Band& b) { b.source = s; }); });

    // Page properties.
    auto editPage = [this](const std::function<void(Template&)>& change) {
        if (!m_loading)
            edit(QStringLiteral("页面设置"), change);
    };
    connect(edtTitle, &QLineEdit::editingFinished, this,
            [=, this] { editPage([this](Template& t) { t.title = edtTitle->text(); }); });
    // The combo index maps back to a page size through kPapers.
    connect(cbPaper, &QComboBox::currentIndexChanged, this,
            [=, this](int k) { editPage([&](Template& t) { t.page.size = kPapers.at(k).second; }); });
    connect(cbOrientation, &QComboBox::currentIndexChanged, this, [=, this](int k) {
        editPage(
            [&](Template& t) { t.page.orientation = k ? QPageLayout::Landscape : QPageLayout::Portrait; });
    });
    // Pointers to members let one lambda serve all four margin boxes.
    const QList<QPair<QDoubleSpinBox*, double PageSetup::*>> margins = {{spnLeft, &PageSetup::left},
                                                                        {spnTop, &PageSetup::top},
                                                                        {spnRight, &PageSetup::right},
                                                                        {spnBottom, &PageSetup::bottom}};
    for (const auto& [box, member] : margins) {
        connect(box, &QDoubleSpinBox::valueChanged, this,
                [=, member = member](double v) { editPage([&](Template& t) { t.page.*member = v; }); });
    }
    return panel;
}

// Entry codes are "field:SOURCE:NAME" for data fields and "var:NAME" for the report's variables,
// then the template's own, then the built-in names. Duplicates are not removed. cbSource gets a
// leading blank entry, and cbField lists the fields of every source together.
void DesignerWindow::fillFieldList() {
    lstFields->clear();
    auto add = [this](const QString& caption, const QString& code) {
        auto* item = new QListWidgetItem(caption, lstFields);
        item->setData(Qt::UserRole, code);
    };
    for (const QString& source : m_report.dataSourceNames()) {
        const widgets::DataSet* data = m_report.dataSource(source);
        // A source name with no data set adds no entries.
        for (int f = 0; data && f < data->fieldCount(); ++f)
            add(data->fieldName(f), QStringLiteral("field:%1:%2").arg(source, data->fieldName(f)));
    }
    QStringList variables = m_report.variableNames();
    for (const auto& v : m_t.variables)
        variables << v.first;
    for (const QString& v : variables)
        add(QStringLiteral("[%1]").arg(v), QStringLiteral("var:") + v);
    for (const char* builtin : {"PAGE", "PAGES", "DATE", "TIME", "COUNT", "LINE"})
        add(QStringLiteral("[%1]").arg(QLatin1String(builtin)),
            QStringLiteral("var:") + QLatin1String(builtin));
    cbSource->clear();
    cbSource->addItem(QString());
    cbSource->addItems(m_report.dataSourceNames());
    QStringList fields;
    for (const QString& source : m_report.dataSourceNames()) {
        const widgets::DataSet* data = m_report.dataSource(source);
        for (int f = 0; data && f < data->fieldCount(); ++f)
            fields << data->fieldName(f);
    }
    cbField->clear();
    cbField->addItems(fields);
}

bool DesignerWindow::isModified() const {
    return !m_undo->isClean();
}

// Assigning into m_t keeps the address the canvas holds. The canvas is told to redraw, and the
// panel reloads to show the restored values.
void DesignerWindow::setTemplateState(const Template& t) {
    m_t = t;
    m_canvas->templateChanged();
    loadProperties();
}

// m_t already holds the new state, so it becomes the command's after snapshot.
void DesignerWindow::record(const Template& before, const QString& what) {
    m_undo->push(new SnapshotCommand(this, before, m_t, what));
    lblStatus->setText(what);
    loadProperties();
}

// An edit that leaves the template equal to the snapshot, such as ticking a frame side that was
// already set, returns before anything is redrawn or pushed, so no empty undo step appears.
void DesignerWindow::edit(const QString& what, const std::function<void(Template&)>& change) {
    const Template before = m_t;
    change(m_t);
    if (m_t == before)
        return;
    m_canvas->templateChanged();
    record(before, what);
}

// Needs both a selected band and a selected item. The indices are captured before the change runs
// against m_t.
void DesignerWindow::editItem(const std::function<void(Item&)>& change) {
    const int b = m_canvas->selectedBand(), i = m_canvas->selectedItem();
    if (m_loading || b < 0 || i < 0)
        return;
    edit(QStringLiteral("项目属性"), [&](Template& t) { change(t.bands[b].items[i]); });
}

// Only one group is shown: the item group when an item is selected, the band group for a band
// without an item, and the page group when nothing is selected. m_loading is held for the whole
// fill so the widgets' change signals are ignored.
void DesignerWindow::loadProperties() {
    m_loading = true;
    const Item* item = m_canvas->currentItem();
    const Band* band = m_canvas->currentBand();
    grpItem->setVisible(item);
    grpBand->setVisible(band && !item);
    grpPage->setVisible(!band);
    if (item) {
        grpItem->setTitle(itemKindCaption(item->kind));
        const bool textual =
            item->kind == ItemKind::Text || item->kind == ItemKind::Field || item->kind == ItemKind::Sum;
        edtText->setText(item->text);
        edtText->setEnabled(item->kind == ItemKind::Text);
        cbSource->setCurrentText(item->source);
        cbField->setCurrentText(item->field);
        // Source and field apply to Field, Sum and Picture items.
        for (QWidget* w : std::initializer_list<QWidget*>{cbSource, cbField})
            w->setEnabled(item->kind == ItemKind::Field || item->kind == ItemKind::Sum ||
                          item->kind == ItemKind::Picture);
        edtFormat->setText(item->format);
        edtFormat->setEnabled(item->kind == ItemKind::Field || item->kind == ItemKind::Sum);
        cbSumKind->setCurrentIndex(int(item->sum));
        cbSumKind->setEnabled(item->kind == ItemKind::Sum);
        // An unknown family gives findText -1, which std::max turns into 0, the report-font entry.
        cbFont->setCurrentIndex(item->font.isEmpty() ? 0 : std::max(0, cbFont->findText(item->font)));
        spnSize->setValue(item->size);
        chkBold->setChecked(item->bold);
        chkItalic->setChecked(item->italic);
        chkWrap->setChecked(item->wrap);
        // Horizontal centre is tested first and left is the fallback. For example, AlignRight |
        // AlignBottom gives 2 here and 2 on the next line.
        cbAlign->setCurrentIndex(item->align & Qt::AlignHCenter ? 1 : item->align & Qt::AlignRight ? 2 : 0);
        // Middle is the fallback when neither top nor bottom is set.
        cbVAlign->setCurrentIndex(item->align & Qt::AlignTop ? 0 : item->align & Qt::AlignBottom ? 2 : 1);
        for (QWidget* w :
             std::initializer_list<QWidget*>{cbFont, spnSize, chkBold, chkItalic, chkWrap, cbAlign, cbVAlign})
            w->setEnabled(textual);
        chkFrameLeft->setChecked(item->frame & FrameLeft);
        chkFrameTop->setChecked(item->frame & FrameTop);
        chkFrameRight->setChecked(item->frame & FrameRight);
        chkFrameBottom->setChecked(item->frame & FrameBottom);
        spnPen->setValue(item->pen);
        spnX->setValue(item->rect.x());
        spnY->setValue(item->rect.y());
        spnW->setValue(item->rect.width());
        spnH->setValue(item->rect.height());
    } else if (band) {
        grpBand->setTitle(bandCaption(band->type));
        spnBandHeight->setValue(band->height);
        chkStretch->setChecked(band->stretch);
        cbBandSource->setCurrentText(band->source);
        cbBandSource->setEnabled(band->type == BandType::Detail);
    } else {
        edtTitle->setText(m_t.title);
        const auto paper = std::find_if(kPapers.begin(), kPapers.end(),
                                        [&](const auto& p) { return p.second == m_t.page.size; });
        cbPaper->setCurrentIndex(paper == kPapers.end() ? 0 : int(paper - kPapers.begin()));
        cbOrientation->setCurrentIndex(m_t.page.orientation == QPageLayout::Landscape ? 1 : 0);
        spnLeft->setValue(m_t.page.left);
        spnTop->setValue(m_t.page.top);
        spnRight->setValue(m_t.page.right);
        spnBottom->setValue(m_t.page.bottom);
    }
    m_loading = false;
}

void DesignerWindow::addItem(ItemKind kind) {
    // With no band selected, the first detail band is used if there is one; otherwise b stays -1
    // and becomes 0 inside the edit.
    int b = m_canvas->selectedBand();
    if (b < 0) {
        // The detail band when there is one, else the first band (a title band when none).
        for (int i = 0; i < m_t.bands.size() && b < 0; ++i) {
            if (m_t.bands.at(i).type == BandType::Detail)
                b = i;
        }
    }
    // The current field-list entry, if any, supplies the source and field for Field, Sum and
    // Picture items.
    const QString code =
        lstFields->currentItem() ? lstFields->currentItem()->data(Qt::UserRole).toString() : QString();
    const QStringList parts = code.split(u':');
    edit(QStringLiteral("添加") + itemKindCaption(kind), [&](Template& t) {
        // An empty template first gets a title band of height 20 to hold the item.
        if (t.bands.isEmpty())
            t.addBand(BandType::Title, 20);
        if (b < 0)
            b = 0;
        Item item;
        item.kind = kind;
        // Indexed by int(kind), so this order must follow the ItemKind enumerators: Text, Field,
        // Sum, Picture, Line, Rect.
        const QSizeF sizes[] = {{40, 6}, {30, 6}, {30, 6}, {40, 30}, {50, 0}, {40, 20}};
        item.rect = QRectF(QPointF(2, 1), sizes[int(kind)]);
        if (kind == ItemKind::Text)
            item.text = QStringLiteral("文本");
        // Only field codes split into three parts; "var:NAME" gives two and falls through.
        if (parts.size() == 3 &&
            (kind == ItemKind::Field || kind == ItemKind::Sum || kind == ItemKind::Picture)) {
            item.source = parts.at(1);
            item.field = parts.at(2);
        } else if (kind == ItemKind::Picture) {
            item.field = QStringLiteral("img");
            item.frame = FrameAll;
        } else if (kind != ItemKind::Text && kind != ItemKind::Line && kind != ItemKind::Rect) {
            // Field and Sum items without a dragged field take the first entry of cbField, or an
            // empty field when it has none.
            item.field = cbField->count() ? cbField->itemText(0) : QString();
        }
        // A Sum item with no field counts rows instead of adding up a field.
        if (kind == ItemKind::Sum && item.field.isEmpty())
            item.sum = SumKind::Count;
        t.bands[b].items.append(item);
    });
    // The new item is the last one in its band, so it becomes the selection.
    m_canvas->select(b, int(m_t.bands.at(b).items.size()) - 1);
    m_canvas->setFocus();
}

// Examples: "field:orders:qty" becomes a Field item with source "orders" and field "qty", and
// "var:PAGE" becomes a text item reading "[PAGE]". With intoText set and a text item selected,
// "[NAME]" is appended to that item's text instead. A band of -1 means band 0, and nothing is
// added when there are no bands.
void DesignerWindow::insertName(const QString& code, int band, QPointF at, bool intoText) {
    const QStringList parts = code.split(u':');
    if (parts.size() < 2)
        return;
    const QString name = parts.last();
    Item* selected = m_canvas->currentItem();
    if (intoText && selected && selected->kind == ItemKind::Text) {
        editItem([&](Item& i) { i.text += u'[' + name + u']'; });
        return;
    }
    if (band < 0 && m_t.bands.isEmpty())
        return;
    if (band < 0)
        band = 0;
    edit(QStringLiteral("插入 ") + name, [&](Template& t) {
        Item item;
        item.rect = QRectF(at, QSizeF(30, 6));
        if (parts.first() == u"field" && parts.size() == 3) {
            item.kind = ItemKind::Field;
            item.source = parts.at(1);
            item.field = name;
        } else {
            item.text = u'[' + name + u']';
        }
        t.bands[band].items.append(item);
    });
    m_canvas->select(band, int(m_t.bands.at(band).items.size()) - 1);
}

// With an item selected, only that item goes and its band stays selected. With only a band
// selected, the band and all its items go and the selection is cleared.
void DesignerWindow::deleteSelection() {
    const int b = m_canvas->selectedBand(), i = m_canvas->selectedItem();
    if (b < 0)
        return;
    edit(QStringLiteral("删除"), [&](Template& t) {
        if (i >= 0)
            t.bands[b].items.removeAt(i);
        else
            t.bands.removeAt(b);
    });
    m_canvas->select(i >= 0 ? b : -1, -1);
}

// Only a plain Ctrl counts; any other modifier, Shift included, falls through to QDialog.
void DesignerWindow::keyPressEvent(QKeyEvent* event) {
    // Keys the fields and the canvas leave alone reach the window.
    if (event->modifiers() == Qt::ControlModifier) {
        const QHash<int, QToolButton*> keys = {
            {Qt::Key_S, btnSave}, {Qt::Key_E, btnPreview}, {Qt::Key_Z, btnUndo}, {Qt::Key_Y, btnRedo}};
        if (QToolButton* b = keys.value(event->key())) {
            b->click();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

// Emitting editingFinished commits text still being typed in a property field. setClean marks the
// current undo step as the saved state. On a save error a message is shown, the stack stays
// unclean, and false is returned.
bool DesignerWindow::save() {
    // Text still being typed in a property field counts.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget()))
        emit edit->editingFinished();
    try {
        m_t.save(m_report.fileName());
        m_undo->setClean();
        lblStatus->setText(QStringLiteral("已保存：%1").arg(m_report.fileName()));
        return true;
    } catch (const Error& e) {
        ui::MessageBox::error(this, e.message());
        return false;
    }
}

// The preview uses a separate Report built from the current m_t with the same data sources and
// variable handler, so unsaved edits can be previewed. A check() failure is shown as a message
// instead of opening the preview.
void DesignerWindow::PreviewClick() {
    Report report(m_t, m_report.fileName());
    for (const QString& name : m_report.dataSourceNames())
        report.setDataSource(name, m_report.dataSource(name));
    report.setVariableHandler(m_report.variableHandler());
    try {
        report.check();
        showPreview(this, report);
    } catch (const Error& e) {
        ui::MessageBox::error(this, e.message());
    }
}

// Yes returns whether the save succeeded, No allows closing without saving, and Cancel returns
// false.
bool DesignerWindow::canClose() {
    if (!isModified())
        return true;
    const auto answer =
        ui::MessageBox::question(this, QStringLiteral("报表模板已修改，是否保存？"), QStringLiteral("确认"),
                                 ui::MessageBox::Yes | ui::MessageBox::No | ui::MessageBox::Cancel);
    if (answer == ui::MessageBox::Yes)
        return save();
    return answer == ui::MessageBox::No;
}

// The Close button and Escape both come here, so the dialog stays open when the user cancels or
// the save fails.
void DesignerWindow::reject() {
    if (canClose())
        QDialog::reject();
}

// The window lives on the stack for the whole modal run and is destroyed when it ends.
void showDesigner(QWidget* parent, const Report& report) {
    DesignerWindow window(report, parent);
    ui::ModalRunner::exec(window);
}

} // namespace tarvo::report
