// The archive list: its statements word for word, the grid, and add, change, delete, export and
// double click driven as a user does, against a real database file.
#include "archive/archive.h"
#include "archive/carinfo.h"
#include "archive/carnew.h"
#include "archivetest.h"
#include "testsupport/files.h"

#include "core/screens.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/datagrid.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using archivetest::button;
using archivetest::field;
using archivetest::fillRequired;
using archivetest::type;
using tarvo::test::find;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;

namespace {

// Every list query is compared as kBase, then the conditions built from the typed fields, then
// kOrder. With nothing typed the expected statement is just these two joined, so rows always come
// newest registration first.
const QString kBase = QStringLiteral("select * from tblcar where 1=1 ");
const QString kOrder = QStringLiteral(" order by lrdt desc");

// Archives registered on given days (plate, file number, owner, unit, driving permit, lrdt).
void addArchives() {
    // The four rows fall on consecutive days, so the default order is A_1, AB1, A2, A1, which
    // gives plates 湘B20002, 湘B20001, 京A10002, 京A10001. The doubled quotes store 王'五 and O'Brien
    // with one quote each. The file numbers A1, AB1 and A_1 let '%A_1%' match AB1 as well as A_1.
    TestProgram::exec("INSERT INTO tblcar (dano,carno,cz,dwname,yyno,xczno,lrdt) VALUES "
                      "('A1','京A10001','王''五','长沙运输公司','YY1','XS1','2024-01-01 08:00:00'),"
                      "('A2','京A10002','李四','株洲货运站','YY2','XS2','2024-01-02 08:00:00'),"
                      "('AB1','湘B20001','赵六','长沙运输公司','YY3','XS3','2024-01-03 08:00:00'),"
                      "('A_1','湘B20002','O''Brien','株洲货运站','YY4','XS4','2024-01-04 08:00:00')");
}

// Collects column 0 of every row in view order, so after a header sort it reflects what the user
// sees. The layout slot shows that column holds carno.
QStringList plates(const TFmCarnew& list) {
    QStringList out;
    for (int r = 0; r < list.grid()->viewRowCount(); ++r)
        out << list.grid()->viewText(r, 0);
    return out;
}

// Reads the plate from the query's current record rather than from a grid cell, so it shows where
// the dataset cursor stands after key presses or a reload.
QString currentPlate(const TFmCarnew& list) {
    return list.query()->fieldText(QStringLiteral("carno"));
}

} // namespace

// Qt Test runs init before and cleanup after every private slot, so each slot starts with a fresh
// program and a freshly shown list window.
class TestList : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;
    // Owned here so cleanup can destroy the window before the program that owns the database
    // connection.
    std::unique_ptr<TFmCarnew> list;

    // Fills the six query fields in the order given by the comment on the typed column.
    // texts.value(i) yields an empty string for missing entries, so a short list still touches all
    // six fields.
    void typeQuery(const QStringList& texts) {
        const QList<QLineEdit*> fields = {
            find<QLineEdit>(*list, "edtdano"), find<QLineEdit>(*list, "edtcarno"),
            find<QLineEdit>(*list, "edtyyno"), find<QLineEdit>(*list, "edtxszno"),
            find<QLineEdit>(*list, "edtcz"),   find<QLineEdit>(*list, "edtssdw")};
        for (int i = 0; i < fields.size(); ++i)
            type(fields[i], texts.value(i));
    }

private slots:
    // The window is shown and exposed before any simulated input, since QTest delivers mouse
    // positions through the visible widgets. The statement log is cleared last, so whatever ran
    // during construction is not counted.
    void init() {
        program = archivetest::startProgram();
        list = std::make_unique<TFmCarnew>();
        list->resize(1200, 600);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        DM->clearStatementLog();
    }
    // The window is reset first and the program last, so nothing still holds the database while
    // pending work is checked.
    void cleanup() {
        list.reset();
        TestProgram::verifyNothingPending();
        program.reset();
    }

    // A new list has 36 columns from carno to lrdt, a footer count of 0, no statement run and
    // read-only cells.
    void layout() {
        QStringList captions;
        for (const tarvo::widgets::GridColumn& c : list->grid()->columns())
            captions << c.field;
        QCOMPARE(captions.size(), 36);
        QCOMPARE(captions.first(), QStringLiteral("carno"));
        QCOMPARE(captions.last(), QStringLiteral("lrdt"));
        QCOMPARE(list->grid()->footerText("dano"), QStringLiteral("条目数：0条"));
        // The grid stays empty until the first query.
        QCOMPARE(DM->statementLog(), QStringList());
        QCOMPARE(list->grid()->viewRowCount(), 0);
        QCOMPARE(list->grid()->view()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The tab of the side bar's "档案管理" item is this screen.
        ClearSideBarRegistrations();
        RegisterArchiveScreens();
        // SideBarTabFor returns a factory that is called at once; the unique_ptr deletes the
        // widget it makes.
        std::unique_ptr<QWidget> screen(SideBarTabFor(QStringLiteral("档案管理"))());
        QVERIFY(qobject_cast<TFmCarnew*>(screen.get()));
        ClearSideBarRegistrations();
    }

    // Each row clicks either SbQuery or Sbrefresh, so both buttons are shown to build the same
    // statement from the same fields.
    void queryStatements_data() {
        QTest::addColumn<QStringList>("typed"); // 档案号 车牌号 营运证号 行驶证号 车主 所属单位
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("conditions");
        QTest::addColumn<QStringList>("plates");
        QTest::newRow("nothing typed") << QStringList{} << "SbQuery"
                                       << "" << QStringList{"湘B20002", "湘B20001", "京A10002", "京A10001"};
        QTest::newRow("file number and plate")
            << QStringList{"A1", "京"} << "SbQuery"
            << "  and dano  like '%A1%'  and carno like '%京%'" << QStringList{"京A10001"};
        // Text made only of blanks adds no condition. In the next row " A " is trimmed to '%A%'.
        QTest::newRow("blanks add nothing")
            << QStringList{"   ", " "} << "Sbrefresh"
            << "" << QStringList{"湘B20002", "湘B20001", "京A10002", "京A10001"};
        // The conditions come out as dano, carno, yyno, cz, dwname, xczno, not in field order.
        // Only A_1 passes all six, because 赵六 has no O and AB1 belongs to the other unit.
        QTest::newRow("all six, in their fixed order")
            << QStringList{" A ", "B", "YY", "XS", "O", "株洲"} << "Sbrefresh"
            << "  and dano  like '%A%'  and carno like '%B%'  and yyno  like '%YY%'  and cz    like '%O%'"
               "  and dwname like '%株洲%' and xczno  like '%XS%'"
            << QStringList{"湘B20002"};
        // The single quote is doubled inside the literal, so 王''五 matches the stored 王'五.
        QTest::newRow("quote doubled") << QStringList{"", "", "", "", "王'五"} << "SbQuery"
                                       << "  and cz    like '%王''五%'" << QStringList{"京A10001"};
        // Because the quote is doubled, the whole text stays one string literal and the statement
        // still has one condition. No file number contains it, so the result is empty.
        QTest::newRow("quote that would end the literal")
            << QStringList{"' or 1=1 --"} << "SbQuery"
            << "  and dano  like '%'' or 1=1 --%'" << QStringList{};
        // _ and % are passed through as LIKE wildcards. 'A_1' also matches AB1, and '京%2' matches
        // only 京A10002, the one 京 plate with a 2 after the 京.
        QTest::newRow("_ is a wildcard") << QStringList{"A_1"} << "SbQuery"
                                         << "  and dano  like '%A_1%'" << QStringList{"湘B20002", "湘B20001"};
        QTest::newRow("% is a wildcard") << QStringList{"", "京%2"} << "SbQuery"
                                         << "  and carno like '%京%2%'" << QStringList{"京A10002"};
    }
    void queryStatements() {
        QFETCH(QStringList, typed);
        QFETCH(QString, button);
        QFETCH(QString, conditions);
        QFETCH(QStringList, plates);
        addArchives();
        typeQuery(typed);
        // Cleared after typing, so exactly the one statement run by the click is compared.
        DM->clearStatementLog();
        QTest::mouseClick(list->findChild<QToolButton*>(button), Qt::LeftButton);
        QCOMPARE(DM->statementLog(), QStringList{kBase + conditions + kOrder});
        QCOMPARE(::plates(*list), plates);
        QCOMPARE(list->grid()->footerText("dano"), QStringLiteral("条目数：%1条").arg(plates.size()));
    }

    // Enter in a query field runs the query; Tab reaches the buttons and Enter presses them.
    void keyboard() {
        // Return in the plate field runs the query, which leaves 湘B20002 first. Return on the
        // focused SbEdit then opens the card for that first row, and Escape closes it.
        addArchives();
        type(find<QLineEdit>(*list, "edtcarno"), QStringLiteral("湘"));
        QTest::keyClick(find<QLineEdit>(*list, "edtcarno"), Qt::Key_Return);
        QCOMPARE(::plates(*list), (QStringList{"湘B20002", "湘B20001"}));
        find<QToolButton>(*list, "SbEdit")->setFocus();
        ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) {
            QCOMPARE(static_cast<TFmcarinfo&>(d).plateNumber(), QStringLiteral("湘B20002"));
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        QTest::keyClick(find<QToolButton>(*list, "SbEdit"), Qt::Key_Return);
        QCOMPARE(ModalRunner::executed(), QStringList{"TFmcarinfo"});
    }

    // Pasted control characters are dropped and very long text is cut to the field's 200
    // characters; the statement stays one well-formed statement that finds nothing.
    void pastedQueryText() {
        addArchives();
        // The clipboard holds 京, a tab, A, a control character, a quote and 300 x. After pasting,
        // the field should begin 京A'xxx and hold at most 200 characters.
        QApplication::clipboard()->setText(QStringLiteral("京\tA\x01'") + QString(300, QLatin1Char('x')));
        find<QLineEdit>(*list, "edtcarno")->setFocus();
        DM->clearStatementLog();
        QTest::keyClick(find<QLineEdit>(*list, "edtcarno"), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(find<QLineEdit>(*list, "edtcarno"), Qt::Key_Return);
        const QString typed = find<QLineEdit>(*list, "edtcarno")->text();
        QVERIFY(typed.startsWith(QStringLiteral("京A'xxx")));
        QVERIFY(typed.size() <= 200);
        // The expected statement is built from what the field really holds, so the exact cut
        // length need not be fixed here.
        QString doubled = typed;
        doubled.replace("'", "''");
        QCOMPARE(DM->statementLog(), QStringList{kBase + "  and carno like '%" + doubled + "%'" + kOrder});
        // An open query with no rows shows the statement ran and simply matched nothing.
        QVERIFY(list->query()->isOpen());
        QCOMPARE(list->grid()->viewRowCount(), 0);
    }

    // A click on a column header sorts the rows by it: registration times as times, owners by
    // pinyin; a second click reverses.
    void sortsByHeader() {
        addArchives();
        // Moving AB1 to 09:30 on the first day places it between A1 and A2. Sorting by time then
        // gives 京A10001, 湘B20001, 京A10002, 湘B20002, an order a plain day sort could not produce.
        TestProgram::exec("update tblcar set lrdt='2024-01-01 09:30:00' where dano='AB1'");
        QTest::mouseClick(find<QToolButton>(*list, "SbQuery"), Qt::LeftButton);
        QHeaderView* header = list->grid()->view()->horizontalHeader();
        const auto click = [&](int column) {
            // Clicks 6 pixels inside the section's left edge at mid height, so the press lands on
            // the caption and not on a section border.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(column) + 6, header->height() / 2));
        };
        click(35); // 登记日期
        QCOMPARE(::plates(*list), (QStringList{"京A10001", "湘B20001", "京A10002", "湘B20002"}));
        click(35);
        QCOMPARE(::plates(*list), (QStringList{"湘B20002", "京A10002", "湘B20001", "京A10001"}));
        click(3); // 车主: 李四, O'Brien, 王'五, 赵六
        QCOMPARE(::plates(*list), (QStringList{"湘B20002", "京A10002", "京A10001", "湘B20001"}));
    }

    // Change, delete, print and double click do nothing before a query and on an empty result.
    void emptyGridDoesNothing() {
        // Round one runs before any query. Its last click opens an empty result, so round two
        // repeats the same clicks on an open but empty grid.
        for (int round = 0; round < 2; ++round) {
            DM->clearStatementLog();
            for (QToolButton* b : {find<QToolButton>(*list, "SbEdit"), find<QToolButton>(*list, "SbDelete"),
                                   find<QToolButton>(*list, "Sbprint"), find<QToolButton>(*list, "SbDesign")})
                QTest::mouseClick(b, Qt::LeftButton);
            // (20, 10) is where the first row's cell would sit, so a double click there hits no
            // row.
            QTest::mouseDClick(list->grid()->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
            QCOMPARE(DM->statementLog(), QStringList());
            QCOMPARE(ModalRunner::executed(), QStringList());
            QCOMPARE(MessageBox::shown().size(), 0);
            QTest::mouseClick(find<QToolButton>(*list, "SbQuery"), Qt::LeftButton); // an empty result
            QVERIFY(list->query()->isOpen());
        }
    }

    // The way through: add (保存新增 twice, then 退出: no reload; then 保存退出: today's archives),
    // find, change the plate (the current row follows), delete (Cancel, then OK).
    void addChangeDelete() {
        addArchives();
        QTest::mouseClick(find<QToolButton>(*list, "SbQuery"), Qt::LeftButton);
        // In mode 1 the card saves twice with SpeedButton34, adding N1 and N2, then leaves with
        // SpeedButton33. The list is not reloaded, so it still shows the four seeded rows.
        ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) {
            auto& card = static_cast<TFmcarinfo&>(d);
            QCOMPARE(card.CardMode(), 1);
            fillRequired(card, QStringLiteral("N1"), QStringLiteral("粤C00001"));
            QTest::mouseClick(button(card, "SpeedButton34"), Qt::LeftButton);
            fillRequired(card, QStringLiteral("N2"), QStringLiteral("粤C00002"));
            QTest::mouseClick(button(card, "SpeedButton34"), Qt::LeftButton);
            QTest::mouseClick(button(card, "SpeedButton33"), Qt::LeftButton);
        });
        DM->clearStatementLog();
        QTest::mouseClick(find<QToolButton>(*list, "SbAdd"), Qt::LeftButton);
        QCOMPARE(loggedStartingWith("select * from tblcar"), QStringList());
        QCOMPARE(::plates(*list).size(), 4);

        // 粤C is typed but not run. Saving N3 with SpeedButton1 reloads with today's date and that
        // condition. The seeded 2024 rows drop out, and the three new rows come newest first.
        type(find<QLineEdit>(*list, "edtcarno"), QStringLiteral("粤C"));
        ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) {
            auto& card = static_cast<TFmcarinfo&>(d);
            fillRequired(card, QStringLiteral("N3"), QStringLiteral("粤C00003"));
            QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        });
        DM->clearStatementLog();
        QTest::mouseClick(find<QToolButton>(*list, "SbAdd"), Qt::LeftButton);
        QCOMPARE(loggedStartingWith("select * from tblcar"),
                 QStringList{
                     "select * from tblcar where convert(char(10),lrdt,120)=convert(char(10),getdate(),120) "
                     "  and carno like '%粤C%'" +
                     kOrder});
        QCOMPARE(::plates(*list), (QStringList{"粤C00003", "粤C00002", "粤C00001"}));

        // Change the middle row's plate: the list reloads and its current row follows the plate.
        list->grid()->view()->setFocus();
        // Down moves from 粤C00003 to the middle row, and the cursor follows to 粤C00002.
        QTest::keyClick(list->grid()->view(), Qt::Key_Down);
        QCOMPARE(currentPlate(*list), QStringLiteral("粤C00002"));
        ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) {
            auto& card = static_cast<TFmcarinfo&>(d);
            // Mode 0 is the change mode. After the plate is saved, the reload uses the 1=1 base
            // with the typed condition, not the date filter used after an add.
            QCOMPARE(card.CardMode(), 0);
            type(field(card, "edtcarno"), QStringLiteral("粤C99999"));
            QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        });
        DM->clearStatementLog();
        QTest::mouseClick(find<QToolButton>(*list, "SbEdit"), Qt::LeftButton);
        QCOMPARE(loggedStartingWith("select * from tblcar"),
                 QStringList{"select * from tblcar where 1=1    and carno like '%粤C%'" + kOrder});
        QCOMPARE(::plates(*list), (QStringList{"粤C00003", "粤C99999", "粤C00001"}));
        QCOMPARE(currentPlate(*list), QStringLiteral("粤C99999"));
        // dataRow maps the view's current row back to the data row. 1 means the changed plate is
        // still the middle record.
        QCOMPARE(list->grid()->dataRow(list->grid()->view()->currentIndex().row()), 1);

        // Double click on the first row opens it; 退出 leaves the list as it was.
        const QRect first = list->grid()->view()->visualRect(list->grid()->view()->model()->index(0, 1));
        ModalRunner::enqueue("TFmcarinfo", [](QDialog& d) {
            QCOMPARE(static_cast<TFmcarinfo&>(d).plateNumber(), QStringLiteral("粤C00003"));
            QTest::mouseClick(button(d, "SpeedButton33"), Qt::LeftButton);
        });
        DM->clearStatementLog();
        QTest::mouseClick(list->grid()->view()->viewport(), Qt::LeftButton, {}, first.center());
        QTest::mouseDClick(list->grid()->view()->viewport(), Qt::LeftButton, {}, first.center());
        // No handler is left over, so exactly the queued card opened. No select follows its exit.
        QCOMPARE(ModalRunner::pendingHandlers(), 0);
        QCOMPARE(ModalRunner::executed().last(), QStringLiteral("TFmcarinfo"));
        QCOMPARE(loggedStartingWith("select * from tblcar"), QStringList());

        // Delete the changed archive: Cancel keeps it, OK deletes it by its file number.
        QTest::keyClick(list->grid()->view(), Qt::Key_Down);
        QCOMPARE(currentPlate(*list), QStringLiteral("粤C99999"));
        MessageBox::clear();
        MessageBox::setNextAnswer(MessageBox::Cancel);
        QTest::mouseClick(find<QToolButton>(*list, "SbDelete"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("您是否要删除车牌号为：粤C99999的记录"));
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
        QCOMPARE(MessageBox::lastShown().buttons, MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel));
        QCOMPARE(::plates(*list).size(), 3);
        // With OK, the delete uses the file number N2 and is followed by the same filtered reload,
        // which leaves two rows.
        MessageBox::setNextAnswer(MessageBox::Ok);
        DM->clearStatementLog();
        QTest::mouseClick(find<QToolButton>(*list, "SbDelete"), Qt::LeftButton);
        QCOMPARE(DM->statementLog(), (QStringList{"delete from tblcar where dano='N2'",
                                                  kBase + "  and carno like '%粤C%'" + kOrder}));
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("数据删除完成"));
        QCOMPARE(::plates(*list), (QStringList{"粤C00003", "粤C00001"}));
    }

    // 打印 previews and 报表设计 designs the sheet of the current row, with that plate's photo.
    void prints_data() {
        // Pairs each button with the class name of the window it should open modally.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("window");
        QTest::newRow("打印") << "Sbprint"
                              << "tarvo::report::PreviewWindow";
        QTest::newRow("报表设计") << "SbDesign"
                                  << "tarvo::report::DesignerWindow";
    }
    void prints() {
        QFETCH(QString, button);
        QFETCH(QString, window);
        // Copies the report layout from the source tree, named by TARVO_SOURCE_DIR, into the
        // program's rpt folder before printing.
        tarvo::test::writeFile(
            program->folder() + QStringLiteral("/rpt/car.frf"),
            tarvo::test::readFile(qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/rpt/car.frf")));
        addArchives();
        QTest::mouseClick(find<QToolButton>(*list, "SbQuery"), Qt::LeftButton);
        // Down moves to the second row, AB1, so the photo lookup must use 湘B20001 and not the
        // first row's plate.
        QTest::keyClick(list->grid()->view(), Qt::Key_Down);
        // The window is rejected at once. The only statement logged is the photo select.
        ModalRunner::enqueue(window, [](QDialog& d) { d.reject(); });
        DM->clearStatementLog();
        QTest::mouseClick(list->findChild<QToolButton*>(button), Qt::LeftButton);
        QCOMPARE(ModalRunner::executed(), QStringList{window});
        QCOMPARE(DM->statementLog(), QStringList{"select img from tcarimg where carno='湘B20001'"});
    }

    // The export writes the grid's rows under its 36 captions.
    void exports() {
        addArchives();
        QTest::mouseClick(find<QToolButton>(*list, "SbQuery"), Qt::LeftButton);
        const QString file = program->folder() + QStringLiteral("/list.xls");
        // Supplies the name the save dialog returns, so no real dialog waits for input.
        tarvo::ui::FileDialog::setNextFileName(file);
        QTest::mouseClick(find<QToolButton>(*list, "sbExcel"), Qt::LeftButton);
        QCOMPARE(MessageBox::lastShown().text, QStringLiteral("导出成功！"));
        QVERIFY(QFileInfo(file).size() > 0);
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because
// TestList declares Q_OBJECT in this .cpp.
QTEST_MAIN(TestList)
#include "tst_list.moc"
