#include "archive/carinfo.h"

#include "archive/carfields.h"
#include "archive/carphoto.h"
#include "archive/fieldguard.h"
#include "core/dm.h"
#include "core/screen/parts.h"
#include "platform/text/error.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/displayformat.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "refdata/ownerunit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using archive::CardField;
using archive::CardGroup;
using archive::FieldKind;
using tarvo::ui::MessageBox;
using tarvo::widgets::ButtonEdit;
using tarvo::widgets::DateEdit;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace {

const QStringList kMeasurements = {QStringLiteral("numlc"), QStringLiteral("numdw"),
                                   QStringLiteral("numnullzl"), QStringLiteral("numfullzl"),
                                   QStringLiteral("numyh")};
const QStringList kInsurers = {QStringLiteral("cbbsyxgs"), QStringLiteral("cbbcyxgs"),
                               QStringLiteral("cbbjqxgs")};

QWidget* makeField(const CardField& f, QWidget* parent) {
    QWidget* w = nullptr;
    switch (f.kind) {
    case FieldKind::Text: {
        auto* e = new QLineEdit(parent);
        e->setMaxLength(f.width);
        archive::keepTypedTextClean(e);
        w = e;
        break;
    }
    case FieldKind::Unit: {
        auto* e = new ButtonEdit(parent);
        e->setMaxLength(f.width);
        archive::keepTypedTextClean(e);
        w = e;
        break;
    }
    case FieldKind::Memo: {
        auto* e = new QPlainTextEdit(parent);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setTabChangesFocus(true);
        archive::keepTypedTextClean(e, f.width);
        w = e;
        break;
    }
    case FieldKind::Pick:
        w = new PickList(parent);
        break;
    case FieldKind::Number: {
        auto* e = new NumberEdit(parent);
        e->setDecimals(f.decimals);
        e->setRange(0, f.maximum);
        e->setValue(0);
        w = e;
        break;
    }
    case FieldKind::Date:
        w = new DateEdit(parent);
        break;
    }
    w->setObjectName(f.objectName);
    return w;
}

} // namespace

TFmcarinfo::TFmcarinfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
    , m_photoQuery(new Query(this)) {
    setObjectName(QStringLiteral("Fmcarinfo"));
    setWindowTitle(QStringLiteral("车辆档案"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->setSizeConstraint(QLayout::SetFixedSize); // a fixed-size card
    Image1 = tarvo::screen::makeBanner(this);
    Image1->setFixedHeight(40);
    outer->addWidget(Image1);

    auto* body = new QWidget(this);
    buildFields(body);
    outer->addWidget(body);

    auto* strip = new QWidget(this);
    auto* buttons = new QHBoxLayout(strip);
    buttons->setContentsMargins(12, 4, 12, 6);
    buttons->addStretch(1);
    const auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), strip);
        b->setObjectName(QLatin1String(name));
        b->setMinimumWidth(88);
        buttons->addWidget(b);
        return b;
    };
    SpeedButton34 = button("SpeedButton34", "保存新增");
    SpeedButton1 = button("SpeedButton1", "保存退出");
    SpeedButton2 = button("SpeedButton2", "车辆图片");
    SpeedButton33 = button("SpeedButton33", "退出");
    outer->addWidget(strip);

    // Tab and Enter go through the card top to bottom: the left column, the right column, the
    // insurance rows, then the buttons.
    QWidget* previous = nullptr;
    for (const CardField& f : archive::cardFields()) {
        QWidget* w = m_fields.value(f.objectName);
        w->installEventFilter(this);
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    for (QPushButton* b : {SpeedButton34, SpeedButton1, SpeedButton2, SpeedButton33}) {
        setTabOrder(previous, b);
        previous = b;
    }

    auto* unit = static_cast<ButtonEdit*>(field(QStringLiteral("cbbdw")));
    connect(unit, &QLineEdit::textChanged, this, &TFmcarinfo::cbbdwChange);
    connect(unit, &ButtonEdit::buttonClicked, this, &TFmcarinfo::cbbdwButtonClick);
    connect(unit, &ButtonEdit::doubleClicked, this, &TFmcarinfo::cbbdwButtonClick);
    connect(SpeedButton34, &QPushButton::clicked, this, [this] { SpeedButton34Click(false); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton34Click(true); });
    connect(SpeedButton2, &QPushButton::clicked, this, &TFmcarinfo::SpeedButton2Click);
    connect(imgCAR, &archive::PhotoBox::clicked, this, &TFmcarinfo::SpeedButton2Click);
    connect(SpeedButton33, &QPushButton::clicked, this, &TFmcarinfo::SpeedButton33Click);
}

TFmcarinfo::~TFmcarinfo() = default;

// Two columns of caption, field and required mark; the photo box under the right column; the
// insurance block below, one row per insurance.
void TFmcarinfo::buildFields(QWidget* body) {
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 8, 12, 0);
    layout->setSpacing(6);
    auto* columns = new QGridLayout;
    columns->setHorizontalSpacing(4);
    columns->setVerticalSpacing(2);
    auto* insurance = new QGroupBox(QStringLiteral("保险信息"), body);
    auto* rows = new QGridLayout(insurance);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(2);

    const auto caption = [](const CardField& f, QWidget* parent) {
        auto* label = new QLabel(f.caption, parent);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    const auto mark = [](const CardField& f, QWidget* parent) {
        auto* label = new QLabel(f.required ? QStringLiteral("*") : QString(), parent);
        label->setStyleSheet(QStringLiteral("color: red;"));
        label->setFixedWidth(8);
        return label;
    };
    int left = 0, right = 0, cell = 0;
    for (const CardField& f : archive::cardFields()) {
        if (f.group == CardGroup::Insurance) {
            QWidget* w = makeField(f, insurance);
            m_fields.insert(f.objectName, w);
            const int row = cell / 4, column = (cell % 4) * 2;
            rows->addWidget(caption(f, insurance), row, column);
            rows->addWidget(w, row, column + 1);
            w->setFixedWidth(f.kind == FieldKind::Date || f.kind == FieldKind::Number ? 110 : 130);
            ++cell;
            continue;
        }
        QWidget* w = makeField(f, body);
        m_fields.insert(f.objectName, w);
        const bool onLeft = f.group == CardGroup::Left;
        int& row = onLeft ? left : right;
        const int column = onLeft ? 0 : 4;
        const int span = f.kind == FieldKind::Memo ? 2 : 1;
        columns->addWidget(caption(f, body), row, column, span, 1, Qt::AlignRight | Qt::AlignTop);
        columns->addWidget(w, row, column + 1, span, 1);
        columns->addWidget(mark(f, body), row, column + 2, span, 1, Qt::AlignTop);
        w->setFixedWidth(230);
        if (f.kind == FieldKind::Memo)
            w->setFixedHeight(52);
        row += span;
    }
    imgCAR = new archive::PhotoBox(body);
    columns->addWidget(imgCAR, right, 4, left - right, 3);
    imgCAR->setFixedSize(270, 180);
    columns->setColumnMinimumWidth(3, 18);
    columns->setColumnStretch(3, 1); // the two columns keep to the card's edges
    layout->addLayout(columns);
    layout->addWidget(insurance);
}

QWidget* TFmcarinfo::field(const QString& objectName) const {
    return m_fields.value(objectName);
}

QString TFmcarinfo::plateNumber() const {
    return text(QStringLiteral("edtcarno"));
}

QString TFmcarinfo::text(const QString& objectName) const {
    QWidget* w = field(objectName);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text().trimmed();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText().trimmed();
    if (auto* p = qobject_cast<PickList*>(w))
        return p->text().trimmed();
    return {};
}

QDate TFmcarinfo::date(const QString& objectName) const {
    auto* d = qobject_cast<DateEdit*>(field(objectName));
    return d ? d->value() : QDate();
}

void TFmcarinfo::setText(const QString& objectName, const QString& value) {
    QWidget* w = field(objectName);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(value);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(value);
}

// A stored value outside the field's entry range (a tax of 480 loaded into 车船使用税) is shown
// and saved as it is: only what the user types is held to the range.
void TFmcarinfo::setNumber(const QString& objectName, double value) {
    auto* edit = static_cast<NumberEdit*>(field(objectName));
    if (value >= edit->minimum() && value <= edit->maximum())
        edit->setValue(value);
    else
        edit->setText(tarvo::widgets::formatNumber(value, edit->decimals() == 0 ? QStringLiteral("0")
                                                                                : QStringLiteral("0.##")));
}

void TFmcarinfo::setDate(const QString& objectName, const QVariant& value) {
    static_cast<DateEdit*>(field(objectName))->setValue(value.toDate());
}

void TFmcarinfo::selectEntry(const QString& objectName, const QString& entry) {
    static_cast<PickList*>(field(objectName))->selectText(entry.trimmed());
}

void TFmcarinfo::fillPickLists() {
    DM->FillComboFromTable(static_cast<PickList*>(field(QStringLiteral("edtrylb"))),
                           QStringLiteral(" and info='RYLB'"), 1);
    DM->FillComboFromTable(static_cast<PickList*>(field(QStringLiteral("edtfdjxh"))),
                           QStringLiteral(" and info='FDJXH'"), 1);
    DM->FillComboFromTable(static_cast<PickList*>(field(QStringLiteral("edtqdxs"))),
                           QStringLiteral(" and info='QDXS'"), 1);
    auto* commercial = static_cast<PickList*>(field(QStringLiteral("cbbsyxgs")));
    DM->FillComboFromTable(commercial, QStringLiteral(" and clb='05'"), 0);
    for (const QString& name : {QStringLiteral("cbbcyxgs"), QStringLiteral("cbbjqxgs")}) {
        auto* list = static_cast<PickList*>(field(name));
        list->clear();
        for (int i = 0; i < commercial->count(); ++i)
            list->addItem(commercial->itemText(i));
        list->clearSelection();
    }
}

void TFmcarinfo::PrepareNewArchive() {
    for (const QString& name : kMeasurements)
        static_cast<NumberEdit*>(field(name))->clear();
    fillPickLists();
    m_mode = 1;
}

void TFmcarinfo::LoadArchive(const tarvo::widgets::DataSet& row) {
    const auto value = [&row](const QString& column) { return row.fieldByName(column); };
    setDate(QStringLiteral("dtcc"), value(QStringLiteral("dtcc")));
    setDate(QStringLiteral("dtyx"), value(QStringLiteral("dtyx")));
    setDate(QStringLiteral("dtejwh"), value(QStringLiteral("whdt")));
    setDate(QStringLiteral("dtdjwh"), value(QStringLiteral("hddt")));
    // The text fields, then the unit (whose lookup may replace address and phone).
    for (const CardField& f : archive::cardFields()) {
        if (f.kind == FieldKind::Text && f.group != CardGroup::Insurance)
            setText(f.objectName, value(f.column).toString());
    }
    setText(QStringLiteral("edtinfo"), value(QStringLiteral("info")).toString());
    setDate(QStringLiteral("dtnsdq"), value(QStringLiteral("nsdt")));
    setText(QStringLiteral("cbbdw"), value(QStringLiteral("dwname")).toString());
    // Measurements show only values above 0.
    for (const QString& name : kMeasurements + QStringList{QStringLiteral("numccs")}) {
        const double v = value(archive::cardField(name)->column).toString().trimmed().toDouble();
        if (v > 0)
            setNumber(name, v);
        else
            static_cast<NumberEdit*>(field(name))->clear();
    }
    fillPickLists();
    for (const char* kind : {"syx", "cyx", "jqx"}) {
        const QString k = QLatin1String(kind);
        selectEntry(QStringLiteral("cbb") + k + QStringLiteral("gs"),
                    value(k + QStringLiteral("gs")).toString());
        setText(QStringLiteral("edt") + k + QStringLiteral("no"), value(k + QStringLiteral("no")).toString());
        setNumber(QStringLiteral("num") + k + QStringLiteral("je"),
                  value(k + QStringLiteral("je")).toDouble());
        setDate(QStringLiteral("dt") + k, value(k + QStringLiteral("dt")));
    }
    selectEntry(QStringLiteral("edtrylb"), value(QStringLiteral("rylb")).toString());
    selectEntry(QStringLiteral("edtfdjxh"), value(QStringLiteral("fdjxh")).toString());
    selectEntry(QStringLiteral("edtqdxs"), value(QStringLiteral("qdfs")).toString());

    SpeedButton34->setEnabled(false);
    m_key = value(QStringLiteral("autoid")).toString().trimmed();
    m_mode = 0;

    DM->OpenQuery(QStringLiteral("select img from tcarimg where carno=") +
                      QuotedStr(value(QStringLiteral("carno")).toString().trimmed()),
                  *m_photoQuery);
    const QVariant img =
        m_photoQuery->isEmpty() ? QVariant() : m_photoQuery->fieldByName(QStringLiteral("img"));
    if (img.isNull())
        imgCAR->clearPhoto();
    else
        imgCAR->showBytes(img.toByteArray());
}

void TFmcarinfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFmcarinfo::FormShow() {
    tarvo::screen::loadPictures(Image1, nullptr);
    field(QStringLiteral("edtdah"))->setFocus();
}

// Enter moves to the next field (Shift+Enter starts a new line in the remark).
bool TFmcarinfo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && !(qobject_cast<QPlainTextEdit*>(watched) && key->modifiers() & Qt::ShiftModifier)) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- save ------------------------------------------------------------------------------------

bool TFmcarinfo::checkFields() {
    const auto refuse = [this](const QString& objectName, const QString& message) {
        MessageBox::plain(this, message);
        field(objectName)->setFocus();
        return false;
    };
    for (const archive::RequiredCheck& check : archive::requiredChecks()) {
        const CardField* f = archive::cardField(check.objectName);
        const bool empty =
            f->kind == FieldKind::Date ? date(check.objectName).isNull() : text(check.objectName).isEmpty();
        if (empty)
            return refuse(check.objectName, check.message);
    }
    const QString plate = QuotedStr(plateNumber());
    const QString file = QuotedStr(text(QStringLiteral("edtdah")));
    const QString plateTaken = QStringLiteral("车牌号重复，请重新输入");
    const QString fileTaken = QStringLiteral("档案号重复，请重新输入");
    if (m_mode == 1) {
        if (DM->OpenParamQuery(QStringLiteral("provcheckcarno :carno"), 1, {plateNumber()},
                               QStringLiteral("Pbs"))
                .toInt() > 0)
            return refuse(QStringLiteral("edtcarno"), plateTaken);
        if (isDuplicate(QStringLiteral("select count(dano) as pbs from tblcar where dano=") + file))
            return refuse(QStringLiteral("edtdah"), fileTaken);
    } else {
        const QString others = QStringLiteral("select count(dano) as pbs from tblcar where autoid<>") + m_key;
        if (isDuplicate(others + QStringLiteral(" and carno=") + plate))
            return refuse(QStringLiteral("edtcarno"), plateTaken);
        if (isDuplicate(others + QStringLiteral(" and dano=") + file))
            return refuse(QStringLiteral("edtdah"), fileTaken);
    }
    return true;
}

// A check statement that fails counts as no duplicate.
bool TFmcarinfo::isDuplicate(const QString& sql) const {
    Query q;
    DM->OpenQuery(sql, q);
    return !q.isEmpty() && q.fieldByName(QStringLiteral("pbs")).toInt() > 0;
}

void TFmcarinfo::saveArchive() {
    QList<QPair<QString, QVariant>> params;
    params.append({QStringLiteral("@bs"), m_mode});
    for (const QString& column : archive::saveParameters()) {
        QVariant value;
        const CardField* f = nullptr;
        for (const CardField& candidate : archive::cardFields())
            if (candidate.column == column)
                f = &candidate;
        if (!f) { // opertor
            value = CurrentUserName;
        } else if (f->kind == FieldKind::Date) {
            const QDate d = date(f->objectName);
            value = d.isNull() ? QVariant() : QVariant(d);
        } else if (f->kind == FieldKind::Number) {
            auto* n = static_cast<NumberEdit*>(field(f->objectName));
            value = column == QLatin1String("bglyh") ? QVariant(n->text().trimmed()) : QVariant(n->value());
        } else {
            value = text(f->objectName);
        }
        params.append({QLatin1Char('@') + column, value});
    }
    params.append({QStringLiteral("@autoid"), m_mode == 1 ? 0 : m_key.toLongLong()});
    DM->CallProcedure(QStringLiteral("provtblcar_add"), params);
}

bool TFmcarinfo::savePhoto() {
    try {
        DM->CallProcedure(QStringLiteral("provcarimg_add"), {{QStringLiteral("@carno"), plateNumber()},
                                                             {QStringLiteral("@img"), m_photoBytes}});
        m_photoChanged = false;
        return true;
    } catch (const tarvo::Error& e) {
        MessageBox::error(this, e.message());
        return false;
    }
}

void TFmcarinfo::SpeedButton34Click(bool exitAfter) {
    if (!checkFields())
        return;
    for (const CardField& f : archive::cardFields()) {
        auto* n = qobject_cast<NumberEdit*>(field(f.objectName));
        if (n && n->text().trimmed().isEmpty())
            n->setText(QStringLiteral("0"));
    }
    try {
        saveArchive();
    } catch (const tarvo::Error& e) {
        // The card keeps what was typed and the chosen photo, so nothing is lost: the photo is not
        // stored under a plate whose archive was refused, and the user can correct and save again.
        MessageBox::show(this, QStringLiteral("错误提示"), e.message(), MessageBox::Critical, MessageBox::Ok);
        return;
    }
    MessageBox::information(this, QStringLiteral("数据保存成功"));
    if (m_photoChanged)
        savePhoto();
    if (exitAfter) {
        accept();
        return;
    }
    clearForNext();
    field(QStringLiteral("edtdah"))->setFocus();
}

// After "保存新增": the one-line texts, numbers and dates empty, no pick-list entry chosen; the
// remark, the photo box and the mode stay.
void TFmcarinfo::clearForNext() {
    for (QWidget* w : std::as_const(m_fields)) {
        if (auto* n = qobject_cast<NumberEdit*>(w))
            n->setText(QString());
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            e->clear();
        else if (auto* d = qobject_cast<DateEdit*>(w))
            d->clear();
        else if (auto* p = qobject_cast<PickList*>(w))
            p->clearSelection();
    }
}

void TFmcarinfo::SpeedButton33Click() {
    reject();
}

// ---- photo and owner unit --------------------------------------------------------------------

void TFmcarinfo::SpeedButton2Click() {
    const QString path = tarvo::ui::FileDialog::getOpenFileName(this, QStringLiteral("车辆图片"), QString(),
                                                                QStringLiteral("*.jpg (*.jpg)"));
    if (path.isEmpty())
        return;
    try {
        const archive::PhotoFile photo = archive::readPhotoFile(path, imgCAR->size());
        m_photoBytes = photo.bytes;
        m_photoFile = path;
        m_photoChanged = true;
        imgCAR->showPicture(photo.picture);
    } catch (const tarvo::Error& e) {
        MessageBox::information(this, e.message());
    }
}

void TFmcarinfo::cbbdwChange() {
    const QString unit = text(QStringLiteral("cbbdw"));
    if (unit.isEmpty()) {
        setText(QStringLiteral("edtdz"), QString());
        setText(QStringLiteral("edtdh"), QString());
        return;
    }
    Query q;
    DM->OpenQuery(QStringLiteral("select caddress,cphone from  tunit where cname=") + QuotedStr(unit), q);
    if (q.isEmpty())
        return;
    setText(QStringLiteral("edtdz"), q.fieldText(QStringLiteral("caddress")));
    setText(QStringLiteral("edtdh"), q.fieldText(QStringLiteral("cphone")));
}

void TFmcarinfo::cbbdwButtonClick() {
    TFmdwname picker(this);
    if (tarvo::ui::ModalRunner::exec(picker) == QDialog::Accepted && !picker.qryUnit->isEmpty())
        setText(QStringLiteral("cbbdw"), picker.qryUnit->fieldText(QStringLiteral("cname")));
}
