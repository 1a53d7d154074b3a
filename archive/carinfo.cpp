/*
 * Runs the vehicle archive card: an EntryDialog built from the archive field table, plus a photo
 * box, a save-and-new button and an owner-unit picker. PrepareNewArchive or LoadArchive is called
 * before editing; each fills the pick lists and sets m_mode to 1 (new) or 0 (change, keyed by
 * autoid). A save runs check, then callSaveProcedure, then savePhoto when a new photo was chosen.
 * The photo's bytes, path and changed flag are kept in members from SpeedButton2Click until that
 * save.
 */
#include "archive/carinfo.h"

#include "archive/carfields.h"
#include "archive/carphoto.h"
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

#include <QAbstractButton>
#include <QGridLayout>
#include <QPlainTextEdit>

using archive::CardField;
using tarvo::screen::FieldKind;
using tarvo::ui::MessageBox;
using tarvo::ui::OnError;
using tarvo::widgets::ButtonEdit;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace {

// Number fields that a new card shows blank rather than 0; LoadArchive also blanks them when the
// stored value is not above 0.
const QStringList kMeasurements = {QStringLiteral("numlc"), QStringLiteral("numdw"),
                                   QStringLiteral("numnullzl"), QStringLiteral("numfullzl"),
                                   QStringLiteral("numyh")};

// Describes the dialog to EntryDialog: every card field in table order, the required-field check
// order, and the names and captions of the save and close buttons.
tarvo::screen::EntrySpec cardEntry() {
    tarvo::screen::EntrySpec s;
    s.objectName = QStringLiteral("Fmcarinfo");
    s.caption = QStringLiteral("车辆档案");
    for (const CardField& f : archive::cardFields())
        s.fields << f.field;
    s.columns = 4; // two columns of two cells, the insurance rows of four
    s.checkOrder = archive::requiredOrder();
    s.saveName = QStringLiteral("SpeedButton1");
    s.saveCaption = QStringLiteral("保存退出");
    s.closeName = QStringLiteral("SpeedButton33");
    s.pushButtons = true;
    return s;
}

// Integer and Number fields both use a NumberEdit, so ranges, blanking and saving treat them the
// same way.
bool isNumber(const CardField& f) {
    return f.field.kind == FieldKind::Number || f.field.kind == FieldKind::Integer;
}

} // namespace

TFmcarinfo::TFmcarinfo(QWidget* parent)
    : EntryDialog(cardEntry(), parent)
    , m_photoQuery(new Query(this)) {
    // A fixed-size dialog with only a close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // Counts the rows on each side to place the photo box; left fields have column 0, right fields
    // a column above 0, and other rows count on neither side.
    int leftRows = 0, rightRows = 0;
    for (const CardField& f : archive::cardFields()) {
        if (f.field.column == 0)
            ++leftRows;
        else if (f.field.column > 0)
            ++rightRows;
        // Each number field is limited to the range 0 to its table maximum and starts at 0.
        if (isNumber(f)) {
            NumberEdit* number = fields()->numberEdit(f.field.name);
            number->setRange(0, f.maximum);
            number->setValue(0);
        }
    }
    // The photo box fills the right column under its fields.
    imgCAR = new archive::PhotoBox(fields());
    imgCAR->setFixedSize(270, 180);
    // The box starts below the last right-hand row and spans the rows by which the left side is
    // longer; with 18 left and 13 right, that is row 13 over 5 rows, at grid column 6 across six
    // columns.
    fields()->grid()->addWidget(imgCAR, rightRows, 6, leftRows - rightRows, 6, Qt::AlignCenter);
    // Enter leaves the remark as well (Shift+Enter starts a new line).
    tarvo::screen::enterMovesToNextField(this, {fields()->memo(QStringLiteral("edtinfo"))});

    // Save-and-new runs the same check but saves without closing, so the card stays open for the
    // next vehicle.
    QAbstractButton* saveNew =
        addButton(QStringLiteral("SpeedButton34"), QStringLiteral("保存新增"), saveButton());
    QAbstractButton* photo = addButton(QStringLiteral("SpeedButton2"), QStringLiteral("车辆图片"));
    tarvo::ui::connectAction(saveNew, &QAbstractButton::clicked, this, [this] {
        if (check())
            saveArchive(false);
    });
    // Both the photo button and a click on the photo box open the picture chooser.
    tarvo::ui::connectAction(photo, &QAbstractButton::clicked, this, &TFmcarinfo::SpeedButton2Click);
    tarvo::ui::connectAction(imgCAR, &archive::PhotoBox::clicked, this, &TFmcarinfo::SpeedButton2Click);
    ButtonEdit* unit = fields()->buttonEdit(QStringLiteral("cbbdw"));
    // Editing the unit refills address and phone from tunit; the button and a double-click open
    // the unit picker.
    tarvo::ui::connectAction(unit, &QLineEdit::textChanged, this, &TFmcarinfo::cbbdwChange);
    tarvo::ui::connectAction(unit, &ButtonEdit::buttonClicked, this, &TFmcarinfo::cbbdwButtonClick);
    tarvo::ui::connectAction(unit, &ButtonEdit::doubleClicked, this, &TFmcarinfo::cbbdwButtonClick);
}

TFmcarinfo::~TFmcarinfo() = default;

QString TFmcarinfo::plateNumber() const {
    return text(QStringLiteral("edtcarno"));
}

// A stored value outside the field's entry range (a tax of 480 loaded into 车船使用税) is shown
// and saved as it is: only what the user types is held to the range.
void TFmcarinfo::setNumber(const QString& name, double value) {
    // For example, 480 loaded into numccs, whose maximum is 200, is written as text so setValue
    // cannot clamp it. Format 0 is used when the edit has no decimals, otherwise 0.##.
    NumberEdit* edit = fields()->numberEdit(name);
    if (value >= edit->minimum() && value <= edit->maximum())
        edit->setValue(value);
    else
        edit->setText(tarvo::widgets::formatNumber(value, edit->decimals() == 0 ? QStringLiteral("0")
                                                                                : QStringLiteral("0.##")));
}

// Fills the three dictionary lists by their info category and the commercial insurer list by clb.
// The commercial list is filled first because its entries are then copied into the other two
// insurer lists, so all three offer the same companies.
void TFmcarinfo::fillPickLists() {
    DM->FillComboFromTable(fields()->pickList(QStringLiteral("edtrylb")), QStringLiteral(" and info='RYLB'"),
                           1);
    DM->FillComboFromTable(fields()->pickList(QStringLiteral("edtfdjxh")),
                           QStringLiteral(" and info='FDJXH'"), 1);
    DM->FillComboFromTable(fields()->pickList(QStringLiteral("edtqdxs")), QStringLiteral(" and info='QDXS'"),
                           1);
    PickList* commercial = fields()->pickList(QStringLiteral("cbbsyxgs"));
    DM->FillComboFromTable(commercial, QStringLiteral(" and clb='05'"), 0);
    for (const QString& name : {QStringLiteral("cbbcyxgs"), QStringLiteral("cbbjqxgs")}) {
        PickList* list = fields()->pickList(name);
        list->clear();
        for (int i = 0; i < commercial->count(); ++i)
            list->addItem(commercial->itemText(i));
        list->clearSelection();
    }
}

// For a new card, the measurements start blank instead of 0, the pick lists are filled, and m_mode
// 1 makes check and the save treat the card as a new archive.
void TFmcarinfo::PrepareNewArchive() {
    for (const QString& name : kMeasurements)
        fields()->numberEdit(name)->clear();
    fillPickLists();
    m_mode = 1;
}

void TFmcarinfo::LoadArchive(const tarvo::widgets::DataSet& row) {
    // Reads columns by name from the row's current record.
    const auto value = [&row](const QString& column) { return row.fieldByName(column); };
    const auto setDate = [this, &value](const char* name, const char* column) {
        fields()->dateEdit(QLatin1String(name))->setValue(value(QLatin1String(column)).toDate());
    };
    setDate("dtcc", "dtcc");
    setDate("dtyx", "dtyx");
    setDate("dtejwh", "whdt");
    setDate("dtdjwh", "hddt");
    // The text fields, then the unit (whose lookup may replace address and phone).
    for (const CardField& f : archive::cardFields())
        if ((f.field.kind == FieldKind::Text || f.field.kind == FieldKind::Memo) && f.field.column >= 0)
            fields()->setText(f.field.name, value(f.column).toString());
    setDate("dtnsdq", "nsdt");
    // Setting the unit runs the tunit lookup: a name with no tunit row keeps the address and phone
    // just loaded, while an empty name clears them.
    fields()->setText(QStringLiteral("cbbdw"), value(QStringLiteral("dwname")).toString());
    // Measurements show only values above 0.
    for (const QString& name : kMeasurements + QStringList{QStringLiteral("numccs")}) {
        // Each value is read as trimmed text and converted, so an empty or non-numeric column
        // gives 0 and therefore a blank field; numccs is treated the same way.
        const double v = value(archive::cardField(name)->column).toString().trimmed().toDouble();
        if (v > 0)
            setNumber(name, v);
        else
            fields()->numberEdit(name)->clear();
    }
    // The pick lists are filled before the insurer and dictionary texts below are set, so those
    // texts can match the list entries.
    fillPickLists();
    for (const char* kind : {"syx", "cyx", "jqx"}) {
        const QString k = QLatin1String(kind);
        fields()->setText(QStringLiteral("cbb") + k + QStringLiteral("gs"),
                          value(k + QStringLiteral("gs")).toString());
        fields()->setText(QStringLiteral("edt") + k + QStringLiteral("no"),
                          value(k + QStringLiteral("no")).toString());
        // Insurance amounts go through setNumber without the above-zero test, so a stored 0 shows
        // as 0.
        setNumber(QStringLiteral("num") + k + QStringLiteral("je"),
                  value(k + QStringLiteral("je")).toDouble());
        fields()->dateEdit(QStringLiteral("dt") + k)->setValue(value(k + QStringLiteral("dt")).toDate());
    }
    // An entry the list does not offer leaves it without a selection.
    fields()->setText(QStringLiteral("edtrylb"), value(QStringLiteral("rylb")).toString());
    fields()->setText(QStringLiteral("edtfdjxh"), value(QStringLiteral("fdjxh")).toString());
    fields()->setText(QStringLiteral("edtqdxs"), value(QStringLiteral("qdfs")).toString());

    // A loaded card can only save and close; save-and-new is disabled.
    findChild<QAbstractButton*>(QStringLiteral("SpeedButton34"))->setEnabled(false);
    // The autoid keys the change: check leaves this row out of its duplicate lookups, and the save
    // passes the key as @autoid.
    m_key = value(QStringLiteral("autoid")).toString().trimmed();
    m_mode = 0;

    // The photo is looked up in tcarimg by the trimmed plate; no row, or a null img, clears the
    // box.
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

// ---- save ------------------------------------------------------------------------------------

bool TFmcarinfo::check() {
    // Required fields are checked first, in requiredOrder; then the plate and file number must be
    // unique.
    if (!EntryDialog::check())
        return false;
    const QString plate = QuotedStr(plateNumber());
    const QString file = QuotedStr(text(QStringLiteral("edtdah")));
    const QString plateTaken = QStringLiteral("车牌号重复，请重新输入");
    const QString fileTaken = QStringLiteral("档案号重复，请重新输入");
    if (m_mode == 1) {
        // A new archive checks the plate through provcheckcarno's Pbs result and the file number
        // by count; any count above 0 refuses, with a message on that field.
        if (DM->OpenParamQuery(QStringLiteral("provcheckcarno :carno"), 1, {plateNumber()},
                               QStringLiteral("Pbs"))
                .toInt() > 0)
            return refuse(QStringLiteral("edtcarno"), plateTaken);
        if (isDuplicate(QStringLiteral("select count(dano) as pbs from tblcar where dano=") + file))
            return refuse(QStringLiteral("edtdah"), fileTaken);
    } else {
        // A change leaves out its own row by autoid; with key 17 the query is select count(dano)
        // as pbs from tblcar where autoid<>17 and carno=… (m_key goes in unquoted).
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
    // A statement that returns no rows also counts as no duplicate.
    Query q;
    DM->OpenQuery(sql, q);
    return !q.isEmpty() && q.fieldByName(QStringLiteral("pbs")).toInt() > 0;
}

void TFmcarinfo::callSaveProcedure() {
    // Builds named parameters: @bs with the mode first, then one for each saveParameters column,
    // then @autoid.
    QList<QPair<QString, QVariant>> params;
    params.append({QStringLiteral("@bs"), m_mode});
    for (const QString& column : archive::saveParameters()) {
        const CardField* f = nullptr;
        // Finds the card field for the column; the last match wins, and opertor matches none.
        for (const CardField& candidate : archive::cardFields())
            if (candidate.column == column)
                f = &candidate;
        QVariant value;
        if (!f) { // opertor
            value = CurrentUserName;
        } else if (f->field.kind == FieldKind::Date) {
            const QDate d = date(f->field.name);
            // An empty date is sent as a null value.
            value = d.isNull() ? QVariant() : QVariant(d);
        } else if (isNumber(*f)) {
            NumberEdit* n = fields()->numberEdit(f->field.name);
            // bglyh is sent as the edit's trimmed text, and every other number as the edit's
            // numeric value.
            value = column == QLatin1String("bglyh") ? QVariant(n->text().trimmed()) : QVariant(n->value());
        } else {
            value = text(f->field.name);
        }
        params.append({QLatin1Char('@') + column, value});
    }
    // A new archive sends autoid 0; a change sends its key converted to a number.
    params.append({QStringLiteral("@autoid"), m_mode == 1 ? 0 : m_key.toLongLong()});
    DM->CallProcedure(QStringLiteral("provtblcar_add"), params);
}

// A failing photo save is reported; the archive stays saved and PhotoChanged stays set.
void TFmcarinfo::savePhoto() {
    try {
        DM->CallProcedure(QStringLiteral("provcarimg_add"), {{QStringLiteral("@carno"), plateNumber()},
                                                             {QStringLiteral("@img"), m_photoBytes}});
        // The flag clears only after the procedure returns, so a failed photo save is tried again
        // on the next successful archive save.
        m_photoChanged = false;
    } catch (const tarvo::Error& e) {
        MessageBox::error(this, e.message());
    }
}

// Runs in this order: fill empty numbers, save the record, report success, store the photo, then
// close or clear for the next entry. The photo is sent only after the record is accepted.
void TFmcarinfo::saveArchive(bool exitAfter) {
    // Empty numbers are saved as 0 and show 0 until the card clears.
    for (const CardField& f : archive::cardFields())
        if (isNumber(f) && fields()->numberEdit(f.field.name)->text().trimmed().isEmpty())
            fields()->numberEdit(f.field.name)->setText(QStringLiteral("0"));
    try {
        callSaveProcedure();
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
    // Ready for the next vehicle: the remark, the photo box and the mode stay.
    const QString remark = fields()->memo(QStringLiteral("edtinfo"))->toPlainText();
    // clear empties every field, so the remark is read before and put back after.
    fields()->clear();
    fields()->memo(QStringLiteral("edtinfo"))->setPlainText(remark);
    fields()->widget(QStringLiteral("edtdah"))->setFocus();
}

// ---- photo and owner unit --------------------------------------------------------------------

void TFmcarinfo::SpeedButton2Click() {
    // A cancelled chooser gives an empty path and changes nothing.
    const QString path = tarvo::ui::FileDialog::getOpenFileName(this, QStringLiteral("车辆图片"), QString(),
                                                                QStringLiteral("*.jpg (*.jpg)"));
    if (path.isEmpty())
        return;
    try {
        // readPhotoFile is given the box's size and may throw; on error the previous photo, bytes,
        // path and flag all stay.
        const archive::PhotoFile photo = archive::readPhotoFile(path, imgCAR->size());
        m_photoBytes = photo.bytes;
        m_photoFile = path;
        m_photoChanged = true;
        imgCAR->showPicture(photo.picture);
    } catch (const tarvo::Error& e) {
        MessageBox::information(this, e.message());
    }
}

// An emptied unit also empties address and phone; a unit name with no tunit row leaves them as
// they are.
void TFmcarinfo::cbbdwChange() {
    const QString unit = text(QStringLiteral("cbbdw"));
    if (unit.isEmpty()) {
        fields()->setText(QStringLiteral("edtdz"), QString());
        fields()->setText(QStringLiteral("edtdh"), QString());
        return;
    }
    Query q;
    // The unit name must match cname exactly; it is quoted with QuotedStr.
    DM->OpenQuery(QStringLiteral("select caddress,cphone from  tunit where cname=") + QuotedStr(unit), q);
    if (q.isEmpty())
        return;
    fields()->setText(QStringLiteral("edtdz"), q.fieldText(QStringLiteral("caddress")));
    fields()->setText(QStringLiteral("edtdh"), q.fieldText(QStringLiteral("cphone")));
}

void TFmcarinfo::cbbdwButtonClick() {
    // Only an accepted picker that has a current row sets the unit name.
    TFmdwname picker(this);
    if (tarvo::ui::ModalRunner::exec(picker) == QDialog::Accepted && !picker.qryUnit->isEmpty())
        fields()->setText(QStringLiteral("cbbdw"), picker.qryUnit->fieldText(QStringLiteral("cname")));
}
