// The counterparty units screen and its filter dialog over a fresh database.
#include "core/screen/testkit/testkit.h"
#include "refdata/unit.h"
#include "refdata/unitfilter.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"
#include "platform/widgets/picklist.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace tarvo::test;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// The pinyin code is always "PY", so the filter test inserts its own rows when it needs real
// pinyin.
void addUnit(const QString& code, const QString& name, const QString& type) {
    TestProgram::exec("INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES (?,?,?,?)",
                      {code, name, "PY", type});
}

// Column 0 holds the unit code.
QStringList listedCodes(const TfrmUnit& screen) {
    QStringList codes;
    for (int r = 0; r < screen.rzdbgrdUnit->viewRowCount(); ++r)
        codes << screen.rzdbgrdUnit->viewText(r, 0);
    return codes;
}

// Names of the enabled tool buttons, in tool-bar order.
QStringList enabledButtons(const TfrmUnit& screen) {
    QStringList names;
    for (QToolButton* b : {screen.ToolButton4, screen.ToolButton5, screen.ToolButton6, screen.ToolButton2,
                           screen.ToolButton1, screen.ToolButton9, screen.ToolButton10, screen.ToolButton8})
        if (b->isEnabled())
            names << b->text().trimmed();
    return names;
}

// In browse mode six buttons are enabled. While adding or changing, only 保存 and 放弃 are.
const QStringList kBrowseButtons = {"添加", "编辑", "删除", "查询", "刷新", "退出"};
const QStringList kEditButtons = {"保存", "放弃"};

// Fills the entry panel of a unit being added or changed.
void fill(TfrmUnit& screen, const QString& name, const QString& type) {
    screen.rzedtUName->setText(name);
    screen.rzcmbUType->selectText(type);
}

} // namespace

// init clears TfrmUnit::UnitFilter. The filter is static and carries over to screens opened later,
// as the filter test shows.
class TestUnits : public QObject {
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

    // With no rows, the code box is empty, the type box is disabled, and 编辑 and 删除 report with an
    // information box. 添加 then asks for the numeric maximum code. On an empty table that is NULL
    // and yields 0001. The screen switches to Adding with the code box disabled, so the code is
    // never typed.
    void emptyTable() {
        TfrmUnit screen;
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral(" 往来单位信息"));
        // The list's select maps each cLB code to a caption in SQL, so the type caption in the
        // grid comes from this CASE.
        QCOMPARE(
            DM->statementLog().first(),
            QStringLiteral(
                "SELECT *,CASE cLB WHEN '01' THEN '车辆所属单位' WHEN '02' THEN '二级维护单位' WHEN '03' "
                "THEN '等级评定单位' WHEN '04' THEN '车辆质检单位' WHEN '05' THEN '保险公司' END "
                "cLBName FROM tUnit WHERE 1=1  ORDER BY cCode"));
        QCOMPARE(listedCodes(screen), QStringList());
        QVERIFY(screen.rzedtUCode->text().isEmpty());
        QCOMPARE(enabledButtons(screen), kBrowseButtons);
        QVERIFY(!screen.rzcmbUType->isEnabled());

        screen.ToolButton5->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("当前无数据,不能编辑!"));
        screen.ToolButton6->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("当前无数据,不能删除!"));
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::Information);

        screen.ToolButton4->click();
        QCOMPARE(DM->statementLog().last(), QStringLiteral("SELECT Max(Convert(int,cCode)) FROM tUnit"));
        QCOMPARE(screen.rzedtUCode->text(), QStringLiteral("0001"));
        QCOMPARE(screen.mode(), TfrmUnit::Adding);
        QCOMPARE(enabledButtons(screen), kEditButtons);
        QVERIFY(screen.rzcmbUType->isEnabled());
        QVERIFY(!screen.rzedtUName->isReadOnly());
        QVERIFY(!screen.rzedtUCode->isEnabled());
    }

    // toolBar lists objectName=caption in tool-bar order, padding included.
    void toolBarInOrderWithItsCaptions() {
        TfrmUnit screen;
        screen.show();
        QCOMPARE(toolBar(&screen),
                 (QStringList{"ToolButton4=  添加  ", "ToolButton5= 编辑 ", "ToolButton6= 删除 ",
                              "ToolButton2= 保存 ", "ToolButton1= 放弃 ", "ToolButton9=查询",
                              "ToolButton10=刷新", "ToolButton8=退出"}));
    }

    // The maximum is numeric. In the first row 10 beats 9, and 10+1 is padded to 0011; text order
    // would have picked "9". After 9999 the code grows to five digits. A code like A01 makes the
    // conversion fail, which the screen reports as a failed open.
    void proposal_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("proposed"); // empty: "添加" fails
        QTest::newRow("numeric maximum, not text order") << QStringList{"0010", "0002", "9"} << "0011";
        QTest::newRow("after 9999 five digits") << QStringList{"9999", "0001"} << "10000";
        QTest::newRow("code that is not a number") << QStringList{"0001", "A01"} << "";
    }
    void proposal() {
        QFETCH(QStringList, codes);
        QFETCH(QString, proposed);
        for (const QString& code : codes)
            addUnit(code, "单位" + code, "01");
        TfrmUnit screen;
        screen.show();
        const QString shown = screen.rzedtUCode->text();
        screen.ToolButton4->click();
        if (proposed.isEmpty()) {
            QCOMPARE(MessageBox::lastShown().text, QStringLiteral("打开往来单位表失败!"));
            QCOMPARE(screen.mode(), TfrmUnit::Browse);
            QCOMPARE(enabledButtons(screen), kBrowseButtons);
            // A failed proposal stays in browse mode and leaves the code box as it was.
            QCOMPARE(screen.rzedtUCode->text(), shown);
        } else {
            QCOMPARE(screen.rzedtUCode->text(), proposed);
        }
    }

    // The existing 0001 makes 0002 the proposed code. Every text is trimmed before saving and
    // keeps its single quotes. The duplicate check matches name and type, and excludes the unit's
    // own code.
    void addSavesEveryFieldWithQuotes() {
        addUnit("0001", "先有单位", "02");
        TfrmUnit screen;
        screen.show();
        screen.ToolButton4->click();
        screen.rzedtUName->setText(QStringLiteral(" 长沙'平安'保险 "));
        // While adding, typing a name fills the pinyin box with initials. Quotes carry over, so
        // 长沙'平安'保险 gives CS'PA'BX.
        QCOMPARE(screen.rzedtUPYCode->text(), QStringLiteral("CS'PA'BX"));
        screen.rzcmbUType->selectText(QStringLiteral("保险公司"));
        const QList<QLineEdit*> details = {screen.rzedtUContact, screen.rzedtUPhone, screen.rzedtUMobile,
                                           screen.rzedtBank,     screen.rzedtAcc,    screen.rzedtAddress,
                                           screen.rzedtMemo};
        for (int i = 0; i < details.size(); ++i)
            details[i]->setText(QStringLiteral(" it's %1 ").arg(i));
        screen.ToolButton2->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("操作成功!"));
        QCOMPARE(screen.mode(), TfrmUnit::Browse);
        QCOMPARE(enabledButtons(screen), kBrowseButtons);
        QVERIFY(
            loggedStartingWith("select cName from tUnit")
                .contains(
                    "select cName from tUnit where cName='长沙''平安''保险' and cLB='05' and cCode<>'0002'"));
        // rows joins columns with "|": code, name, pinyin, type, then the seven detail fields,
        // each trimmed.
        QCOMPARE(
            TestProgram::rows("SELECT * FROM tUnit WHERE cCode='0002'"),
            QStringList{"0002|长沙'平安'保险|CS'PA'BX|05|it's 0|it's 1|it's 2|it's 3|it's 4|it's 5|it's 6"});
        // The list is positioned on the saved unit and shows it.
        QCOMPARE(screen.qryUnit->fieldText("cCode"), QStringLiteral("0002"));
        QCOMPARE(screen.rzedtUName->text(), QStringLiteral("长沙'平安'保险"));
        QCOMPARE(screen.rzedtMemo->text(), QStringLiteral("it's 6"));
        QCOMPARE(screen.rzcmbUType->text(), QStringLiteral("保险公司"));
        // In browse mode a name change leaves the pinyin field alone.
        screen.rzedtUName->setText(QStringLiteral("东风"));
        QCOMPARE(screen.rzedtUPYCode->text(), QStringLiteral("CS'PA'BX"));
    }

    // The duplicate check uses name and type together. 安达'修理厂 exists as '02', so saving it as 保险公司
    // is accepted, while the same name under 二级维修单位 is refused. An empty message means the save
    // succeeds.
    void saveChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message"); // empty: saved
        QTest::newRow("no name") << "   "
                                 << "保险公司"
                                 << "单位名称不能为空!";
        QTest::newRow("no type") << "新单位"
                                 << ""
                                 << "单位类别不能为空!";
        QTest::newRow("same name as a workshop, other type") << "安达'修理厂"
                                                             << "保险公司"
                                                             << "";
        QTest::newRow("same name and type") << "平安保险"
                                            << "保险公司"
                                            << "单位:平安保险 已存在，请查证!";
        QTest::newRow("same name and type, quoted") << "安达'修理厂"
                                                    << "二级维修单位"
                                                    << "单位:安达'修理厂 已存在，请查证!";
    }
    void saveChecks() {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, message);
        addUnit("0001", "安达'修理厂", "02");
        addUnit("0002", "平安保险", "05");
        TfrmUnit screen;
        screen.show();
        screen.ToolButton4->click();
        fill(screen, name, type);
        screen.ToolButton2->click();
        if (message.isEmpty()) {
            QCOMPARE(MessageBox::lastShown().text, QStringLiteral("操作成功!"));
            // Two units exist, so the accepted one gets 0003, and its type 保险公司 is stored as '05'.
            QCOMPARE(TestProgram::rows("SELECT cLB FROM tUnit WHERE cCode='0003'"), QStringList{"05"});
        } else {
            QCOMPARE(MessageBox::lastShown().text, message);
            // A refused save stays in Adding with only the edit buttons enabled, and inserts
            // nothing.
            QCOMPARE(screen.mode(), TfrmUnit::Adding);
            QCOMPARE(enabledButtons(screen), kEditButtons);
            QCOMPARE(TestProgram::rows("SELECT count(*) FROM tUnit"), QStringList{"2"});
        }
    }

    // 0001 is proposed, then inserted elsewhere before the save. The saved unit still gets 0002,
    // so the code taken at save time is not the proposal shown.
    void addTakesTheNextCodeWhenTheProposalWasTaken() {
        TfrmUnit screen;
        screen.show();
        screen.ToolButton4->click();
        QCOMPARE(screen.rzedtUCode->text(), QStringLiteral("0001"));
        addUnit("0001", "别处加的", "01");
        fill(screen, "本处加的", "车辆所属单位");
        screen.ToolButton2->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("操作成功!"));
        QCOMPARE(TestProgram::rows("SELECT cCode,cName FROM tUnit ORDER BY cCode"),
                 (QStringList{"0001|别处加的", "0002|本处加的"}));
    }

    void changeUpdatesTheShownUnit() {
        addUnit("0001", "甲", "01");
        addUnit("0002", "乙", "02");
        addUnit("0003", "丙", "03");
        TfrmUnit screen;
        screen.show();
        // After opening, the panel shows the last row in code order.
        QCOMPARE(screen.rzedtUCode->text(), QStringLiteral("0003")); // last row after opening
        tarvo::test::clickRow(screen.rzdbgrdUnit, 1);
        QCOMPARE(screen.rzedtUName->text(), QStringLiteral("乙"));
        screen.ToolButton5->click();
        QCOMPARE(screen.mode(), TfrmUnit::Changing);
        // 编辑 remembers the current code, 0002, and moves focus to the name box.
        QCOMPARE(screen.RememberedCode(), QStringLiteral("0002"));
        QCOMPARE(screen.focusWidget(), screen.rzedtUName);
        screen.rzedtUName->setText(QStringLiteral("重庆'乙'站"));
        // Pinyin is recomputed while changing too.
        QCOMPARE(screen.rzedtUPYCode->text(), QStringLiteral("CQ'Y'Z"));
        screen.rzcmbUType->selectText(QStringLiteral("车辆质检单位"));
        screen.ToolButton2->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("操作成功!"));
        QCOMPARE(TestProgram::rows("SELECT cName,cPYCode,cLB FROM tUnit WHERE cCode='0002'"),
                 QStringList{"重庆'乙'站|CQ'Y'Z|04"});
        // After the save, the panel stays on 0002. Grid row 1 shows the new type caption, so the
        // list was reloaded in the same code order.
        QCOMPARE(screen.rzedtUCode->text(), QStringLiteral("0002"));
        QCOMPARE(screen.rzdbgrdUnit->viewText(1, 3), QStringLiteral("车辆质检单位"));
    }

    // The unit is deleted between 编辑 and 保存. The save is refused and the screen stays in Changing.
    void changeOfAVanishedUnitIsRefused() {
        addUnit("0001", "甲", "01");
        TfrmUnit screen;
        screen.show();
        screen.ToolButton5->click();
        TestProgram::exec("DELETE FROM tUnit");
        screen.ToolButton2->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起,待编辑的数据不存在!"));
        QCOMPARE(screen.mode(), TfrmUnit::Changing);
    }

    // Arrow keys move the panel with the highlight; 删除 deletes the highlighted unit; Esc while
    // editing acts as 放弃 and closes the screen only while browsing.
    void keyboardMovesThePanelAndEscCancels() {
        addUnit("0001", "甲", "01");
        addUnit("0002", "乙", "01");
        addUnit("0003", "丙", "01");
        TfrmUnit screen;
        // showActive makes the screen the active window, so the key events below reach it.
        showActive(screen);
        QCOMPARE(screen.rzedtUCode->text(), QStringLiteral("0003"));
        screen.rzdbgrdUnit->view()->setFocus();
        // The highlight starts on the last row, 0003, so Up moves to 0002 and the panel follows.
        key(screen, Qt::Key_Up);
        QCOMPARE(screen.rzedtUName->text(), QStringLiteral("乙"));
        click(screen, "ToolButton5");
        type(screen, "rzedtUName", "不要");
        key(screen, Qt::Key_Escape);
        QVERIFY(screen.isVisible());
        QCOMPARE(screen.mode(), TfrmUnit::Browse);
        // The cancelled change leaves the stored name as it was.
        QCOMPARE(TestProgram::rows("SELECT cName FROM tUnit WHERE cCode='0002'"), QStringList{"乙"});
        clickRow(screen.rzdbgrdUnit, 0);
        QCOMPARE(screen.rzedtUName->text(), QStringLiteral("甲"));
        MessageBox::setNextAnswer(MessageBox::Yes);
        // With the answer preset to Yes, 删除 removes the highlighted 0001.
        click(screen, "ToolButton6");
        QCOMPARE(TestProgram::rows("SELECT cCode FROM tUnit ORDER BY cCode"), (QStringList{"0002", "0003"}));
        QCOMPARE(screen.rzedtUName->maxLength(), 50);
        key(screen, Qt::Key_Escape);
        QVERIFY(!screen.isVisible());
    }

    void enterMovesToTheNextField() {
        TfrmUnit screen;
        screen.show();
        QApplication::setActiveWindow(&screen);
        // The window has to be active before focusWidget means anything.
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        screen.ToolButton4->click();
        QCOMPARE(QApplication::focusWidget(), screen.rzedtUName);
        QTest::keyClick(screen.rzedtUName, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), screen.rzcmbUType);
        // Both Return and the keypad Enter move focus on: name, then type, then contact.
        QTest::keyClick(screen.rzcmbUType, Qt::Key_Enter);
        QCOMPARE(QApplication::focusWidget(), screen.rzedtUContact);
    }

    // For type '02', the grid shows the SQL CASE caption 二级维护单位 and the combo shows its own
    // caption 二级维修单位. The test pins both texts.
    void typeCaptionsOfListAndField() {
        addUnit("0001", "维修站", "02");
        TfrmUnit screen;
        screen.show();
        QCOMPARE(screen.rzdbgrdUnit->viewText(0, 3), QStringLiteral("二级维护单位"));
        QCOMPARE(screen.rzcmbUType->text(), QStringLiteral("二级维修单位"));
    }

    // Cancelling an add goes back to the last row, 0003, not the row clicked before. Cancelling a
    // change goes back to the changed unit.
    void cancelPositions_data() {
        QTest::addColumn<bool>("changing");
        QTest::addColumn<QString>("code");
        QTest::newRow("add mode: last row") << false << "0003";
        QTest::newRow("change mode: the changed unit") << true << "0001";
    }
    void cancelPositions() {
        QFETCH(bool, changing);
        QFETCH(QString, code);
        addUnit("0001", "甲", "01");
        addUnit("0002", "乙", "01");
        addUnit("0003", "丙", "01");
        TfrmUnit screen;
        screen.show();
        tarvo::test::clickRow(screen.rzdbgrdUnit, 0);
        (changing ? screen.ToolButton5 : screen.ToolButton4)->click();
        screen.rzedtUName->setText(QStringLiteral("不保存"));
        screen.ToolButton1->click();
        QCOMPARE(screen.mode(), TfrmUnit::Browse);
        QCOMPARE(enabledButtons(screen), kBrowseButtons);
        QCOMPARE(screen.qryUnit->fieldText("cCode"), code);
        QCOMPARE(screen.rzedtUCode->text(), code);
        // The panel is refilled from the database, dropping the unsaved 不保存, and the name box is
        // read-only again.
        QCOMPARE(screen.rzedtUName->text(),
                 TestProgram::rows("SELECT cName FROM tUnit WHERE cCode='" + code + "'")[0]);
        QVERIFY(screen.rzedtUName->isReadOnly());
    }

    // After opening, 0002 is the current unit, so each setup makes it referenced by, or unreadable
    // in, a table the delete checks. Each case shows exactly one message and asks no confirmation.
    void deleteChecksUseFirst_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("message");
        QTest::newRow("used in tJYB") << "INSERT INTO tJYB (cDWBH) VALUES ('0002')"
                                      << "该数据在 tJYB 表中已被使用,不能删除!";
        QTest::newRow("used in tBXB") << "INSERT INTO tBXB (cDWBH) VALUES ('0002')"
                                      << "该数据在 tBXB 表中已被使用,不能删除!";
        QTest::newRow("tJYB missing") << "DROP TABLE tJYB"
                                      << "打开tJYB表失败!";
    }
    void deleteChecksUseFirst() {
        QFETCH(QString, setup);
        QFETCH(QString, message);
        addUnit("0001", "甲", "01");
        addUnit("0002", "乙", "05");
        TestProgram::exec(setup);
        TfrmUnit screen;
        screen.show();
        screen.ToolButton6->click();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::lastShown().text, message);
        // No check path deletes anything.
        QCOMPARE(TestProgram::rows("SELECT count(*) FROM tUnit"), QStringList{"2"});
    }

    void deleteAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << int(MessageBox::Yes) << QStringList{"0001"};
        QTest::newRow("no") << int(MessageBox::No) << QStringList{"0001", "01'2"};
    }
    // "0001" sorts before "01'2", so the quoted code is last and current after opening. Its quote
    // is doubled in the DELETE.
    void deleteAsks() {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        addUnit("0001", "甲", "01");
        addUnit("01'2", "乙", "01");
        TfrmUnit screen;
        screen.show();
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        screen.ToolButton6->click();
        // The confirmation is the first box. On Yes, the success message is the last one and the
        // list is reloaded.
        const QList<MessageBox::Shown> shown = MessageBox::shown();
        QCOMPARE(shown.first().text, QStringLiteral("请确认是否删除当前单位信息"));
        QCOMPARE(shown.first().caption, QStringLiteral("确认"));
        QCOMPARE(TestProgram::rows("SELECT cCode FROM tUnit ORDER BY cCode"), left);
        if (answer == MessageBox::Yes) {
            QCOMPARE(loggedStartingWith("DELETE"), QStringList{"DELETE FROM tUnit WHERE cCode='01''2'"});
            QCOMPARE(shown.last().text, QStringLiteral("删除单位信息成功!"));
            QCOMPARE(listedCodes(screen), left);
        }
    }

    // typed holds start, end, name and pinyin. A start alone gives >=, an end alone gives <=, and
    // both give BETWEEN. Values are trimmed and their quotes doubled. Name and pinyin use LIKE
    // with % on both sides. Each part begins with " AND".
    void filter_data() {
        QTest::addColumn<QStringList>("typed"); // start, end, name, pinyin
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("start only") << QStringList{"0002", "", "", ""} << " AND cCode>='0002'"
                                    << QStringList{"0002", "0003"};
        QTest::newRow("end only") << QStringList{"", " 0002 ", "", ""} << " AND cCode<='0002'"
                                  << QStringList{"0001", "0002"};
        QTest::newRow("range") << QStringList{"0002", "0002", "", ""}
                               << " AND cCode BETWEEN '0002' AND '0002'" << QStringList{"0002"};
        QTest::newRow("start with quote")
            << QStringList{"0'", "", "", ""} << " AND cCode>='0'''" << QStringList{"0001", "0002", "0003"};
        QTest::newRow("name with quote")
            << QStringList{"", "", "'s", ""} << " AND cName like '%''s%'" << QStringList{"0003"};
        QTest::newRow("name and pinyin")
            << QStringList{"", "", "站", "B"} << " AND cName like '%站%' AND cPYCode like '%B%'"
            << QStringList{"0002"};
    }
    void filter() {
        QFETCH(QStringList, typed);
        QFETCH(QString, condition);
        QFETCH(QStringList, listed);
        TestProgram::exec(
            "INSERT INTO tUnit (cCode,cName,cPYCode,cLB) VALUES "
            "('0001','甲站','JZ','01'),('0002','乙站','BZ','02'),('0003','Tom''s','TOMS','03')");
        {
            // The block ends this screen before the next opens, so the filter that survives lives
            // in the static field, not in the screen.
            TfrmUnit screen;
            screen.show();
            ModalRunner::enqueue("TfrmBaseFilter", [&](QDialog& d) {
                auto& f = static_cast<TfrmBaseFilter&>(d);
                QCOMPARE(f.windowTitle(), QStringLiteral("往来单位〖过滤窗体〗"));
                f.rzedtCodeStart->setText(typed[0]);
                f.rzedtCodeEnd->setText(typed[1]);
                f.rzedtName->setText(typed[2]);
                f.rzedtPYCode->setText(typed[3]);
                f.btnOK->click();
            });
            screen.ToolButton9->click();
            // UnitFilter holds the condition with its leading blank. Only the tail of the list
            // select is compared.
            QCOMPARE(TfrmUnit::UnitFilter, condition);
            QVERIFY(DM->statementLog().last().endsWith("WHERE 1=1 " + condition.mid(1) + " ORDER BY cCode"));
            QCOMPARE(listedCodes(screen), listed);
        }
        // Reopened later in the run: the filter still applies, until "刷新".
        TfrmUnit again;
        again.show();
        QCOMPARE(listedCodes(again), listed);
        // 刷新 clears the static filter and lists every unit.
        again.ToolButton10->click();
        QCOMPARE(listedCodes(again), (QStringList{"0001", "0002", "0003"}));
        QVERIFY(TfrmUnit::UnitFilter.isEmpty());
    }

    void failingListIsReportedAndLeftEmpty() {
        addUnit("0001", "甲", "01");
        // An unknown column makes the list's select fail when the screen opens.
        TfrmUnit::UnitFilter = QStringLiteral(" AND cNoSuchColumn='x'");
        TfrmUnit screen;
        screen.show();
        // The failure is reported, and both the list and the panel stay empty.
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("打开往来单位表失败!"));
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
        QCOMPARE(listedCodes(screen), QStringList());
        QVERIFY(screen.rzedtUCode->text().isEmpty());
        // 刷新 drops the bad filter, so the reload succeeds and the panel shows the first unit.
        screen.ToolButton10->click();
        QCOMPARE(listedCodes(screen), QStringList{"0001"});
        QCOMPARE(screen.rzedtUName->text(), QStringLiteral("甲"));
    }

    // The screen opens already filtered by the static field.
    void filterCancelShowsAllUnits() {
        addUnit("0001", "甲", "01");
        addUnit("0002", "乙", "01");
        TfrmUnit::UnitFilter = QStringLiteral(" AND cCode>='0002'");
        TfrmUnit screen;
        screen.show();
        QCOMPARE(listedCodes(screen), QStringList{"0002"});
        ModalRunner::enqueue("TfrmBaseFilter", [](QDialog& d) {
            auto& f = static_cast<TfrmBaseFilter&>(d);
            f.rzedtName->setText(QStringLiteral("甲"));
            // Cancel ignores the typed name, clears the filter and lists every unit.
            f.btnCancel->click();
        });
        screen.ToolButton9->click();
        QCOMPARE(listedCodes(screen), (QStringList{"0001", "0002"}));
        QVERIFY(TfrmUnit::UnitFilter.isEmpty());
    }
};

QTEST_MAIN(TestUnits)
#include "tst_units.moc"
