// The insurance form: the category rule, the premium total, hidden fields keeping their values,
// the duplicate check of a new policy number, loading a recorded policy; and the openers of the
// reminder screen.
#include "registertest.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/numberedit.h"
#include "registers/insuranceform.h"
#include "registers/openers.h"
#include "registers/registerlist.h"

#include <QAccessible>
#include <QApplication>
#include <QGroupBox>
#include <QTest>

#include <memory>

using registers::Opening;
using registers::Register;
using registers::TFmcar_bx_add;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

std::unique_ptr<TFmcar_bx_add> openForm(Opening opening = Opening::NewFromList,
                                        const tarvo::widgets::DataSet* row = nullptr) {
    auto form = std::make_unique<TFmcar_bx_add>();
    form->prepare(opening, row);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        QTest::qFail("the form did not become active", __FILE__, __LINE__);
    return form;
}

// Fills what every policy needs except the category and the amount.
void fillPolicy(QWidget* form, const QString& number) {
    typeInto(form, "edtbdno", number);
    typeInto(form, "edtcarno", "湘A12345");
    choose(form, "edtgs", "众诚保险");
    setDate(form, "dttb", QDate(2024, 5, 10));
}

bool visible(QWidget* form, const QString& name) {
    return child(form, name)->isVisibleTo(form);
}

} // namespace

class TestRegisterInsurance : public QObject {
    Q_OBJECT
    std::unique_ptr<RegisterTest> program;

private slots:
    void init() { program = std::make_unique<RegisterTest>(); }
    void cleanup() { program.reset(); }

    void categoryRule();
    void premiumTotal();
    void coverageFieldsNamed();
    void hiddenFieldsKeepTheirValues();
    void duplicateNumber();
    void changeShowsStoredPolicy();
    void reminderOpeners_data();
    void reminderOpeners();
};

// Opened, the form has no category: no tax, no coverage group, a typed amount. Each category then
// shows its own layout; 商业险 enlarges the form and computes the amount.
void TestRegisterInsurance::categoryRule() {
    auto form = openForm();
    QCOMPARE(form->fieldText("edtlb"), QString());
    QVERIFY(!visible(form.get(), "numccs"));
    QVERIFY(!visible(form.get(), "Box1"));
    const int compact = form->height();
    auto* amount = static_cast<tarvo::widgets::NumberEdit*>(child(form.get(), "numje"));
    QVERIFY(!amount->isReadOnly());
    QCOMPARE(amount->text(), QStringLiteral("0"));

    struct Case {
        QString category;
        bool tax, coverage, readOnly;
    };
    for (const Case& c : {Case{"商业险", false, true, true}, Case{"交强险", true, false, false},
                          Case{"承运险", false, false, false}, Case{"商业险", false, true, true}}) {
        choose(form.get(), "edtlb", c.category);
        QCOMPARE(visible(form.get(), "numccs"), c.tax);
        QCOMPARE(visible(form.get(), "Box1"), c.coverage);
        QCOMPARE(amount->isReadOnly(), c.readOnly);
        if (c.readOnly)
            QCOMPARE(amount->text(), QStringLiteral("0")); // cleared; computed from the premiums
        typeInto(form.get(), "numje", "77");
        QCOMPARE(amount->text(), c.readOnly ? QStringLiteral("0") : QStringLiteral("77"));
        if (c.coverage)
            QVERIFY2(form->height() > compact + 150, qPrintable(QString::number(form->height())));
        else if (c.tax) // the hidden tax row took no room: showing it adds a whole row
            QVERIFY2(form->height() >= compact + child(form.get(), "numccs")->sizeHint().height(),
                     qPrintable(QString::number(form->height())));
        else
            QVERIFY2(form->height() < compact + 40, qPrintable(QString::number(form->height())));
    }
}

// Every premium change sets the amount to the sum of the seven premiums; the save sends it.
// All premiums 0: the amount check refuses.
void TestRegisterInsurance::premiumTotal() {
    auto form = openForm();
    fillPolicy(form.get(), "SY-1");
    choose(form.get(), "edtlb", "商业险");
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("保险金额不能为空或零，请输入"));
    typeInto(form.get(), "numcs", "1000");
    typeInto(form.get(), "numsz", "500");
    typeInto(form.get(), "numbl", "0.5");
    QCOMPARE(form->fieldText("numje"), QStringLiteral("1500.5"));
    typeInto(form.get(), "numcs_be", "12345");
    typeInto(form.get(), "edtcsinfo", "含玻璃");
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral(" 数据保存成功"));
    QCOMPARE(TestProgram::rows("select bxje,csbf,csbe,csinfo,szbf,blbf,mpbf,ccs,bxlb from tblcar_bx"),
             QStringList{"1500.5|1000|12345|含玻璃|500|0.5|0|0|商业险"});
    QCOMPARE(TestProgram::rows(
                 "select convert(char(10),syxdt,120),syxno,syxje from tblcar where carno='湘A12345'"),
             QStringList{"2025-05-10|SY-1|1500.5"});
}

// The coverage table's fields are named by row and column for screen readers.
void TestRegisterInsurance::coverageFieldsNamed() {
    auto form = openForm();
    for (const auto& [field, name] :
         {std::pair{"numcs", "车损保费"}, std::pair{"numcs_be", "车损保额"},
          std::pair{"edtcsinfo", "车损备注"}, std::pair{"nummp_be", "不计免赔保额"}}) {
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(form->findChild<QWidget*>(QLatin1String(field)));
        QVERIFY2(control, field);
        QCOMPARE(control->text(QAccessible::Name), QString::fromUtf8(name));
    }
}

// A tax typed under 交强险 stays (hidden) after switching to 承运险, coverages stay after leaving
// 商业险, and both are saved with the category finally chosen.
void TestRegisterInsurance::hiddenFieldsKeepTheirValues() {
    auto form = openForm();
    fillPolicy(form.get(), "CY-1");
    choose(form.get(), "edtlb", "商业险");
    typeInto(form.get(), "numdq", "80");
    choose(form.get(), "edtlb", "交强险");
    typeInto(form.get(), "numccs", "88");
    choose(form.get(), "edtlb", "承运险");
    typeInto(form.get(), "numje", "640");
    QVERIFY(!visible(form.get(), "numccs"));
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral(" 数据保存成功"));
    QCOMPARE(TestProgram::rows("select bxlb,bxje,ccs,dqbf from tblcar_bx"), QStringList{"承运险|640|88|80"});
}

// A new policy number already recorded is refused after the other checks; changing a recorded
// policy never runs that check, its number cannot be edited, and the save overwrites it.
void TestRegisterInsurance::duplicateNumber() {
    TestProgram::exec("INSERT INTO tblcar_bx (carno,bdno,bxlb,bxgs,bxje,dtbx,dtdq,jbr) VALUES "
                      "('湘A12345','JQ-1','交强险','众诚保险',950,'2024-01-01','2025-01-01','王五')");
    auto form = openForm();
    fillPolicy(form.get(), " JQ-1 ");
    choose(form.get(), "edtlb", "交强险");
    typeInto(form.get(), "numje", "950");
    DM->clearStatementLog();
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("此单号已存在，请重新输入保单号"));
    QCOMPARE(tarvo::test::loggedStartingWith("exec provcheck_bxno"),
             QStringList{"exec provcheck_bxno @bdno=N'JQ-1', @carno=N'湘A12345'"});
    QCOMPARE(tarvo::test::loggedStartingWith("exec provtblcar_bx_add"), QStringList());
    QVERIFY(form->isVisible());

    auto list = std::unique_ptr<registers::RegisterList>(registers::createRegisterList(Register::Insurance));
    click(list.get(), "SbQuery");
    auto change = openForm(Opening::Change, list->Qry1);
    QVERIFY(!child(change.get(), "edtbdno")->isEnabled());
    typeInto(change.get(), "edtjbr", "赵六");
    DM->clearStatementLog();
    click(change.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral(" 数据保存成功"));
    QCOMPARE(tarvo::test::loggedStartingWith("exec provcheck_bxno"), QStringList());
    QCOMPARE(TestProgram::rows("select bdno,jbr from tblcar_bx"), QStringList{"JQ-1|赵六"});
}

// A recorded 交强险 policy shows its tax, and saving untouched stores it again; a recorded 商业险
// policy shows the stored amount, not the sum, until a premium is edited.
void TestRegisterInsurance::changeShowsStoredPolicy() {
    TestProgram::exec("INSERT INTO tblcar_bx (autoid,carno,bdno,bxlb,bxgs,bxje,ccs,dtbx,dtdq) VALUES "
                      "(1,'湘A12345','JQ-1','交强险','众诚保险',950,120,'2024-01-01','2024-12-20'),"
                      "(2,'湘A12345','SY-1','商业险','众诚保险',999,0,'2024-01-01','2024-12-20')");
    TestProgram::exec("UPDATE tblcar_bx SET csbf=100,szbf=200");
    auto list = std::unique_ptr<registers::RegisterList>(registers::createRegisterList(Register::Insurance));
    click(list.get(), "SbQuery");
    QVERIFY(list->Qry1->locate("bdno", "JQ-1"));
    auto compulsory = openForm(Opening::Change, list->Qry1);
    QVERIFY(visible(compulsory.get(), "numccs"));
    QCOMPARE(compulsory->fieldText("numccs"), QStringLiteral("120"));
    QCOMPARE(compulsory->fieldText("dtdq"), QStringLiteral("2024-12-20"));
    click(compulsory.get(), "SbEdit");
    QCOMPARE(TestProgram::rows("select ccs,bxje from tblcar_bx where bdno='JQ-1'"), QStringList{"120|950"});

    QVERIFY(list->Qry1->locate("bdno", "SY-1"));
    auto commercial = openForm(Opening::Change, list->Qry1);
    QVERIFY(visible(commercial.get(), "Box1"));
    QCOMPARE(commercial->fieldText("numje"), QStringLiteral("999"));
    QCOMPARE(commercial->fieldText("numsz"), QStringLiteral("200"));
    typeInto(commercial.get(), "numsz", "250");
    QCOMPARE(commercial->fieldText("numje"), QStringLiteral("350"));
}

void TestRegisterInsurance::reminderOpeners_data() {
    QTest::addColumn<QString>("category");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("fills"); // the list statements, in order
    QTest::newRow("维护保养") << "维护保养"
                              << "registers::TFm_car_wh_add"
                              << QStringList{"SELECT cname FROM TUNIT WHERE 1=1  and clb='02' order by clb",
                                             "SELECT cname FROM TUNIT WHERE 1=1  and clb='04' order by clb",
                                             "select dataname from tblbase where 1=1  and info='WXLB'"};
    QTest::newRow("等级评定") << "等级评定"
                              << "registers::TFmcar_pd_add"
                              << QStringList{"SELECT cname FROM TUNIT WHERE 1=1  and clb='03' order by clb",
                                             "select dataname from tblbase where 1=1  and info='PDDJ'"};
    QTest::newRow("行驶证年审") << "行驶证年审"
                                << "registers::TFmcar_ns_add" << QStringList();
    QTest::newRow("交强险") << "交强险"
                            << "registers::TFmcar_bx_add"
                            << QStringList{"SELECT cname FROM TUNIT WHERE 1=1  and clb='05' order by clb"};
    QTest::newRow("商业险") << " 商业险 "
                            << "registers::TFmcar_bx_add"
                            << QStringList{"SELECT cname FROM TUNIT WHERE 1=1  and clb='05' order by clb"};
}

// The reminder screen opens each form for a new row of the row's vehicle, lists filled, the
// insurance form with the row's category and its layout.
void TestRegisterInsurance::reminderOpeners() {
    QFETCH(QString, category);
    QFETCH(QString, form);
    QFETCH(QStringList, fills);
    QString plate;
    QString chosen;
    bool tax = false;
    int recordId = -1;
    ModalRunner::enqueue(form, [&](QDialog& d) {
        auto& f = static_cast<registers::RegisterForm&>(d);
        plate = f.fieldText("edtcarno");
        chosen = f.fieldText("edtlb");
        tax = f.input("numccs") && f.input("numccs")->isVisibleTo(&f);
        recordId = f.RecordId;
        d.reject();
    });
    QCOMPARE(registers::OpenForReminder(category, "湘A12345", nullptr), int(QDialog::Rejected));
    QCOMPARE(plate, QStringLiteral("湘A12345"));
    QCOMPARE(recordId, 0);
    QCOMPARE(chosen, form.endsWith("bx_add") ? category.trimmed() : QString());
    QCOMPARE(tax, category == "交强险");
    QStringList sent = DM->statementLog();
    QCOMPARE(sent, fills);
    QCOMPARE(registers::OpenForReminder("其它", "湘A12345", nullptr), -1);
}

QTEST_MAIN(TestRegisterInsurance)
#include "tst_registerinsurance.moc"
