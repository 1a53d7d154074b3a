// The data dictionary screen and its entry dialog over a fresh database.
#include "core/screen/testkit/testkit.h"
#include "refdata/dictionary.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace tarvo::test;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// Matches only top-level items whose column-0 text equals the caption exactly. Making the match
// the tree's current item is what makes the screen load that category, so tests read the statement
// log right after this call.
void selectCategory(TFmdatabase& screen, const QString& caption) {
    const QList<QTreeWidgetItem*> items = screen.LeftTree->findItems(caption, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    screen.LeftTree->setCurrentItem(items.first());
}

// Reads column 0 of each row in the grid's view order, so the result is the names as the user sees
// them, not the query's own order.
QStringList shownNames(const TFmdatabase& screen) {
    QStringList names;
    for (int r = 0; r < screen.dbgData->viewRowCount(); ++r)
        names << screen.dbgData->viewText(r, 0);
    return names;
}

} // namespace

// init and cleanup run around every test function and every data row, so each case gets a fresh
// TestProgram and its own database. Inserts made in one row are never seen by another.
class TestDictionary : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    void init() { program = std::make_unique<TestProgram>(); }
    void cleanup() {
        // Runs before the program is dropped, while its state can still be checked.
        TestProgram::verifyNothingPending();
        program.reset();
    }

    // Before any category is chosen, 修改 and 删除 do nothing at all: no message, no dialog and no
    // statement. The empty log also shows that opening the screen runs no query. Only 增加 reacts,
    // with a prompt that has no icon.
    void opensWithCategoriesAndNothingLoaded() {
        TFmdatabase screen;
        screen.show();
        QCOMPARE(screen.windowTitle(), QStringLiteral("数据字典"));
        QStringList captions;
        for (int i = 0; i < screen.LeftTree->topLevelItemCount(); ++i)
            captions << screen.LeftTree->topLevelItem(i)->text(0);
        QCOMPARE(captions,
                 (QStringList{"驱动型式", "燃油类别", "维修类别", "评定等级", "事故性质", "发动机型号"}));
        QVERIFY(screen.LeftTree->selectedItems().isEmpty());
        // Keyboard focus starts on the category tree.
        QCOMPARE(screen.focusWidget(), screen.LeftTree);
        QCOMPARE(screen.dbgData->viewRowCount(), 0);

        screen.SbEdit->click();
        screen.SbDelete->click();
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(ModalRunner::executed().isEmpty());
        QVERIFY(DM->statementLog().isEmpty());

        screen.SbAdd->click();
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("请选择要添加的类别"));
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::NoIcon);
    }

    void selectingACategoryListsItsEntries() {
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("燃油类别"));
        // The comparison is literal, so the double space before "where" is part of what is
        // checked.
        QCOMPARE(DM->statementLog().last(), QStringLiteral("select * from tblbase  where info='RYLB'"));
        // Neither the screen's select nor this one has an ORDER BY, so both lists come back in the
        // database's natural order and are compared as they are.
        QCOMPARE(shownNames(screen), TestProgram::rows("select dataname from tblbase where info='RYLB'"));
        QCOMPARE(screen.dbgData->viewColumn(0).caption, QStringLiteral("名 称"));
    }

    // Each caption maps to a fixed info code. The screen uses that code both in its select and as
    // the last argument of prTdatabase_add.
    void categoryCodesComeFromTheCaptions_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::newRow("drive type") << "驱动型式"
                                    << "QDXS";
        QTest::newRow("fuel type") << "燃油类别"
                                   << "RYLB";
        QTest::newRow("maintenance type") << "维修类别"
                                          << "WXLB";
        QTest::newRow("rating grade") << "评定等级"
                                      << "PDDJ";
        QTest::newRow("accident nature") << "事故性质"
                                         << "SGXZ";
        QTest::newRow("engine model") << "发动机型号"
                                      << "FDJXH";
    }
    void categoryCodesComeFromTheCaptions() {
        QFETCH(QString, caption);
        QFETCH(QString, code);
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, caption);
        QCOMPARE(DM->statementLog().last(), "select * from tblbase  where info='" + code + "'");
        // The handler is keyed by the dialog's class name. It runs when the screen opens that
        // dialog modally, so it must be queued before the button that opens it is clicked.
        ModalRunner::enqueue("TFrBaseDataAdd", [&](QDialog& d) {
            auto& dialog = static_cast<TFrBaseDataAdd&>(d);
            QCOMPARE(dialog.EZDLB->text(), caption);
            dialog.EZDName->setText(QStringLiteral("新值"));
            dialog.SbSave->click();
        });
        screen.SbAdd->click();
        // For an add, the first two arguments are '1','1'. For a change,
        // changeRenamesTheCurrentEntry shows '0' and the row's autoid instead. The name and the
        // category code always follow.
        QCOMPARE(loggedStartingWith("prTdatabase_add"),
                 QStringList{"prTdatabase_add '1','1','新值','" + code + "'"});
        // The new entry shows at once, so the list is reloaded after a save.
        QVERIFY(shownNames(screen).contains(QStringLiteral("新值")));
    }

    // The typed text is trimmed before it is stored. Each single quote is doubled inside the
    // literal, so O'Neil's 'gas' becomes 'O''Neil''s ''gas'''. A name that already exists is
    // stored again.
    void addStoresTrimmedText_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("statement");
        QTest::newRow("blanks around") << "  生物柴油 "
                                       << "生物柴油"
                                       << "prTdatabase_add '1','1','生物柴油','RYLB'";
        QTest::newRow("single quotes") << "O'Neil's 'gas'"
                                       << "O'Neil's 'gas'"
                                       << "prTdatabase_add '1','1','O''Neil''s ''gas''','RYLB'";
        QTest::newRow("duplicate text") << "柴油"
                                        << "柴油"
                                        << "prTdatabase_add '1','1','柴油','RYLB'";
    }
    void addStoresTrimmedText() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, statement);
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("燃油类别"));
        // Existing copies are counted first, so the duplicate row expects one more than before
        // rather than exactly one.
        const int before = TestProgram::rows("select dataname from tblbase where info='RYLB'").count(stored);
        ModalRunner::enqueue("TFrBaseDataAdd", [&](QDialog& d) {
            auto& dialog = static_cast<TFrBaseDataAdd&>(d);
            // When adding, the category box is read-only and shows the chosen caption, and the
            // name box starts empty.
            QCOMPARE(dialog.windowTitle(), QStringLiteral("类别增加"));
            QCOMPARE(dialog.EZDLB->text(), QStringLiteral("燃油类别"));
            QVERIFY(dialog.EZDLB->isReadOnly());
            QVERIFY(dialog.EZDName->text().isEmpty());
            dialog.EZDName->setText(typed);
            dialog.SbSave->click();
        });
        screen.SbAdd->click();
        QCOMPARE(loggedStartingWith("prTdatabase_add"), QStringList{statement});
        QCOMPARE(TestProgram::rows("select dataname from tblbase where info='RYLB'").count(stored),
                 before + 1);
        QVERIFY(shownNames(screen).contains(stored));
    }

    // Three blanks trim to nothing, so the save is refused: the dialog stays open and no
    // prTdatabase_add is issued.
    void blankTextIsRefusedAndDialogStays() {
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("事故性质"));
        ModalRunner::enqueue("TFrBaseDataAdd", [&](QDialog& d) {
            auto& dialog = static_cast<TFrBaseDataAdd&>(d);
            dialog.EZDName->setText(QStringLiteral("   "));
            dialog.SbSave->click();
            QCOMPARE(MessageBox::lastShown().text, QStringLiteral("名称不能为空"));
            QVERIFY(dialog.isVisible());
            dialog.SbClose->click();
        });
        screen.SbAdd->click();
        QVERIFY(loggedStartingWith("prTdatabase_add").isEmpty());
    }

    void failingSaveKeepsDialogOpen() {
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("评定等级"));
        // The table is dropped after the list has loaded, so opening the dialog succeeds and only
        // the save fails.
        TestProgram::exec("DROP TABLE tblbase");
        ModalRunner::enqueue("TFrBaseDataAdd", [&](QDialog& d) {
            auto& dialog = static_cast<TFrBaseDataAdd&>(d);
            dialog.EZDName->setText(QStringLiteral("四级"));
            dialog.SbSave->click();
            // A failed save shows a critical box. Only its presence is checked, not its wording.
            // The dialog stays open with the typed name kept.
            QCOMPARE(MessageBox::lastShown().icon, MessageBox::Critical);
            QVERIFY(!MessageBox::lastShown().text.isEmpty());
            QVERIFY(dialog.isVisible());
            QCOMPARE(dialog.EZDName->text(), QStringLiteral("四级"));
            dialog.SbClose->click();
        });
        screen.SbAdd->click();
    }

    // Row 2 of the query is made current, and its autoid and name are read before the change. The
    // dialog opens titled 类别修改 with the old name filled in.
    void changeRenamesTheCurrentEntry() {
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("维修类别"));
        screen.qryData->setCurrentRow(2);
        const QString id = screen.qryData->fieldText("autoid");
        const QString old = screen.qryData->fieldText("dataname");
        ModalRunner::enqueue("TFrBaseDataAdd", [&](QDialog& d) {
            auto& dialog = static_cast<TFrBaseDataAdd&>(d);
            QCOMPARE(dialog.windowTitle(), QStringLiteral("类别修改"));
            QCOMPARE(dialog.EZDLB->text(), QStringLiteral("维修类别"));
            QCOMPARE(dialog.EZDName->text(), old);
            dialog.EZDName->setText(QStringLiteral(" 车间'小修' "));
            dialog.SbSave->click();
        });
        screen.SbEdit->click();
        QCOMPARE(loggedStartingWith("prTdatabase_add"),
                 QStringList{"prTdatabase_add '0','" + id + "','车间''小修''','WXLB'"});
        // After the change, the category's select is the last statement, so the list is reloaded.
        QCOMPARE(DM->statementLog().last(), QStringLiteral("select * from tblbase  where info='WXLB'"));
        // The database holds the trimmed text with single quotes, not the doubled form.
        QCOMPARE(TestProgram::rows("select dataname from tblbase where autoid=" + id),
                 QStringList{"车间'小修'"});
        QVERIFY(shownNames(screen).contains(QStringLiteral("车间'小修'")));
    }

    // answer is the reply the confirmation box will give. deleted says whether the row should then
    // be gone.
    void deleteAsksWithTheQuotedName_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("yes") << int(MessageBox::Yes) << true;
        QTest::newRow("no") << int(MessageBox::No) << false;
    }
    void deleteAsksWithTheQuotedName() {
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        // The name is stored with blanks around it. The prompt shows it trimmed, while the grid
        // keeps the raw text, as the last line checks.
        TestProgram::exec("INSERT INTO tblbase (info,dataname) VALUES ('PDDJ','  特级 ')");
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("评定等级"));
        QVERIFY(screen.qryData->locate("dataname", QStringLiteral("特级")));
        const QString id = screen.qryData->fieldText("autoid");
        // Preloads the reply that the next message box returns, so the confirmation needs no user.
        MessageBox::setNextAnswer(MessageBox::Button(answer));
        screen.SbDelete->click();
        const MessageBox::Shown asked = MessageBox::lastShown();
        QCOMPARE(asked.text, QStringLiteral("你确定要删除字典名称:\"特级\"吗？"));
        QCOMPARE(asked.caption, QStringLiteral("确认"));
        QCOMPARE(asked.icon, MessageBox::Question);
        QCOMPARE(asked.buttons, MessageBox::Buttons(MessageBox::Yes | MessageBox::No));
        // prTdatabase_del is called with the row's autoid only on Yes. On No, no statement is
        // issued.
        QCOMPARE(loggedStartingWith("prTdatabase_del"),
                 deleted ? QStringList{"prTdatabase_del '" + id + "'"} : QStringList());
        QCOMPARE(TestProgram::rows("select 1 from tblbase where autoid=" + id).isEmpty(), deleted);
        QCOMPARE(shownNames(screen).contains(QStringLiteral("  特级 ")), !deleted);
    }

    // After the category's rows are deleted, the list is empty. 删除 and 修改 each report this with a
    // Question icon and only an Ok button, open no dialog, and issue no prTdatabase statement.
    void emptyCategoryHasNothingToDeleteOrChange() {
        TestProgram::exec("DELETE FROM tblbase WHERE info='FDJXH'");
        TFmdatabase screen;
        screen.show();
        selectCategory(screen, QStringLiteral("发动机型号"));
        QCOMPARE(screen.dbgData->viewRowCount(), 0);
        screen.SbDelete->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起，没有可删除的数据！"));
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::Question);
        QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Ok));
        screen.SbEdit->click();
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("对不起，没有可修改的数据！"));
        QVERIFY(ModalRunner::executed().isEmpty());
        // The prefix covers both prTdatabase_add and prTdatabase_del.
        QVERIFY(loggedStartingWith("prTdatabase").isEmpty());
    }
};

QTEST_MAIN(TestDictionary)
#include "tst_dictionary.moc"
