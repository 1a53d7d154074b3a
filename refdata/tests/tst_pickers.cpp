// The generic picker (over tblCar, as the register entry forms use it) and the owner-unit picker.
#include "core/screen/testkit/testkit.h"
#include "refdata/grefer.h"
#include "refdata/ownerunit.h"
#include "refdata/unit.h"
#include "refdata/unitfilter.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/picklist.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tarvo::test;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// Vehicles in this insertion (natural) order; the picker lists them by archive number.
void addVehicles() {
    // D002's plate holds a single quote, which the quote rows in search use.
    const QList<QPair<QString, QString>> cars = {
        {"D003", "湘A12345"}, {"D001", "湘B00001"}, {"D002", "湘A00'77"}, {"X010", "粤C88888"}};
    for (const auto& car : cars)
        TestProgram::exec("INSERT INTO tblcar (dano,carno) VALUES (?,?)", {car.first, car.second});
}

// Sets the fields the picker reads when it is shown: the table, the code and name columns, and
// their captions. They must be set before show, because genericPickerLists expects the select to
// be logged by show itself.
void prepare(TfrmGRefer& picker) {
    picker.TableName = QStringLiteral("tblCar");
    picker.CodeField = QStringLiteral("dano");
    picker.NameField = QStringLiteral("carno");
    picker.CodeCaption = QStringLiteral("编号");
    picker.NameCaption = QStringLiteral("车牌号");
}

// Column c of every row, in view order.
QStringList column(const tarvo::widgets::DataGrid* grid, int c) {
    QStringList out;
    for (int r = 0; r < grid->viewRowCount(); ++r)
        out << grid->viewText(r, c);
    return out;
}

// Only 0001, 0002 and 0004 have cLB '01', the owner-unit type. 0003 is '02' and 0005 is '05'.
// 0004's quote is doubled inside the literal, so the stored name is O'Hara运输.
void addUnits() {
    TestProgram::exec("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES "
                      "('0001','长沙运输公司','CSYSGS','01'),('0002','株洲货运站','ZZHYZ','01'),"
                      "('0003','长沙修理厂','CSXLC','02'),('0004','O''Hara运输','O''HARAYS','01'),"
                      "('0005','长沙保险','CSBX','05')");
}

} // namespace

// init also clears TfrmUnit::UnitFilter. It is static and outlives any one screen, and the
// owner-unit picker opens the unit screen.
class TestPickers : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    void init() {
        program = std::make_unique<TestProgram>();
        TfrmUnit::UnitFilter.clear();
    }
    void cleanup() {
        TestProgram::verifyNothingPending();
        program.reset();
    }

    // Screen readers name each field by the caption beside it.
    void fieldsCarryTheirCaptions_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("name");
        QTest::newRow("picker code") << "picker"
                                     << "rzedtCode"
                                     << "通用编码";
        QTest::newRow("picker name") << "picker"
                                     << "rzedtName"
                                     << "通用名称";
        QTest::newRow("filter code from") << "filter"
                                          << "rzedtCodeStart"
                                          << "单位编码";
        QTest::newRow("filter code to") << "filter"
                                        << "rzedtCodeEnd"
                                        << "单位编码止";
        QTest::newRow("filter name") << "filter"
                                     << "rzedtName"
                                     << "单位名称";
        QTest::newRow("filter pinyin") << "filter"
                                       << "rzedtPYCode"
                                       << "拼音简码";
    }
    // The dialog is built but never shown. The field is found by object name, and its accessible
    // name and role are read through Qt's accessibility interface.
    void fieldsCarryTheirCaptions() {
        QFETCH(QString, dialog);
        QFETCH(QString, field);
        QFETCH(QString, name);
        std::unique_ptr<QDialog> shown;
        if (dialog == "picker")
            shown = std::make_unique<TfrmGRefer>();
        else
            shown = std::make_unique<TfrmBaseFilter>(QStringLiteral("往来单位"));
        QAccessibleInterface* edit = QAccessible::queryAccessibleInterface(find<QLineEdit>(*shown, field));
        QCOMPARE(edit->text(QAccessible::Name), name);
        QCOMPARE(edit->role(), QAccessible::EditableText);
    }

    // The extra condition is placed after "WHERE 1=1" and before the ORDER BY, so it must begin
    // with "and". The rows come back ordered by code, not in insertion order.
    void genericPickerLists_data() {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("no extra condition")
            << " "
            << "SELECT dano AS 编码,carno AS 名称 FROM tblCar WHERE 1=1  ORDER BY dano"
            << QStringList{"D001", "D002", "D003", "X010"};
        QTest::newRow("extra condition")
            << " and dano like 'D%'"
            << "SELECT dano AS 编码,carno AS 名称 FROM tblCar WHERE 1=1  and dano like 'D%' ORDER BY dano"
            << QStringList{"D001", "D002", "D003"};
    }
    void genericPickerLists() {
        QFETCH(QString, extra);
        QFETCH(QString, statement);
        QFETCH(QStringList, codes);
        addVehicles();
        TfrmGRefer picker;
        prepare(picker);
        picker.ExtraCondition = extra;
        // The log is cleared after setup, so the comparison shows that show issues exactly one
        // select.
        DM->clearStatementLog();
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral(" 通用过滤窗体"));
        QCOMPARE(DM->statementLog(), QStringList{statement});
        // The labels take the captions with a colon added, and the grid columns take them bare.
        // The first row, D001, starts out current.
        QCOMPARE(picker.lblCode->text(), QStringLiteral("编号:"));
        QCOMPARE(picker.lblName->text(), QStringLiteral("车牌号:"));
        QCOMPARE(picker.rzdbgrdData->viewColumn(0).caption, QStringLiteral("编号"));
        QCOMPARE(picker.rzdbgrdData->viewColumn(1).caption, QStringLiteral("车牌号"));
        QCOMPARE(column(picker.rzdbgrdData, 0), codes);
        QCOMPARE(picker.qryData->currentRow(), 0);
    }

    // Return runs a LIKE query on both fields and moves to the first row it returns. Both blank
    // gives '%%', which matches every row. That query has no ORDER BY, so D003, first in insertion
    // order, becomes current. When nothing matches, the current row stays D001, the first row of
    // the code-ordered list. An empty statement means the statement is not checked.
    void search_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("current");
        QTest::newRow("both blank: first row in natural order")
            << ""
            << ""
            << "SELECT dano,carno FROM tblCar WHERE dano LIKE '%%' and carno like '%%'"
            << "D003";
        // D001's plate is the only one holding "B0".
        QTest::newRow("both substrings in one row") << " 00 "
                                                    << "B0"
                                                    << ""
                                                    << "D001";
        // X0 matches only X010 and 湘 matches only the D rows. No row has both, so the current row
        // stays D001.
        QTest::newRow("substrings of different rows") << "X0"
                                                      << "湘"
                                                      << ""
                                                      << "D001";
        // The quote is doubled inside the LIKE pattern. No code contains a quote, so nothing
        // moves.
        QTest::newRow("quote in the code")
            << "'"
            << ""
            << "SELECT dano,carno FROM tblCar WHERE dano LIKE '%''%' and carno like '%%'"
            << "D001";
        QTest::newRow("quote in the name")
            << ""
            << "0'7"
            << "SELECT dano,carno FROM tblCar WHERE dano LIKE '%%' and carno like '%0''7%'"
            << "D002";
    }
    void search() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, statement);
        QFETCH(QString, current);
        addVehicles();
        TfrmGRefer picker;
        prepare(picker);
        picker.show();
        picker.rzedtCode->setText(code);
        picker.rzedtName->setText(name);
        // Return in a search box runs the search. The picker stays open and shows no message.
        QTest::keyClick(picker.rzedtName, Qt::Key_Return);
        if (!statement.isEmpty())
            QCOMPARE(DM->statementLog().last(), statement);
        QCOMPARE(picker.qryData->fieldText(QStringLiteral("编码")), current);
        QVERIFY(picker.isVisible());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // Row 3 of the code-ordered grid is X010. With both boxes blank, 确 定 first runs the search,
    // whose '%%' query moves to D003, the first row in insertion order. That row is what the
    // accepted picker hands back, not the row chosen with the mouse.
    void okSearchesThenAccepts() {
        addVehicles();
        TfrmGRefer picker;
        prepare(picker);
        ModalRunner::enqueue("TfrmGRefer", [](QDialog& d) {
            auto& p = static_cast<TfrmGRefer&>(d);
            p.qryData->setCurrentRow(3); // chosen with the mouse, then "确 定" with blank boxes
            p.btnOK->click();
        });
        QCOMPARE(ModalRunner::exec(picker), int(QDialog::Accepted));
        QCOMPARE(picker.qryData->fieldText(QStringLiteral("编码")), QStringLiteral("D003"));
        QCOMPARE(picker.qryData->fieldText(QStringLiteral("名称")), QStringLiteral("湘A12345"));
    }

    // Row 2 of the code-ordered grid is D003. A double-click accepts that row as it is, with no
    // search query, as the final check shows.
    void doubleClickAcceptsTheClickedRow() {
        addVehicles();
        TfrmGRefer picker;
        prepare(picker);
        ModalRunner::enqueue("TfrmGRefer", [](QDialog& d) {
            auto& p = static_cast<TfrmGRefer&>(d);
            QTableView* view = p.rzdbgrdData->view();
            const QPoint at = view->visualRect(view->model()->index(2, 1)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        });
        QCOMPARE(ModalRunner::exec(picker), int(QDialog::Accepted));
        QCOMPARE(picker.qryData->fieldText(QStringLiteral("编码")), QStringLiteral("D003"));
        QVERIFY(loggedStartingWith("SELECT dano,carno").isEmpty());
    }

    // With no vehicles, 确 定 still accepts. The result is an empty query and no message is shown,
    // so a caller has to test isEmpty itself.
    void emptyTableHandsBackNothing() {
        TfrmGRefer picker;
        prepare(picker);
        ModalRunner::enqueue("TfrmGRefer", [](QDialog& d) { static_cast<TfrmGRefer&>(d).btnOK->click(); });
        QCOMPARE(ModalRunner::exec(picker), int(QDialog::Accepted));
        QVERIFY(picker.qryData->isEmpty());
        QVERIFY(MessageBox::shown().isEmpty());
    }

    // show reports the failed open with the table's name in the text. Return then retries the
    // search, and the same message appears again: two boxes in all.
    void missingTableIsReported() {
        TfrmGRefer picker;
        prepare(picker);
        picker.TableName = QStringLiteral("tNoCars");
        picker.show();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("打开tNoCars表错误!"));
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
        QVERIFY(picker.qryData->isEmpty());
        QTest::keyClick(picker.rzedtCode, Qt::Key_Return);
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("打开tNoCars表错误!"));
    }

    // Every query keeps clb='01'. The code box filters cPYcode and the name box filters cname.
    // Text is trimmed and its quotes are doubled, so " o'h " becomes '%o''h%'. Both filters are
    // joined with and.
    void ownerUnitPickerFilters_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("no filter") << ""
                                   << ""
                                   << "select * from tunit where clb='01'"
                                   << QStringList{"长沙运输公司", "株洲货运站", "O'Hara运输"};
        QTest::newRow("pinyin initials")
            << "cs"
            << ""
            << "select * from tunit where clb='01' and cPYcode like '%cs%'" << QStringList{"长沙运输公司"};
        QTest::newRow("pinyin and name")
            << " o'h "
            << "O'"
            << "select * from tunit where clb='01' and cPYcode like '%o''h%' and cname "
               "like '%O''%'"
            << QStringList{"O'Hara运输"};
        QTest::newRow("name only") << ""
                                   << "站"
                                   << "select * from tunit where clb='01' and cname like '%站%'"
                                   << QStringList{"株洲货运站"};
    }
    void ownerUnitPickerFilters() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, statement);
        QFETCH(QStringList, names);
        addUnits();
        TFmdwname picker;
        picker.show();
        QCOMPARE(picker.windowTitle(), QStringLiteral("单位信息"));
        // Setting the text alone reruns the query, with no key or button, so the last statement
        // already reflects both boxes.
        picker.rzedtCode->setText(code);
        picker.rzedtName->setText(name);
        QCOMPARE(DM->statementLog().last(), statement);
        QStringList listed = column(picker.rzdbgrdData, 1);
        listed.sort();
        names.sort();
        QCOMPARE(listed, names); // no ordering clause: compared as sets
        QCOMPARE(picker.rzdbgrdData->viewColumn(0).caption, QStringLiteral("简拼"));
    }

    // The name 新 matches no unit. RzToolbarButton1 opens the unit screen modally. The inner
    // handler is queued inside the outer one, so it is waiting when that screen runs. It adds 新华运输
    // as an owner unit, saves and exits. The picker's list then holds that single unit, and
    // RzBitBtn1 accepts it.
    void ownerUnitPickerAddsThroughTheUnitScreen() {
        addUnits();
        TFmdwname picker;
        ModalRunner::enqueue("TFmdwname", [](QDialog& d) {
            auto& p = static_cast<TFmdwname&>(d);
            p.rzedtName->setText(QStringLiteral("新"));
            QVERIFY(p.qryUnit->isEmpty());
            ModalRunner::enqueue("TfrmUnit", [](QDialog& u) {
                auto& units = static_cast<TfrmUnit&>(u);
                units.ToolButton4->click();
                units.rzedtUName->setText(QStringLiteral("新华运输"));
                units.rzcmbUType->selectText(QStringLiteral("车辆所属单位"));
                units.ToolButton2->click();
                units.ToolButton8->click();
            });
            p.RzToolbarButton1->click();
            QCOMPARE(p.qryUnit->rowCount(), 1);
            p.RzBitBtn1->click();
        });
        QCOMPARE(ModalRunner::exec(picker), int(QDialog::Accepted));
        QCOMPARE(picker.qryUnit->fieldText(QStringLiteral("cname")), QStringLiteral("新华运输"));
    }

    // 长沙保险 exists, but its cLB is '05', so the clb='01' query finds nothing. Accepting still
    // succeeds, with an empty result.
    void ownerUnitPickerWithNoMatchGivesNoUnit() {
        addUnits();
        TFmdwname picker;
        ModalRunner::enqueue("TFmdwname", [](QDialog& d) {
            auto& p = static_cast<TFmdwname&>(d);
            p.rzedtName->setText(QStringLiteral("长沙保险")); // an insurer, not an owner unit
            p.RzBitBtn1->click();
        });
        QCOMPARE(ModalRunner::exec(picker), int(QDialog::Accepted));
        QVERIFY(picker.qryUnit->isEmpty());
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
