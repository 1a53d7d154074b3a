/*
 * Builds the insurance form on top of RegisterForm: the category list with its three entries, and
 * a coverage table of seven rows, each with a premium, an amount and a remark, placed under the
 * common fields. The chosen category decides which extra parts show (edtlbChange), each premium
 * edit re-sums 投保金额 (premiumChange), and fitHeight resizes the form whenever a part appears or
 * vanishes. Before the save, checkBeforeSave asks the database whether a new policy number is
 * already recorded.
 */
#include "registers/insuranceform.h"

#include "core/dm.h"
#include "core/screen/fieldpanel.h"
#include "core/screen/parts.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "registers/listmembers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace registers {

namespace {

struct Coverage {
    const char* label;
    const char* prefix;
};
// The prefixes give each row's object names, e.g. numcs, numcs_be and edtcsinfo, which the form
// table's save parameters read by the same prefixes and order.
const Coverage kCoverages[] = {{"车损", "cs"}, {"三者", "sz"}, {"车上人员", "csry"}, {"玻璃", "bl"},
                               {"盗抢", "dq"}, {"自燃", "zr"}, {"不计免赔", "mp"}};

const QString kCompulsory = QStringLiteral("交强险");
const QString kCommercial = QStringLiteral("商业险");
const QString kCarrier = QStringLiteral("承运险");

} // namespace

TFmcar_bx_add::TFmcar_bx_add(QWidget* parent)
    : RegisterForm(Register::Insurance, parent) {
    auto* category = static_cast<PickList*>(input(QStringLiteral("edtlb")));
    category->addItems({kCompulsory, kCommercial, kCarrier});
    category->clearSelection();

    Box1 = new QGroupBox(QStringLiteral("商业险信息"), this);
    Box1->setObjectName(QStringLiteral("Box1"));
    auto* grid = new QGridLayout(Box1);
    int column = 0;
    // Row 0 holds the headings; coverage rows start at 1 with label, premium, amount and remark in
    // columns 0 to 3, and only the remark column stretches.
    for (const char* heading : {"险种", "保费", "保额", "备注"})
        grid->addWidget(new QLabel(QString::fromUtf8(heading), Box1), 0, column++, Qt::AlignCenter);
    int row = 1;
    for (const Coverage& c : kCoverages) {
        const QString prefix = QLatin1String(c.prefix);
        grid->addWidget(new QLabel(QString::fromUtf8(c.label), Box1), row, 0);
        for (const QString& name : {"num" + prefix, "num" + prefix + "_be"}) {
            auto* number = new NumberEdit(Box1);
            number->setObjectName(name);
            // Named by row and column, as the table is read: "车损保费", "车损保额".
            tarvo::screen::nameForScreenReaders(
                number,
                QString::fromUtf8(c.label) +
                    (name.endsWith(QLatin1String("_be")) ? QStringLiteral("保额") : QStringLiteral("保费")));
            number->setDecimals(2);
            grid->addWidget(number, row, name.endsWith(QLatin1String("_be")) ? 2 : 1);
        }
        auto* remark = new QLineEdit(Box1);
        remark->setObjectName("edt" + prefix + "info");
        remark->setMaxLength(50);
        tarvo::screen::nameForScreenReaders(remark, QString::fromUtf8(c.label) + QStringLiteral("备注"));
        grid->addWidget(remark, row, 3);
        // Only the premium edit triggers the sum; the amount in num…_be does not feed 投保金额.
        connect(static_cast<NumberEdit*>(input("num" + prefix)), &NumberEdit::valueChanged, this,
                &TFmcar_bx_add::premiumChange);
        ++row;
    }
    grid->setColumnStretch(3, 1);
    // The coverage table lines up with the fields above it.
    auto* outer = static_cast<QBoxLayout*>(layout());
    m_coverage = new QWidget(this);
    auto* boxRow = new QHBoxLayout(m_coverage);
    // Left, right and bottom margins copy the field panel's grid so the box edges line up with the
    // fields, and the table is inserted directly after the panel.
    const QMargins fieldMargins = fields()->grid()->contentsMargins();
    boxRow->setContentsMargins(fieldMargins.left(), 0, fieldMargins.right(), fieldMargins.bottom());
    boxRow->addWidget(Box1);
    outer->insertWidget(outer->indexOf(fields()) + 1, m_coverage);

    // Numbers start at 0 and show 0 again when emptied.
    for (NumberEdit* number : findChildren<NumberEdit*>()) {
        number->setEmptyAsZero(true);
        number->setValue(0);
    }
    QList<QWidget*> oneLine;
    for (QWidget* w : Box1->findChildren<QWidget*>())
        if (qobject_cast<QLineEdit*>(w))
            oneLine << w;
    tarvo::screen::enterMovesToNextField(this, oneLine);
    // Connected only after the items are added and m_coverage exists, so filling the list cannot
    // run the rule on a half-built form.
    connect(category, &PickList::currentIndexChanged, this, &TFmcar_bx_add::edtlbChange);

    fields()->setFieldVisible(QStringLiteral("numccs"), false);
    m_coverage->hide();
    fitHeight();
}

void TFmcar_bx_add::edtlbChange() {
    const QString category = fieldText(QStringLiteral("edtlb"));
    auto* tax = static_cast<NumberEdit*>(input(QStringLiteral("numccs")));
    auto* amount = static_cast<NumberEdit*>(input(QStringLiteral("numje")));
    // 商业险 empties the amount and makes it read-only because premiumChange fills it; a blank or
    // unknown category returns before any visibility changes.
    if (category == kCompulsory) {
        tax->clear();
        amount->setReadOnly(false);
    } else if (category == kCommercial) {
        amount->clear();
        amount->setReadOnly(true);
    } else if (category == kCarrier) {
        amount->setReadOnly(false);
    } else {
        return;
    }
    // Tax shows only for 交强险, the coverage table only for 商业险; 承运险 hides both.
    fields()->setFieldVisible(QStringLiteral("numccs"), category == kCompulsory);
    m_coverage->setVisible(category == kCommercial);
    fitHeight();
}

void TFmcar_bx_add::premiumChange() {
    // Example: 车损 1200 and 三者 800, the rest 0, sets 投保金额 to 2000.
    double sum = 0;
    for (const Coverage& c : kCoverages)
        sum += static_cast<NumberEdit*>(input("num" + QLatin1String(c.prefix)))->value();
    static_cast<NumberEdit*>(input(QStringLiteral("numje")))->setValue(sum);
}

void TFmcar_bx_add::fitHeight() {
    // activate() applies the just-changed visibility first so sizeHint reflects it; the fixed
    // height then keeps no space for a hidden part.
    layout()->activate();
    setFixedHeight(sizeHint().height());
}

bool TFmcar_bx_add::checkBeforeSave() {
    if (!input(QStringLiteral("edtbdno"))->isEnabled())
        return true; // a recorded policy is being changed
    // A failing call is not the form's to handle: it reaches the error report, the form stays open.
    const int recorded =
        DM->CallProcedure(QStringLiteral("provcheck_bxno"),
                          {{QStringLiteral("@bdno"), fieldText(QStringLiteral("edtbdno")).trimmed()},
                           {QStringLiteral("@carno"), fieldText(QStringLiteral("edtcarno")).trimmed()}});
    // Only a result of exactly 1 blocks the save; any other value lets it go on.
    if (recorded == 1) {
        tarvo::ui::MessageBox::plain(this, QStringLiteral("此单号已存在，请重新输入保单号"));
        return false;
    }
    return true;
}

} // namespace registers
