// The list screen base and the entry dialog base, driven by clicks and keys over a fresh database.
#include "core/screen/entrydialog.h"
#include "core/screen/listscreen.h"
#include "core/screen/testkit/testkit.h"

#include "core/dm.h"
#include "platform/text/error.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/dateedit.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

using namespace tarvo::screen;
using namespace tarvo::test;
using tarvo::ui::MessageBox;
using tarvo::widgets::DataGrid;
using tarvo::widgets::DateEdit;

namespace {

// A list of annual reviews as the register lists are made: data only, and its delete statement.
class ReviewList : public ListScreen {
public:
    // The spec builds a list whose statement is baseStatement, then one fragment per filled filter
    // or complete range, then orderBy. Each filter pairs a line edit with the prefix that comes
    // before its quoted text, and each range pairs two date edits with a prefix. The second range
    // carries its own separator, which the test data expects as "  and  " where the first range
    // yields " and ". withExit adds the SbExit tool, which the Esc test needs.
    static ListSpec makeSpec(bool withExit) {
        ListSpec s;
        s.objectName = "Fmreview";
        s.caption = "年审管理";
        s.baseStatement = "select * from tblcar_ns where 1=1";
        s.filters = {{"edtcarno", "车牌号", " and carno like "}, {"edtjbr", "经办人", "  and jbr  like  "}};
        s.ranges = {{"年审日期", "dt1", "dt2", " and convert(char(10),dtns,120) between "},
                    {"到期日期", "dq1", "dq2", "  and  convert(char(10),dtdq,120) between ", "  and  "}};
        s.orderBy = " order by carno";
        s.columns = {{"车牌号", "carno"}, {"经办人", "jbr"}, {"年审日期", "dtns"}};
        // The footer counts carno values, and "条目数：0条" is what the statement test expects to see
        // before any query has run.
        s.footer = {{"carno", DataGrid::Count, "条目数：0条"}};
        // autoid is also the column that deleteRow reads from the current row.
        s.keyField = "autoid";
        s.tools = standardListTools();
        if (withExit)
            s.tools.append({Tool::Exit, "SbExit", "退出"});
        // %1 takes the questionField value of the highlighted row, so deleting 京A2 asks
        // "您是否要删除车牌号为：京A2的记录".
        s.deletion.question = "您是否要删除车牌号为：%1的记录";
        s.deletion.questionField = "carno";
        s.deletion.done = "数据删除完成";
        return s;
    }
    explicit ReviewList(bool withExit = false)
        : ListScreen(makeSpec(withExit)) {}

    // Counts rowActivated calls. rowActionsNeedRows expects no count on an empty list, then one
    // more for a double-click and one more for Enter on the grid.
    int activated = 0;
    // When set, deleteRow throws. The test then expects the error text in a Critical box and no
    // "数据删除完成" notice.
    bool failDelete = false;

protected:
    void rowActivated() override { ++activated; }
    // This runs only after the user has confirmed the question. Returning true lets the base show
    // the done message and reload the list.
    bool deleteRow() override {
        if (failDelete)
            throw tarvo::Error("违反约束", "delete");
        DM->ExecuteSql("delete from tblcar_ns where autoid=" + currentText("autoid"));
        return true;
    }
};

// dtdq gets the same date as dtns, and lrdt comes from the server clock; the ? placeholders are
// bound in the order of the list.
void addReview(const QString& carno, const QString& jbr, const QString& dtns) {
    TestProgram::exec("INSERT INTO tblcar_ns (carno,jbr,dtns,dtdq,lrdt) VALUES (?,?,?,?,getdate())",
                      {carno, jbr, dtns, dtns});
}

// An entry dialog as the register dialogs are made.
class ReviewEntry : public EntryDialog {
public:
    // Each field names its widget, its caption and its kind. The number that follows is checked as
    // the line edit's maxLength (20 and 8) and as the memo's character limit (10). The message
    // that follows is shown when a required field is left empty. The caption "费  用" shows up as
    // the accessible name "费用", so blanks in a caption are dropped.
    static EntrySpec makeSpec() {
        EntrySpec s;
        s.objectName = "Fmreview_add";
        s.caption = "车辆年审信息";
        s.fields = {{"edtcarno", "车牌号", FieldKind::Text, 20, "车牌号不能为空", true},
                    {"numje", "费  用", FieldKind::Number},
                    {"dtns", "年审日期", FieldKind::Date, 0, "年审日期不能为空"},
                    {"edtpwd", "口  令", FieldKind::Password, 8},
                    {"edtinfo", "备  注", FieldKind::Memo, 10}};
        return s;
    }
    ReviewEntry()
        : EntryDialog(makeSpec()) {}
    // On each successful save this collects the plate, the date text and the memo text;
    // keyboardOnly expects the date as "2024-09-30".
    QStringList saved;
    // When set, save throws before it records anything, so saved stays empty and the dialog stays
    // open.
    bool throwOnSave = false;

protected:
    // The base checks the required fields first, in field order; this check only runs once they
    // pass. Its refusal of plate "X" moves focus to numje and shows "费用不对" without an icon, as
    // requiredFieldsInOrder expects.
    bool check() override {
        if (!EntryDialog::check())
            return false;
        if (text("edtcarno") == "X")
            return refuse("numje", "费用不对");
        return true;
    }
    // accept() closes the dialog with QDialog::Accepted. A throw is caught by the base, which
    // shows "其它错误!" and keeps the dialog open.
    void save() override {
        if (throwOnSave)
            throw tarvo::Error("磁盘已满");
        saved << text("edtcarno") << text("dtns") << text("edtinfo");
        accept();
    }
};

} // namespace

class TestBases : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    // Each test starts from a fresh TestProgram, and so from a fresh database and empty
    // message-box records.
    void init() { program = std::make_unique<TestProgram>(); }
    void cleanup() {
        // This check runs while the program still exists, before reset destroys it.
        TestProgram::verifyNothingPending();
        program.reset();
    }

    // Each row lists the texts for carno and jbr, the four dates, and the conditions expected
    // between the base statement and the order clause.
    void statement_data() {
        QTest::addColumn<QStringList>("typed"); // carno, jbr
        QTest::addColumn<QStringList>("dates"); // dt1, dt2, dq1, dq2 (yyyy-MM-dd or "")
        QTest::addColumn<QString>("conditions");
        QTest::newRow("nothing") << QStringList{"", ""} << QStringList{"", "", "", ""} << "";
        QTest::newRow("blanks only add nothing")
            << QStringList{"   ", " "} << QStringList{"", "", "", ""} << "";
        // Typed text is trimmed (" 京'A_ " becomes 京'A_), its quote is doubled and % and _ pass
        // unescaped, while the prefix keeps its own blanks ("  and jbr  like  ").
        QTest::newRow("fragments keep their blanks, quotes doubled, wildcards stay")
            << QStringList{" 京'A_ ", "张%"} << QStringList{"", "", "", ""}
            << " and carno like '%京''A_%'  and jbr  like  '%张%%'";
        QTest::newRow("both ranges")
            << QStringList{"", ""} << QStringList{"2024-01-01", "2024-12-31", "2025-01-01", "2025-01-01"}
            << " and convert(char(10),dtns,120) between '2024-01-01' and '2024-12-31'"
               "  and  convert(char(10),dtdq,120) between '2025-01-01'  and  '2025-01-01'";
        // dt1 lies after dt2, so the first range is dropped. dq1 is empty, so the second range is
        // dropped as half-empty. Only the plate filter stays.
        QTest::newRow("reversed range skipped, others stay")
            << QStringList{"京", ""} << QStringList{"2024-12-31", "2024-01-01", "", "2025-02-01"}
            << " and carno like '%京%'";
        QTest::newRow("half-empty range skipped")
            << QStringList{"", ""} << QStringList{"2024-01-01", "", "", ""} << "";
    }
    void statement() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, dates);
        QFETCH(QString, conditions);
        ReviewList list;
        showActive(list);
        QVERIFY(DM->statementLog().isEmpty()); // nothing runs before 查询
        QCOMPARE(list.grid()->footerText("carno"), QStringLiteral("条目数：0条"));
        type(list, "edtcarno", typed[0]);
        type(list, "edtjbr", typed[1]);
        const QStringList names = {"dt1", "dt2", "dq1", "dq2"};
        // QDate::fromString of an empty string gives an invalid date, which leaves the date edit
        // empty.
        for (int i = 0; i < 4; ++i)
            find<DateEdit>(list, names[i])->setValue(QDate::fromString(dates[i], "yyyy-MM-dd"));
        click(list, "SbQuery");
        const QString expected = "select * from tblcar_ns where 1=1" + conditions + " order by carno";
        QCOMPARE(DM->statementLog(), QStringList{expected});
        QVERIFY(list.query()->isOpen()); // the statement runs on the engine
        // Enter in a query field queries as well; 刷新 does the same.
        find<QLineEdit>(list, "edtjbr")->setFocus();
        key(list, Qt::Key_Return);
        click(list, "Sbrefresh");
        // Enter in a query field and the refresh button each run the same statement again, which
        // gives three identical log entries.
        QCOMPARE(DM->statementLog(), (QStringList{expected, expected, expected}));
    }

    void otherFragmentsByFieldName() {
        ReviewList list;
        list.show();
        type(list, "edtcarno", "京");
        find<DateEdit>(list, "dt1")->setValue(QDate(2024, 1, 1));
        find<DateEdit>(list, "dt2")->setValue(QDate(2024, 2, 1));
        // conditions() takes its prefixes from the caller. A date edit's name brings in its
        // partner (dt1 with dt2), joined by " and ".
        QCOMPARE(list.conditions({{"edtcarno", " and a.carno like "}, {"dt1", " and dtns between "}}),
                 QStringLiteral(" and a.carno like '%京%' and dtns between '2024-01-01' and '2024-02-01'"));
    }

    // The row deleted is the row highlighted, moved there by keys or by the mouse.
    void deleteFollowsTheHighlightedRow_data() {
        QTest::addColumn<bool>("byKeys");
        QTest::newRow("arrow keys") << true;
        QTest::newRow("mouse") << false;
    }
    // The rows sort by carno, so row 1 is 京A2. Down, Down, Up from row 0 lands on row 1 as well.
    void deleteFollowsTheHighlightedRow() {
        QFETCH(bool, byKeys);
        addReview("京A1", "甲", "2024-01-01");
        addReview("京A2", "乙", "2024-01-02");
        addReview("京A3", "丙", "2024-01-03");
        ReviewList list;
        showActive(list);
        click(list, "SbQuery");
        if (byKeys) {
            list.grid()->view()->setFocus();
            key(list, Qt::Key_Down);
            key(list, Qt::Key_Down);
            key(list, Qt::Key_Up);
        } else {
            clickRow(list.grid(), 1);
        }
        QCOMPARE(list.currentText("carno"), QStringLiteral("京A2"));
        // Cancel leaves all three rows. Its question still counts as shown[0], so the confirmed
        // question is shown[1] and the done notice is shown[2].
        MessageBox::setNextAnswer(MessageBox::Cancel);
        click(list, "SbDelete");
        QCOMPARE(TestProgram::rows("select count(*) from tblcar_ns"), QStringList{"3"});
        MessageBox::setNextAnswer(MessageBox::Ok);
        click(list, "SbDelete");
        const QList<MessageBox::Shown> shown = MessageBox::shown();
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown[1].text, QStringLiteral("您是否要删除车牌号为：京A2的记录"));
        QCOMPARE(shown[1].caption, QStringLiteral("提示"));
        QCOMPARE(shown[1].buttons, MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel));
        QCOMPARE(shown[2].text, QStringLiteral("数据删除完成"));
        QCOMPARE(TestProgram::rows("select carno from tblcar_ns order by carno"),
                 (QStringList{"京A1", "京A3"}));
        // The reload stays at the place of the deleted row.
        QCOMPARE(list.currentText("carno"), QStringLiteral("京A3"));
    }

    // 京A2 is inserted ahead of the current 京A3. KeepRow stays on 京A3, now at index 2, so it
    // follows the row and not its index. A plain reload goes back to the first row.
    void reloadKeepsThePositionByKey() {
        addReview("京A1", "甲", "2024-01-01");
        addReview("京A3", "丙", "2024-01-03");
        ReviewList list;
        list.show();
        click(list, "SbQuery");
        clickRow(list.grid(), 1);
        addReview("京A2", "乙", "2024-01-02"); // sorts before the current row
        list.openList(list.statement(), ListScreen::KeepRow);
        QCOMPARE(list.currentText("carno"), QStringLiteral("京A3"));
        list.openList(list.statement());
        QCOMPARE(list.currentText("carno"), QStringLiteral("京A1"));
    }

    void failingDeleteShowsItsTextAndKeepsTheList() {
        addReview("京A1", "甲", "2024-01-01");
        ReviewList list;
        list.show();
        click(list, "SbQuery");
        list.failDelete = true;
        MessageBox::setNextAnswer(MessageBox::Ok);
        click(list, "SbDelete");
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("违反约束"));
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::Critical);
        // Two boxes were shown: the question and the error.
        QCOMPARE(MessageBox::shown().size(), 2); // no success notice
    }

    // On an empty list, delete, edit and double-click do nothing and show nothing, while the Excel
    // export shows its notice. After one row is loaded, both a double-click and Enter on the grid
    // activate it.
    void rowActionsNeedRows() {
        ReviewList list;
        showActive(list);
        click(list, "SbDelete");
        click(list, "SbEdit");
        doubleClickRow(list.grid(), 0);
        QVERIFY(MessageBox::shown().isEmpty());
        click(list, "sbExcel");
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起，没有可导出的数据！"));
        addReview("京A1", "甲", "2024-01-01");
        click(list, "SbQuery");
        doubleClickRow(list.grid(), 0);
        QCOMPARE(list.activated, 1);
        list.grid()->view()->setFocus();
        key(list, Qt::Key_Return);
        QCOMPARE(list.activated, 2);
    }

    // Esc closes only through an SbExit that exists and is enabled, and the closed dialog reports
    // Rejected.
    void escClosesOnlyThroughAnEnabledExit() {
        ReviewList tab; // a list in a tab has no 退出: Esc leaves it open
        showActive(tab);
        key(tab, Qt::Key_Escape);
        QVERIFY(tab.isVisible());

        ReviewList dialog(true);
        showActive(dialog);
        find<QToolButton>(dialog, "SbExit")->setEnabled(false);
        key(dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
        find<QToolButton>(dialog, "SbExit")->setEnabled(true);
        key(dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void controlsCarryTheirCaptions() {
        ReviewList list;
        list.show();
        QCOMPARE(find<QToolButton>(list, "SbDesign")->accessibleName(), QStringLiteral("报表设计"));
        auto* carno = find<QLineEdit>(list, "edtcarno");
        QCOMPARE(carno->accessibleName(), QStringLiteral("车牌号"));
        QAccessibleInterface* field = QAccessible::queryAccessibleInterface(carno);
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("车牌号"));
        QCOMPARE(field->role(), QAccessible::EditableText);
        // The grid's accessible name is the screen caption.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list.grid()->view());
        QCOMPARE(table->role(), QAccessible::Table);
        QCOMPARE(table->text(QAccessible::Name), QStringLiteral("年审管理"));
        QAccessibleInterface* button =
            QAccessible::queryAccessibleInterface(find<QToolButton>(list, "SbQuery"));
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("查询"));

        ReviewEntry entry;
        entry.show();
        QCOMPARE(find<QLineEdit>(entry, "numje")->accessibleName(), QStringLiteral("费用"));
        QCOMPARE(QAccessible::queryAccessibleInterface(find<QWidget>(entry, "dtns"))->text(QAccessible::Name),
                 QStringLiteral("年审日期"));
        QCOMPARE(find<QAbstractButton>(entry, "SbSave")->accessibleName(), QStringLiteral("保存"));
    }

    // ---- entry dialog --------------------------------------------------------------------------

    void fieldsFromTheTable() {
        // The checks cover the widths, the password echo mode, the label buddy and the caption.
        ReviewEntry entry;
        entry.show();
        QCOMPARE(find<QLineEdit>(entry, "edtcarno")->maxLength(), 20);
        QCOMPARE(find<QLineEdit>(entry, "edtpwd")->maxLength(), 8);
        QCOMPARE(find<QLineEdit>(entry, "edtpwd")->echoMode(), QLineEdit::Password);
        QCOMPARE(entry.fields()->label("dtns")->buddy(), find<QWidget>(entry, "dtns"));
        QCOMPARE(entry.windowTitle(), QStringLiteral("车辆年审信息"));
        // A memo stops at its width as well.
        auto* memo = find<QPlainTextEdit>(entry, "edtinfo");
        memo->setFocus();
        typeText(memo, "一二三四五六七八九十多出");
        // Of the twelve characters typed, the memo keeps only the first ten.
        QCOMPARE(memo->toPlainText(), QStringLiteral("一二三四五六七八九十"));
    }

    void requiredFieldsInOrder_data() {
        QTest::addColumn<QString>("carno");
        QTest::addColumn<bool>("dated");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A plate of blanks counts as empty, so its message comes before the date's.
        QTest::newRow("plate first") << "  " << false << "车牌号不能为空"
                                     << "edtcarno";
        QTest::newRow("then the date") << "京A1" << false << "年审日期不能为空"
                                       << "dtns";
        QTest::newRow("then the dialog's own check") << "X" << true << "费用不对"
                                                     << "numje";
    }
    void requiredFieldsInOrder() {
        QFETCH(QString, carno);
        QFETCH(bool, dated);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ReviewEntry entry;
        showActive(entry);
        type(entry, "edtcarno", carno);
        if (dated)
            find<DateEdit>(entry, "dtns")->setValue(QDate(2024, 9, 30));
        click(entry, "SbSave");
        QCOMPARE(MessageBox::lastShown().text, message);
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::NoIcon);
        QCOMPARE(focusedName(), focus);
        // After a refusal, the dialog stays open and nothing is saved.
        QVERIFY(entry.isVisible());
        QVERIFY(entry.saved.isEmpty());
    }

    // Enter walks the fields to the save button and clicks it there.
    void keyboardOnly() {
        ReviewEntry entry;
        showActive(entry);
        QCOMPARE(focusedName(), QStringLiteral("edtcarno"));
        typeText(QApplication::focusWidget(), "京A1");
        key(entry, Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("numje"));
        key(entry, Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("dtns"));
        find<DateEdit>(entry, "dtns")->setValue(QDate(2024, 9, 30));
        key(entry, Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("edtpwd"));
        key(entry, Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("edtinfo"));
        typeText(QApplication::focusWidget(), "备");
        // The memo is left with Tab, not Return, to reach SbSave.
        key(entry, Qt::Key_Tab);
        QCOMPARE(focusedName(), QStringLiteral("SbSave"));
        key(entry, Qt::Key_Return);
        QCOMPARE(entry.saved, (QStringList{"京A1", "2024-09-30", "备"}));
        QCOMPARE(entry.result(), int(QDialog::Accepted));
    }

    void escAndFailingSave() {
        ReviewEntry entry;
        showActive(entry);
        type(entry, "edtcarno", "京A1");
        find<DateEdit>(entry, "dtns")->setValue(QDate(2024, 9, 30));
        entry.throwOnSave = true;
        click(entry, "SbSave");
        // The text of the thrown error is not shown; the base shows "其它错误!" in its place.
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("其它错误!"));
        QVERIFY(entry.isVisible());
        // Esc follows the close button: a disabled button leaves the dialog open, and an enabled
        // one rejects it.
        entry.closeButton()->setEnabled(false);
        key(entry, Qt::Key_Escape);
        QVERIFY(entry.isVisible());
        entry.closeButton()->setEnabled(true);
        key(entry, Qt::Key_Escape);
        QVERIFY(!entry.isVisible());
        QCOMPARE(entry.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestBases)
#include "tst_bases.moc"
