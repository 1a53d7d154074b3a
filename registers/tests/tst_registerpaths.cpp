// One path through each register on a real database file, as a user walks it: 新增 with the form
// filled and saved → the list shows the row → the vehicle's due date moved → 修改 → 删除.
#include "registertest.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "registers/registerlist.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using registers::Register;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

// Register must be a registered metatype to serve as a QTest data column.
Q_DECLARE_METATYPE(registers::Register)

namespace {

// Runs "what:field:value" actions separated by ';' on a form: type, choose, date, pick.
void fill(QWidget* form, const QString& actions) {
    // Each action splits on ':' into kind, field and value, so a value may hold neither ':' nor
    // ';'. For example "date:dtjc:2024-03-01" sets dtjc to 2024-03-01. Unknown kinds are ignored.
    for (const QString& action : actions.split(';', Qt::SkipEmptyParts)) {
        const QStringList part = action.split(':');
        if (part[0] == "type") {
            typeInto(form, part[1], part[2]);
        } else if (part[0] == "choose") {
            choose(form, part[1], part[2]);
        } else if (part[0] == "date") {
            setDate(form, part[1], QDate::fromString(part[2], "yyyy-MM-dd"));
        } else if (part[0] == "pick") {
            // "pick" uses part[1] as the plate. The picker's handler must be queued before the
            // click, because the find button opens the picker modally; the handler types the plate
            // into rzedtName and presses btnOK.
            ModalRunner::enqueue("TfrmGRefer", [plate = part[1]](QDialog& picker) {
                typeInto(&picker, "rzedtName", plate);
                QTest::mouseClick(picker.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
            });
            // The find button lives inside the edtcarno field.
            QTest::mouseClick(child(form, "edtcarno")->findChild<QToolButton*>("findButton"), Qt::LeftButton);
        }
    }
}

// Queues the form the list opens next: filled by the actions, then saved.
void queueForm(const QString& actions) {
    // The actions are captured by value because the handler runs later, when the list opens the
    // form.
    ModalRunner::enqueue([actions](QDialog& form) {
        fill(&form, actions);
        // SbEdit on the form is the save button, clicked after filling.
        click(&form, "SbEdit");
    });
}

} // namespace

class TestRegisterPaths : public QObject {
    Q_OBJECT
    std::unique_ptr<RegisterTest> program;

private slots:
    void init() { program = std::make_unique<RegisterTest>(); }
    void cleanup() { program.reset(); }
    void walk_data();
    void walk();
};

// Each row gives the add and change actions, one grid value to check, the archive date the save
// moves, and the value after the change. Accident leaves due empty, so no archive date is checked.
void TestRegisterPaths::walk_data() {
    QTest::addColumn<Register>("kind");
    QTest::addColumn<QString>("add");
    QTest::addColumn<QString>("shown"); // grid column field=text after the addition
    QTest::addColumn<QString>("due");   // tblcar column whose date the save moved, and to what
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("changed"); // register column=value after the change

    QTest::newRow("maintenance")
        << Register::Maintenance
        << "pick:湘B00001;date:dtjc:2024-03-01;choose:edtwxlb:二级维护;type:numlc:1000;"
           "choose:cbbwxdw:长沙修理厂"
        << "wxdw=长沙修理厂"
        << "whdt=2024-06-30"
        << "type:edthgzno:HG-9"
        << "hgzno=HG-9";
    // The rating saved with date 2024-03-05 moves hddt to 2025-03-05. Insurance and annual review
    // likewise move their dates one year on from dttb and dtns.
    QTest::newRow("rating")
        << Register::Rating
        << "type:edtcarno:湘B00001;choose:edtdj:一级;choose:cbbpddw:省评定中心;date:dtpd:2024-03-05"
        << "dj=一级"
        << "hddt=2025-03-05"
        << "choose:edtdj:二级"
        << "dj=二级";
    QTest::newRow("accident") << Register::Accident
                              << "pick:湘B00001;choose:edtsgxz:轻微事故;type:edtaddress:环城路"
                              << "address=环城路" << QString() << "type:numjjss:500"
                              << "jjss=500";
    QTest::newRow("insurance")
        << Register::Insurance
        << "type:edtbdno:JQ-9;type:edtcarno:湘B00001;choose:edtgs:众诚保险;choose:edtlb:交强险;"
           "type:numje:950;type:numccs:120;date:dttb:2024-05-10"
        << "bdno=JQ-9"
        << "jqxdt=2025-05-10"
        << "type:edtjbr:赵六"
        << "jbr=赵六";
    QTest::newRow("annual review") << Register::Review
                                   << "type:edtcarno:湘B00001;date:dtns:2024-09-30;type:numje:300"
                                   << "je=300.00"
                                   << "nsdt=2025-09-30"
                                   << "type:edtjbr:赵六"
                                   << "jbr=赵六";
}

void TestRegisterPaths::walk() {
    QFETCH(Register, kind);
    QFETCH(QString, add);
    QFETCH(QString, shown);
    QFETCH(QString, due);
    QFETCH(QString, change);
    QFETCH(QString, changed);
    // The window is not awaited here, since no clicks go to grid cells.
    std::unique_ptr<registers::RegisterList> list(registers::createRegisterList(kind));
    list->show();
    const QString table = registers::listMember(kind).table;

    queueForm(add);
    click(list.get(), "SbAdd");
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    // contains is used because the message may hold more than the success text.
    QVERIFY2(MessageBox::lastShown().text.contains("数据保存成功"), qPrintable(MessageBox::lastShown().text));
    // "B00" matches only the newly added 湘B00001.
    typeInto(list.get(), "edtcarno", "B00");
    click(list.get(), "SbQuery");
    QCOMPARE(list->Qry1->rowCount(), 1);
    tarvo::widgets::DataGrid* grid = list->cxGrid1;
    QCOMPARE(grid->viewText(0, 0), QStringLiteral("湘B00001"));
    QCOMPARE(grid->viewText(0, 1), QStringLiteral("A002")); // the vehicle's archive number
    const QString field = shown.section('=', 0, 0);
    // The column is found by field name. If no column has that field, nothing is compared.
    for (int c = 0; c < grid->viewColumnCount(); ++c)
        if (grid->viewColumn(c).field == field)
            QCOMPARE(grid->viewText(0, c), shown.section('=', 1));
    QCOMPARE(TestProgram::rows("select opertor from " + table), QStringList{"张三"});
    // An empty due skips the archive-date check.
    if (!due.isEmpty())
        QCOMPARE(TestProgram::rows("select convert(char(10)," + due.section('=', 0, 0) +
                                   ",120) from tblcar where carno='湘B00001'"),
                 QStringList{due.section('=', 1)});

    queueForm(change);
    click(list.get(), "SbEdit");
    QCOMPARE(ModalRunner::pendingHandlers(), 0);
    // The changed column is read straight from the register table.
    QCOMPARE(TestProgram::rows("select " + changed.section('=', 0, 0) + " from " + table),
             QStringList{changed.section('=', 1)});
    // After the edit the list still holds the one row.
    QCOMPARE(list->Qry1->rowCount(), 1);

    MessageBox::setNextAnswer(MessageBox::Ok);
    click(list.get(), "SbDelete");
    QCOMPARE(TestProgram::rows("select count(*) from " + table), QStringList{"0"});
    QCOMPARE(list->Qry1->rowCount(), 0);
    // The delete removes only the register row; tblcar keeps its 2 vehicles.
    QCOMPARE(TestProgram::rows("select count(*) from tblcar"), QStringList{"2"});
}

QTEST_MAIN(TestRegisterPaths)
#include "tst_registerpaths.moc"
