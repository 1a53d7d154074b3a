// The entry forms of maintenance, rating, accident and annual review (and the checks of the
// insurance form): checks in order with focus, the parameters of the save, next dates, loading a
// row for a change, the vehicle picker and the keyboard.
#include "registertest.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/dateedit.h"
#include "registers/registerform.h"
#include "registers/registerlist.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using registers::Opening;
using registers::Register;
using registers::RegisterForm;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

// Lets Register serve as a column type of the data-driven tests and be read back with QFETCH.
Q_DECLARE_METATYPE(registers::Register)

namespace {

// Creates the form with no parent and prepares it for the opening mode and row. It then waits
// until the form is the active window, because the tests read QApplication::focusWidget and send
// key clicks that need an active window. The caller owns the form.
std::unique_ptr<RegisterForm> openForm(Register kind, Opening opening = Opening::NewFromList,
                                       const tarvo::widgets::DataSet* row = nullptr) {
    std::unique_ptr<RegisterForm> form(registers::createRegisterForm(kind, nullptr));
    form->prepare(opening, row);
    form->show();
    form->activateWindow();
    if (!QTest::qWaitForWindowActive(form.get()))
        QTest::qFail("the form did not become active", __FILE__, __LINE__);
    return form;
}

// Picks a vehicle with the picker of the plate field: the picker finds the typed plate and OK.
void pickVehicle(QWidget* form, const QString& plate) {
    // The handler is queued before the click that opens the picker, so it is already waiting when
    // the dialog named TfrmGRefer appears during the click.
    ModalRunner::enqueue("TfrmGRefer", [plate](QDialog& picker) {
        typeInto(&picker, "rzedtName", plate);
        QTest::mouseClick(picker.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    // findButton is the tool button inside the plate field; clicking it opens the picker.
    QTest::mouseClick(child(form, "edtcarno")->findChild<QToolButton*>("findButton"), Qt::LeftButton);
}

// Runs "what:field:value" actions separated by ';': type, choose, date (empty value blanks), pick.
void act(QWidget* form, const QString& actions) {
    // Empty pieces are skipped, so a trailing ';' is harmless. Each action splits on ':' into
    // kind, field and value. For example, date:dtnext: gives an empty value, which
    // QDate::fromString turns into a null date that blanks the field. For pick, the second part is
    // the plate, not a field name.
    for (const QString& action : actions.split(';', Qt::SkipEmptyParts)) {
        const QStringList part = action.split(':');
        // An action whose kind matches none of the four is ignored.
        if (part[0] == "type")
            typeInto(form, part[1], part[2]);
        else if (part[0] == "choose")
            choose(form, part[1], part[2]);
        else if (part[0] == "date")
            setDate(form, part[1], QDate::fromString(part[2], "yyyy-MM-dd"));
        else if (part[0] == "pick")
            pickVehicle(form, part[1]);
    }
}

} // namespace

// init and cleanup run around every test function and every data row, so each run starts from a
// fresh RegisterTest and its inserts and deletes never reach the next run.
class TestRegisterForms : public QObject {
    Q_OBJECT
    std::unique_ptr<RegisterTest> program;

private slots:
    void init() { program = std::make_unique<RegisterTest>(); }
    void cleanup() { program.reset(); }

    // Each _data slot supplies the rows for the test of the same name, which runs once per row.
    void checkOrder_data();
    void checkOrder();
    void nextDate_data();
    void nextDate();
    void changeLoadsStoredValues_data();
    void changeLoadsStoredValues();
    void plateTyping_data();
    void plateTyping();
    void pickerEmptyTableClearsPlate();
    void reviewSaveOfVanishedRow();
    void keyboardOnly();
    void textWidths();
};

// Each row walks the form's checks in order. A step gives the message 保存 should show, the field
// that should then have focus, and the act() actions that satisfy that check and may set up the
// next one.
void TestRegisterForms::checkOrder_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QStringList>("steps"); // message | focused field | what the user then does
    QTest::addColumn<QString>("saved");     // the message of the save
    QTest::addColumn<QString>("call");      // the procedure call ("" when not compared)
    QTest::addColumn<int>("result");

    // Maintenance: dtnext is blanked after the entry date is set and 二级维护 is chosen, so the
    // next-date check fires. After a successful save this form closes Rejected.
    QTest::newRow("maintenance")
        << Register::Maintenance
        << QStringList{"车牌号不能为空，请选择|edtcarno|pick:湘A12345",
                       "进厂日期不能为空，请选择|dtjc|date:dtjc:2024-03-01;date:dtnext:;choose:edtwxlb:"
                       "二级维护",
                       "二级类的维修维护，必须填写下次二级维修维护日期|dtnext|date:dtnext:2024-07-01"}
        << "数据保存成功，请退出"
        << "exec protblcar_wh_add @carno=N'湘A12345', @lc=N'0', @lb=N'二级维护', @nr=N'', @pj=N'', "
           "@wxdw=N'', "
           "@jydw=N'', @info=N'', @whdt=N'2024-03-01', @opertor=N'张三', @bs=1, @autoid=0, "
           "@dtnext=N'2024-07-01', @hgzno=N''"
        << int(QDialog::Rejected);
    // Rating: the rating date is set before dtnext is blanked, because setting it fills dtnext
    // (see nextDate). The mileage typed as 12345.5 reaches @lc unchanged.
    QTest::newRow("rating")
        << Register::Rating
        << QStringList{"车牌号不能为空|edtcarno|type:edtcarno:湘A12345",
                       "评定等级不能为空|edtdj|choose:edtdj:一级",
                       "评定单位不能为空,请到往来单位处设置|cbbpddw|choose:cbbpddw:省评定中心",
                       "评定日期不能为空|dtpd|date:dtpd:2023-03-05;date:dtnext:",
                       "下次维护日期不能为空|dtnext|date:dtnext:2024-03-04;type:numlc:12345.5"}
        << "数据保存成功，请退出"
        << "exec provcarpd_add @autoid=0, @carno=N'湘A12345', @pddt=N'2023-03-05', @lc=N'12345.5', "
           "@dj=N'一级', "
           "@pddw=N'省评定中心', @info=N'', @opertor=N'张三', @dtnext=N'2024-03-04'"
        << int(QDialog::Accepted);
    // Accident: no accident date is set, so @sgdt is sent as NULL. The address typed with
    // surrounding spaces is sent trimmed, and the untouched counts are sent as '0'.
    QTest::newRow("accident")
        << Register::Accident
        << QStringList{"车牌号不能为空|edtcarno|pick:湘B00001",
                       "事故性质不能为空|edtsgxz|choose:edtsgxz:一般事故",
                       "事故地址不能为空|edtaddress|type:edtaddress: 环城路 ;type:numss:2"}
        << "数据保存成功，请退出"
        << "exec provcar_sg_add @autoid=0, @carno=N'湘B00001', @sgdt=NULL, @address=N'环城路', "
           "@sgxz=N'一般事故', "
           "@sgyy=N'', @shqk=N'', @numsw=N'0', @numss=N'2', @info=N'', @opertor=N'张三', @jjss=N'0'"
        << int(QDialog::Accepted);
    // Annual review: a next date equal to the review date still triggers the ordering message, so
    // the last step moves it one day later. The success message starts with a space, and the call
    // is not compared.
    QTest::newRow("annual review")
        << Register::Review
        << QStringList{"车牌号不能为空|edtcarno|type:edtcarno:湘A12345",
                       "年审日期不能为空|dtns|date:dtns:2024-09-30;date:dtdq:",
                       "下次年审日期不能为空|dtdq|date:dtdq:2024-09-30",
                       "下次年审日期不能小于年审日期|dtdq|date:dtdq:2024-10-01;type:edtinfo: 备注 "}
        << " 数据保存成功" << QString() << int(QDialog::Accepted);
    // Insurance: the amount check refuses 0.4 and 0.5, and 0.6 passes it.
    QTest::newRow("insurance")
        << Register::Insurance
        << QStringList{"保单号不能为空，请输入|edtbdno|type:edtbdno:P-001",
                       "车牌号不能为空，请输入|edtcarno|type:edtcarno:湘A12345",
                       "保险公司不能为空，请选择|edtgs|choose:edtgs:众诚保险",
                       "保险金额不能为空或零，请输入|numje|type:numje:0.4",
                       "保险金额不能为空或零，请输入|numje|type:numje:0.5",
                       "保险金额不能为空或零，请输入|numje|type:numje:0.6",
                       "投保日期不能为空，请设置|dttb|date:dttb:2024-05-10;date:dtdq:",
                       "到期日期不能为空，请设置|dtdq|date:dtdq:2024-05-10",
                       "到期日期不能小于投保日期，请设置|dtdq|date:dtdq:2025-05-10",
                       // choosing by arrow keys passes 商业险, whose rule clears the amount
                       "保险类别不能为空，请选择|edtlb|choose:edtlb:承运险;type:numje:0.6"}
        << " 数据保存成功" << QString() << int(QDialog::Accepted);
}

// 保存 stops at the first failing check with its message in a plain box and the focus on its field;
// with every check passed the procedure runs once with the parameters in order.
void TestRegisterForms::checkOrder() {
    QFETCH(Register, kind);
    QFETCH(QStringList, steps);
    QFETCH(QString, saved);
    QFETCH(QString, call);
    QFETCH(int, result);
    // The procedure name is taken from the form's table, so the log checks below work for every
    // kind.
    auto form = openForm(kind);
    const QString procedure = form->table().procedure;
    for (const QString& step : steps) {
        const QStringList part = step.split('|');
        // Clearing before each click means a message left from the previous step cannot satisfy
        // the comparison.
        MessageBox::clear();
        click(form.get(), "SbEdit");
        QCOMPARE(MessageBox::lastShown().text, part[0]);
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::NoIcon);
        QCOMPARE(MessageBox::lastShown().caption, MessageBox::applicationTitle());
        // A failing check must also move the focus to its own field and leave the form open.
        QCOMPARE(QApplication::focusWidget(), child(form.get(), part[1]));
        QVERIFY(form->isVisible());
        act(form.get(), part[2]);
    }
    // None of the refused clicks may have reached the procedure.
    QCOMPARE(tarvo::test::loggedStartingWith("exec " + procedure), QStringList());
    MessageBox::clear();
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, saved);
    const QStringList calls = tarvo::test::loggedStartingWith("exec " + procedure);
    // The final click must run the procedure exactly once.
    QCOMPARE(calls.size(), 1);
    if (!call.isEmpty())
        QCOMPARE(calls.first(), call);
    // A successful save closes the form. Whether it closed Accepted or Rejected differs by kind,
    // which the result column states.
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), result);
    // Every handler queued by a pick action must have been used, which shows that each picker
    // really opened.
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
}

// Each row gives the date field, the date entered and the derived next date. Maintenance adds 121
// days: 2024-03-01 + 121 = 2024-06-30. The others add 365, so a span over 29 February ends one
// calendar day early: 2023-03-05 gives 2024-03-04, and 2024-02-01 gives 2025-01-31.
void TestRegisterForms::nextDate_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("dateField");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("nextField");
    QTest::addColumn<QDate>("next");
    QTest::newRow("maintenance +121")
        << Register::Maintenance << "dtjc" << QDate(2024, 3, 1) << "dtnext" << QDate(2024, 6, 30);
    QTest::newRow("rating +365 over a leap day")
        << Register::Rating << "dtpd" << QDate(2023, 3, 5) << "dtnext" << QDate(2024, 3, 4);
    QTest::newRow("review +365") << Register::Review << "dtns" << QDate(2024, 9, 30) << "dtdq"
                                 << QDate(2025, 9, 30);
    QTest::newRow("review +365 from a leap year")
        << Register::Review << "dtns" << QDate(2024, 2, 1) << "dtdq" << QDate(2025, 1, 31);
    QTest::newRow("insurance +365") << Register::Insurance << "dttb" << QDate(2024, 5, 10) << "dtdq"
                                    << QDate(2025, 5, 10);
}

void TestRegisterForms::nextDate() {
    QFETCH(Register, kind);
    QFETCH(QString, dateField);
    QFETCH(QDate, date);
    QFETCH(QString, nextField);
    QFETCH(QDate, next);
    auto form = openForm(kind);
    auto* field = static_cast<tarvo::widgets::DateEdit*>(child(form.get(), dateField));
    field->setFocus();
    // The field starts one day off and a single arrow press on the day section reaches the target,
    // so the change comes from a keystroke. For 2024-03-01 the day is 1, so the field starts at
    // 2024-03-02 and steps Down.
    const bool up = date.day() > 1; // the day section does not wrap into the next month
    field->setValue(date.addDays(up ? -1 : 1));
    field->setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(field, up ? Qt::Key_Up : Qt::Key_Down); // as the user does with the day selected
    // Confirms the keystroke landed on the intended date, so a wrong key path fails here rather
    // than as a wrong next date.
    QCOMPARE(field->value(), date);
    QCOMPARE(form->date(nextField), next);
}

// Each row stores a record with autoid 5 and lists the field=text pairs the change form must show;
// nothing after '=' means the field shows nothing. For example, the first row stores lb 停用类别,
// which shows as empty, and lc 0, which shows as an empty number.
void TestRegisterForms::changeLoadsStoredValues_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("insert");
    QTest::addColumn<QStringList>("shown"); // field=text
    QTest::newRow("maintenance")
        << Register::Maintenance
        << "INSERT INTO tblcar_wh (autoid,carno,whdt,dtnext,lb,wxdw,jydw,lc,hgzno) VALUES "
           "(5,'湘A12345','2024-03-01','2024-05-05','停用类别','长沙修理厂','湘运检测站',0,'HG1')"
        << QStringList{"dtjc=2024-03-01",    "dtnext=2024-05-05",  "edtwxlb=",
                       "cbbwxdw=长沙修理厂", "cbbzjdw=湘运检测站", "numlc=",
                       "edthgzno=HG1",       "edtcarno=湘A12345"};
    // Without a stored dtnext the form must leave the next date empty rather than derive one from
    // whdt.
    QTest::newRow("maintenance without next date")
        << Register::Maintenance
        << "INSERT INTO tblcar_wh (autoid,carno,whdt,lb,lc) VALUES (5,'湘A12345','2024-03-01','小修',8000)"
        << QStringList{"dtnext=", "edtwxlb=小修", "numlc=8000"};
    QTest::newRow("rating") << Register::Rating
                            << "INSERT INTO tblcar_pd (autoid,carno,pddt,dtnext,dj,pddw,lc) VALUES "
                               "(5,'湘A12345','2023-03-05','2023-12-01','二级','省评定中心',0)"
                            << QStringList{"dtpd=2023-03-05", "dtnext=2023-12-01", "edtdj=二级",
                                           "cbbpddw=省评定中心", "numlc="};
    QTest::newRow("accident")
        << Register::Accident
        << "INSERT INTO tblcar_sg (autoid,carno,sgdt,sgxz,address,numss,numsw,jjss) VALUES "
           "(5,'湘A12345','2024-01-02','一般事故','环城路',2,0,3000)"
        << QStringList{"dtsg=2024-01-02", "edtsgxz=一般事故", "edtaddress=环城路",
                       "numss=2",         "numsw=",           "numjjss=3000"};
    // Here je 0 shows as 0, unlike the lc 0 of the maintenance and rating rows.
    QTest::newRow("annual review") << Register::Review
                                   << "INSERT INTO tblcar_ns (autoid,carno,dtns,dtdq,je,jbr) VALUES "
                                      "(5,'湘A12345','2024-09-30','2025-03-01',0,'赵六')"
                                   << QStringList{"dtns=2024-09-30", "dtdq=2025-03-01", "numje=0",
                                                  "edtjbr=赵六"};
}

// Opening a row for a change shows what is stored: the stored next date (not a derived one),
// empty numbers for 0 where the form says so, nothing chosen for an entry no longer in a list.
void TestRegisterForms::changeLoadsStoredValues() {
    QFETCH(Register, kind);
    QFETCH(QString, insert);
    QFETCH(QStringList, shown);
    // The row is inserted, queried through the list, and then opened from the list's current row,
    // the same way a change is reached.
    TestProgram::exec(insert);
    auto list = std::unique_ptr<registers::RegisterList>(registers::createRegisterList(kind));
    click(list.get(), "SbQuery");
    auto form = openForm(kind, Opening::Change, list->Qry1);
    // RecordId must carry the stored autoid.
    QCOMPARE(form->RecordId, 5);
    if (kind == Register::Maintenance)
        QCOMPARE(form->EditMode, 2);
    for (const QString& pair : shown) {
        const QString name = pair.section('=', 0, 0);
        // Comparing the joined name=text makes a failure message name the field.
        QCOMPARE(name + "=" + form->fieldText(name), pair);
    }
}

// typing says whether characters typed into 车牌号 stay in that form.
void TestRegisterForms::plateTyping_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<bool>("typing");
    QTest::newRow("maintenance") << Register::Maintenance << false;
    QTest::newRow("rating") << Register::Rating << true;
    QTest::newRow("accident") << Register::Accident << false;
    QTest::newRow("annual review") << Register::Review << true;
    QTest::newRow("insurance") << Register::Insurance << true;
}

// Typing into 车牌号 works only where the form allows it; the picker works in every form.
void TestRegisterForms::plateTyping() {
    QFETCH(Register, kind);
    QFETCH(bool, typing);
    auto form = openForm(kind);
    typeInto(form.get(), "edtcarno", "湘C");
    // Where typing is off, the field stays empty.
    QCOMPARE(form->fieldText("edtcarno"), typing ? QStringLiteral("湘C") : QString());
    // The picker searches by a partial plate; B000 finds the second fixture vehicle.
    pickVehicle(form.get(), "B000");
    QCOMPARE(form->fieldText("edtcarno"), QStringLiteral("湘B00001"));
    // Cancelling the picker must keep the earlier pick.
    ModalRunner::enqueue("TfrmGRefer", [](QDialog& picker) { picker.reject(); });
    QTest::mouseClick(child(form.get(), "edtcarno")->findChild<QToolButton*>("findButton"), Qt::LeftButton);
    QCOMPARE(form->fieldText("edtcarno"), QStringLiteral("湘B00001"));
}

// With tblcar emptied, accepting the picker with nothing to choose must clear the plate the user
// typed.
void TestRegisterForms::pickerEmptyTableClearsPlate() {
    TestProgram::exec("DELETE FROM tblcar");
    auto form = openForm(Register::Review, Opening::NewForVehicle);
    typeInto(form.get(), "edtcarno", "湘A12345");
    ModalRunner::enqueue("TfrmGRefer", [](QDialog& picker) { picker.accept(); });
    QTest::mouseClick(child(form.get(), "edtcarno")->findChild<QToolButton*>("findButton"), Qt::LeftButton);
    QCOMPARE(form->fieldText("edtcarno"), QString());
}

// Another workstation deleted the row being changed: the review save reports " 数据保存失败" and
// the form stays open with what was entered.
void TestRegisterForms::reviewSaveOfVanishedRow() {
    // The row is loaded through the list, then deleted behind the open form, so the save finds
    // nothing to change.
    TestProgram::exec(
        "INSERT INTO tblcar_ns (autoid,carno,dtns,dtdq) VALUES (5,'湘A12345','2024-09-30','2025-09-30')");
    auto list = std::unique_ptr<registers::RegisterList>(registers::createRegisterList(Register::Review));
    click(list.get(), "SbQuery");
    auto form = openForm(Register::Review, Opening::Change, list->Qry1);
    QCOMPARE(form->windowTitle(), QStringLiteral("年审信息修改"));
    TestProgram::exec("DELETE FROM tblcar_ns");
    typeInto(form.get(), "edtjbr", "赵六");
    click(form.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral(" 数据保存失败"));
    QVERIFY(form->isVisible());
    QCOMPARE(form->fieldText("edtjbr"), QStringLiteral("赵六"));
    // The failed save must not insert a replacement row.
    QCOMPARE(TestProgram::rows("select count(*) from tblcar_ns"), QStringList{"0"});

    // The rating form shows the database's refusal and closes with OK.
    TestProgram::exec("INSERT INTO tblcar_pd (autoid,carno,pddt,dtnext,dj,pddw) VALUES "
                      "(6,'湘A12345','2024-01-01','2025-01-01','一级','省评定中心')");
    auto ratings = std::unique_ptr<registers::RegisterList>(registers::createRegisterList(Register::Rating));
    click(ratings.get(), "SbQuery");
    auto rating = openForm(Register::Rating, Opening::Change, ratings->Qry1);
    TestProgram::exec("DELETE FROM tblcar_pd");
    MessageBox::clear();
    click(rating.get(), "SbEdit");
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QVERIFY2(MessageBox::lastShown().text.contains("不存在"), qPrintable(MessageBox::lastShown().text));
    QCOMPARE(rating->result(), int(QDialog::Accepted));
}

// The whole annual review form by keyboard: Enter moves on, typing fills, Enter on 保存 saves.
void TestRegisterForms::keyboardOnly() {
    // Enter moves the focus from 车牌号 through amount, review date, handler and next date to 备注.
    // Typing a year into dtns fills dtdq, which is checked before dtdq gets focus. Tab leaves 备注
    // for 保存, where Enter saves.
    auto form = openForm(Register::Review, Opening::NewFromList);
    QCOMPARE(form->windowTitle(), QStringLiteral("年审信息新增"));
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "edtcarno"));
    typeInto(form.get(), "edtcarno", "湘A12345");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "numje"));
    QTest::keyClicks(QApplication::focusWidget(), "300");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "dtns"));
    QTest::keyClicks(QApplication::focusWidget(), "2024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "edtjbr"));
    QVERIFY(form->date("dtdq").isValid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "dtdq"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "edtinfo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), child(form.get(), "SbEdit"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(MessageBox::lastShown().text, QStringLiteral(" 数据保存成功"));
    QCOMPARE(form->result(), int(QDialog::Accepted));
    // The stored row must carry the typed plate and the 300 keyed into the amount.
    QCOMPARE(TestProgram::rows("select carno,je from tblcar_ns"), QStringList{"湘A12345|300"});

    // F4 in the plate field opens the vehicle picker, also where typing is ignored.
    auto other = openForm(Register::Accident);
    // The accident form ignores typing in the plate field, so F4 is the keyboard route to its
    // picker. Escape then closes the form Rejected.
    QCOMPARE(QApplication::focusWidget(), child(other.get(), "edtcarno"));
    ModalRunner::enqueue("TfrmGRefer", [](QDialog& picker) {
        typeInto(&picker, "rzedtName", "B00");
        QTest::mouseClick(picker.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(other->fieldText("edtcarno"), QStringLiteral("湘B00001"));
    QTest::keyClick(other.get(), Qt::Key_Escape);
    QVERIFY(!other->isVisible());
    QCOMPARE(other->result(), int(QDialog::Rejected));
}

// Text fields take no more than the parameter's width, so a save never fails on width.
void TestRegisterForms::textWidths() {
    // Typing 60 and 120 characters must leave 50 and 100, showing that the fields drop the excess.
    auto form = openForm(Register::Accident);
    typeInto(form.get(), "edtaddress", QString(60, QChar(u'路')));
    typeInto(form.get(), "edtinfo", QString(120, QChar(u'注')));
    QCOMPARE(form->fieldText("edtaddress").size(), 50);
    QCOMPARE(form->fieldText("edtinfo").size(), 100);
}

// Creates the QApplication and runs every private slot of TestRegisterForms. The moc include below
// supplies the Q_OBJECT code for a class declared in this source file.
QTEST_MAIN(TestRegisterForms)
#include "tst_registerforms.moc"
