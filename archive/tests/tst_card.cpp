// The archive card: preparing and loading, the checks in order, the save with its 45 parameters,
// "保存新增" and "保存退出", the owner unit, keyboard use and field widths.
#include "archive/carfields.h"
#include "archive/carinfo.h"
#include "archive/carphoto.h"
#include "archivetest.h"

#include "core/dmengine.h"
#include "platform/ui/filedialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modalrunner.h"
#include "platform/widgets/buttonedit.h"
#include "platform/widgets/dateedit.h"
#include "platform/widgets/numberedit.h"
#include "platform/widgets/picklist.h"
#include "refdata/ownerunit.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

using archivetest::button;
using archivetest::field;
using archivetest::fillRequired;
using archivetest::photoBox;
using archivetest::type;
using tarvo::screen::FieldKind;
using tarvo::ui::MessageBox;
using tarvo::ui::ModalRunner;
using tarvo::widgets::DateEdit;
using tarvo::widgets::NumberEdit;
using tarvo::widgets::PickList;

namespace {

// What a user would read in the field. A DateEdit gives its ISO date or "" when blank. An unknown
// widget kind gives "?", so a comparison against it fails.
QString shownText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* p = qobject_cast<PickList*>(w))
        return p->text();
    if (auto* d = qobject_cast<DateEdit*>(w))
        return d->isBlank() ? QString() : d->value().toString(Qt::ISODate);
    return QStringLiteral("?");
}

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

QStringList shownTexts() {
    QStringList out;
    for (const MessageBox::Shown& s : MessageBox::shown())
        out << s.text;
    return out;
}

// The card shown as the list shows it, prepared for a new archive.
struct NewCard {
    TFmcarinfo card;
    // The card is prepared before it is shown, as the list does, so it appears with its pick lists
    // filled.
    NewCard() {
        card.PrepareNewArchive();
        archivetest::showCard(card);
    }
};

// Loads the archive of a plate into a fresh card through a list query, as the list does.
void loadInto(TFmcarinfo& card, const QString& carno, Query& row) {
    DM->OpenQuery(QStringLiteral("select * from tblcar where carno=") + QuotedStr(carno), row);
    // A failing QVERIFY here returns only from this helper. The failure is still recorded for the
    // test.
    QVERIFY(!row.isEmpty());
    card.LoadArchive(row);
    archivetest::showCard(card);
}

} // namespace

class TestCard : public QObject {
    Q_OBJECT
    std::unique_ptr<TestProgram> program;

private slots:
    // Runs before each test function and each data row, so every run starts with a fresh database
    // and log.
    void init() { program = archivetest::startProgram(); }
    void cleanup() {
        TestProgram::verifyNothingPending();
        program.reset();
    }

    void preparesNewArchive() {
        NewCard c;
        TFmcarinfo& card = c.card;
        QCOMPARE(card.windowTitle(), QStringLiteral("车辆档案"));
        QCOMPARE(card.CardMode(), 1);
        QVERIFY(button(card, "SpeedButton34")->isEnabled());
        // The exact statements of preparing. The three insurer lists share one unit query, which
        // is why six lists need only four statements.
        QCOMPARE(DM->statementLog(),
                 QStringList({"select dataname from tblbase where 1=1  and info='RYLB'",
                              "select dataname from tblbase where 1=1  and info='FDJXH'",
                              "select dataname from tblbase where 1=1  and info='QDXS'",
                              "SELECT cname FROM TUNIT WHERE 1=1  and clb='05' order by clb"}));
        // Measurement fields start empty, while the tax and the three insurance amounts start at
        // 0.
        for (const char* name : {"numlc", "numdw", "numnullzl", "numfullzl", "numyh"})
            QCOMPARE(shownText(field(card, QLatin1String(name))), QString());
        for (const char* name : {"numccs", "numjqxje", "numsyxje", "numcyxje"})
            QCOMPARE(shownText(field(card, QLatin1String(name))), QStringLiteral("0"));
        for (const char* name : {"cbbjqxgs", "cbbsyxgs", "cbbcyxgs"}) {
            auto* list = static_cast<PickList*>(field(card, QLatin1String(name)));
            // Two entries, one for each type 05 unit added by addUnits.
            QCOMPARE(list->count(), 2);
            QCOMPARE(list->text(), QString());
        }
        QVERIFY(static_cast<PickList*>(field(card, QStringLiteral("edtrylb")))->count() > 0);
        // Every field of the three groups and the insurance block, the photo box and the buttons.
        for (const archive::CardField& f : archive::cardFields())
            QVERIFY2(card.findChild<QWidget*>(f.field.name), qPrintable(f.field.name));
        // 43 fields in the three groups and the insurance block.
        QCOMPARE(archive::cardFields().size(), 18 + 13 + 12);
        QCOMPARE(focusName(), QStringLiteral("edtdah"));
        // A fixed-size card.
        QCOMPARE(card.minimumSize(), card.maximumSize());
    }

    // Each check, in order: with the fields before it filled, its own message and focus; nothing
    // saved and nothing zero-filled.
    void checksInOrder_data() {
        QTest::addColumn<int>("failing");
        // One data row per required field, named after its object name.
        for (int i = 0; i < archive::requiredOrder().size(); ++i)
            QTest::newRow(qPrintable(archive::requiredOrder()[i])) << i;
    }
    void checksInOrder() {
        QFETCH(int, failing);
        NewCard c;
        TFmcarinfo& card = c.card;
        fillRequired(card, QStringLiteral("D1"), QStringLiteral("湘A00001"));
        const QString failingName = archive::requiredOrder()[failing];
        // Blank the failing field and every later one (each later check stays unreached).
        for (int i = failing; i < archive::requiredOrder().size(); ++i) {
            QWidget* w = field(card, archive::requiredOrder()[i]);
            if (auto* d = qobject_cast<DateEdit*>(w))
                d->clear();
            else
                static_cast<QLineEdit*>(w)->setText(QStringLiteral("   "));
        }
        // Cleared after filling, so only the click's statements and messages are compared.
        DM->clearStatementLog();
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton34"), Qt::LeftButton);
        // Exactly one message, the failing field's own required text, so no later check ran.
        QCOMPARE(shownTexts(), QStringList{archive::cardField(failingName)->field.required});
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::NoIcon);
        QCOMPARE(focusName(), failingName);
        // An empty log shows the duplicate checks never reached the database.
        QCOMPARE(DM->statementLog(), QStringList());
        QCOMPARE(shownText(field(card, QStringLiteral("numlc"))), QString()); // not zero-filled
        QVERIFY(card.isVisible());
    }

    // Mode 1 asks the plate procedure and counts file numbers; mode 0 excludes the archive itself.
    void duplicateChecks_data() {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("carno");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QStringList>("statements");
        // The count statement's fixed start, shared by every duplicate query below.
        const QString cnt = "select count(dano) as pbs from tblcar where ";
        // A new archive asks the plate procedure first. When the plate is taken, the file number
        // is never counted.
        QTest::newRow("new: plate taken") << false << "D9"
                                          << "湘A00'01"
                                          << "车牌号重复，请重新输入"
                                          << "edtcarno" << QStringList{"provcheckcarno :carno"};
        // The quote in D'1 appears doubled in the statement.
        QTest::newRow("new: file number taken")
            << false << "D'1"
            << "湘A99999"
            << "档案号重复，请重新输入"
            << "edtdah" << QStringList{"provcheckcarno :carno", cnt + "dano='D''1'"};
        // Edits the first seeded archive, which the statements expect to carry autoid 1. Its own
        // row is excluded from both counts.
        QTest::newRow("existing: another's plate")
            << true << "D'1"
            << "湘B00002"
            << "车牌号重复，请重新输入"
            << "edtcarno" << QStringList{cnt + "autoid<>1 and carno='湘B00002'"};
        QTest::newRow("existing: another's file number")
            << true << "D2"
            << "湘A00'01"
            << "档案号重复，请重新输入"
            << "edtdah"
            << QStringList{cnt + "autoid<>1 and carno='湘A00''01'", cnt + "autoid<>1 and dano='D2'"};
        // Its own numbers match only its own row, which autoid<>1 excludes, so the save goes
        // through.
        QTest::newRow("existing: its own numbers are no duplicates")
            << true << "D'1"
            << "湘A00'01"
            << "数据保存成功"
            << "edtdah"
            << QStringList{cnt + "autoid<>1 and carno='湘A00''01'", cnt + "autoid<>1 and dano='D''1'"};
    }
    void duplicateChecks() {
        QFETCH(bool, editing);
        QFETCH(QString, dano);
        QFETCH(QString, carno);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(QStringList, statements);
        // Seeds two archives through real card saves rather than inserts.
        for (const auto& [d, p] : {std::pair{"D'1", "湘A00'01"}, std::pair{"D2", "湘B00002"}}) {
            NewCard c;
            fillRequired(c.card, QLatin1String(d), QString::fromUtf8(p));
            ModalRunner::clear();
            QTest::mouseClick(button(c.card, "SpeedButton1"), Qt::LeftButton);
            // Accepted shows the seeding save really went through.
            QCOMPARE(c.card.result(), int(QDialog::Accepted));
        }
        Query row;
        TFmcarinfo card;
        if (editing)
            loadInto(card, QStringLiteral("湘A00'01"), row);
        else {
            card.PrepareNewArchive();
            archivetest::showCard(card);
        }
        // type selects all first, so the loaded numbers are replaced.
        fillRequired(card, dano, carno);
        DM->clearStatementLog();
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(MessageBox::shown().first().text, message);
        // Focus is compared only when a duplicate was refused.
        if (message != QStringLiteral("数据保存成功"))
            QCOMPARE(focusName(), focus);
        QStringList checks;
        // Keeps only the check statements. Saves start with "exec " and the unit lookup with
        // "select caddress", while the plate procedure's text has no "exec " prefix and stays.
        for (const QString& sql : DM->statementLog())
            if (!sql.startsWith(QLatin1String("exec ")) && !sql.startsWith(QLatin1String("select caddress")))
                checks << sql;
        QCOMPARE(checks, statements);
    }

    // A full save: the procedure call with its 45 parameters and the key, NULL insurance dates
    // when blank, empty numbers saved as 0, the photo after the archive.
    void savesEveryField() {
        NewCard c;
        TFmcarinfo& card = c.card;
        fillRequired(card, QStringLiteral("D'7"), QStringLiteral("湘A00007"));
        type(field(card, "edtcz"), QStringLiteral("李四"));
        type(field(card, "edthtele"), QStringLiteral("13800000000"));
        type(field(card, "numlc"), QStringLiteral("12345"));
        type(field(card, "numyh"), QStringLiteral("8.5"));
        type(field(card, "edtinfo"), QStringLiteral("备注'一"));
        static_cast<PickList*>(field(card, "edtrylb"))->selectText(QStringLiteral("柴油"));
        static_cast<PickList*>(field(card, "cbbjqxgs"))->selectText(QStringLiteral("平安保险"));
        type(field(card, "edtjqxno"), QStringLiteral("JQ-1"));
        type(field(card, "numjqxje"), QStringLiteral("950.5"));
        static_cast<DateEdit*>(field(card, "dtjqx"))->setValue(QDate(2025, 1, 31));
        DM->clearStatementLog();
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{"数据保存成功"});
        QCOMPARE(card.result(), int(QDialog::Accepted));
        const QStringList calls = loggedStartingWith("exec provtblcar_add");
        QCOMPARE(calls.size(), 1);
        // Parameter names in call order: @bs, the 44 columns, the key.
        QStringList names;
        // Collects every "@name=" in call order; mid(1) drops the @.
        static const QRegularExpression name(QStringLiteral("(@\\w+)="));
        for (auto it = name.globalMatch(calls.first()); it.hasNext();)
            names << it.next().captured(1).mid(1);
        // @bs, then the columns of archive::saveParameters(), then the key.
        QCOMPARE(names, QStringList{"bs"} + archive::saveParameters() + QStringList{"autoid"});
        // Only the compulsory insurance has a date. The blank ones go as NULL, and a new archive's
        // key goes as 0.
        QVERIFY(calls.first().contains("@jqxdt=") && calls.first().contains("@syxdt=NULL") &&
                calls.first().contains("@cyxdt=NULL") && calls.first().contains("@autoid=0"));

        // One row, its columns joined with "|". convert(...,120) gives "yyyy-mm-dd", and NULL
        // dates read as "".
        const QString row =
            TestProgram::rows(
                "select dano,dwname,address,tele,cz,htele,lc,dw,fullzl,nullzl,syxje,jqxje,cyxje,ccs,bglyh,"
                "rylb,info,opertor,jqxgs,jqxno,convert(char(10),jqxdt,120),syxdt,cyxdt,convert(char(10),nsdt,"
                "120) "
                "from tblcar where carno='湘A00007'")
                .value(0);
        // Address and phone come from 长沙运输公司 though neither was typed. Empty numbers are stored as
        // 0, and the operator is the logged-in user.
        QCOMPARE(row, QStringLiteral(
                          "D'7|长沙运输公司|长沙市芙蓉路1号|0731-1234567|李四|13800000000|12345|0|0|0|0|"
                          "950.5|0|0|8.5|柴油|备注'一|张三|平安保险|JQ-1|2025-01-31|||2024-03-15"));
    }

    // "保存新增" saves, clears the card for the next vehicle and keeps the remark, the photo and the
    // mode; the list is not told to reload.
    void saveAndNewClearsForTheNext() {
        NewCard c;
        TFmcarinfo& card = c.card;
        const QString photo =
            archivetest::writeFile(program->folder(), "car.jpg", archivetest::jpeg({320, 240}));
        // The next file dialog returns this path without showing itself.
        tarvo::ui::FileDialog::setNextFileName(photo);
        QTest::mouseClick(button(card, "SpeedButton2"), Qt::LeftButton);
        QVERIFY(card.PhotoChanged());
        fillRequired(card, QStringLiteral("D1"), QStringLiteral("湘A00001"));
        type(field(card, "edtinfo"), QStringLiteral("同一批车"));
        static_cast<PickList*>(field(card, "edtqdxs"))->setCurrentIndex(1);
        DM->clearStatementLog();
        QTest::mouseClick(button(card, "SpeedButton34"), Qt::LeftButton);
        QVERIFY(card.isVisible());
        // 保存新增 leaves the card open and does not accept it.
        QCOMPARE(card.result(), int(QDialog::Rejected));
        QCOMPARE(loggedStartingWith("exec provcarimg_add").size(), 1);
        // The archive is stored before its photo.
        QVERIFY(DM->statementLog().indexOf(QRegularExpression("^exec provtblcar_add.*")) <
                DM->statementLog().indexOf(QRegularExpression("^exec provcarimg_add.*")));
        // Cleared by the photo save, so the next save stores no photo of its own.
        QVERIFY(!card.PhotoChanged());
        QCOMPARE(TestProgram::rows("select count(*) from tcarimg where carno='湘A00001'"), QStringList{"1"});
        // Every field but the memo is emptied for the next vehicle.
        for (const archive::CardField& f : archive::cardFields()) {
            if (f.field.kind == FieldKind::Memo)
                continue;
            QVERIFY2(shownText(field(card, f.field.name)).isEmpty(), qPrintable(f.field.name));
        }
        QCOMPARE(shownText(field(card, "edtinfo")), QStringLiteral("同一批车"));
        // The box still shows the picture even though nothing is left to store.
        QVERIFY(photoBox(card)->hasPicture());
        QCOMPARE(card.CardMode(), 1);
        QCOMPARE(focusName(), QStringLiteral("edtdah"));

        // The next vehicle gets no photo unless one is chosen again.
        fillRequired(card, QStringLiteral("D2"), QStringLiteral("湘A00002"));
        QTest::mouseClick(button(card, "SpeedButton34"), Qt::LeftButton);
        QCOMPARE(TestProgram::rows("select count(*) from tcarimg where carno='湘A00002'"), QStringList{"0"});
        QCOMPARE(TestProgram::rows("select count(*) from tblcar"), QStringList{"2"});
        // Empty number fields were saved as 0 and showed 0 until the card cleared.
        QCOMPARE(archivetest::column("湘A00002", "lc") + archivetest::column("湘A00002", "bglyh"),
                 QStringLiteral("00"));
    }

    void loadsAnArchive() {
        // Values chosen for the display rules: fullzl 0, ccs 480 above its entry range, bglyh as
        // text, a fuel type the list lacks, a NULL insurance date and a stored address the unit
        // lookup overrides.
        TestProgram::exec(
            "INSERT INTO tblcar (dano,carno,dwname,address,tele,lc,fullzl,dw,syxje,jqxje,ccs,bglyh,rylb,"
            "qdfs,syxgs,syxno,syxdt,jqxdt,dtcc,dtyx,whdt,hddt,nsdt,info) VALUES ('D1','湘A00001',"
            "'长沙运输公司','旧地址','旧电话',1200,0,5.5,0,1300,480,'7.5','煤油','4×2','人保财险','SY-1',"
            "'2025-06-30',NULL,'2020-01-02','2020-02-03','2024-04-05','2024-05-06','2024-07-08','备注')");
        const QByteArray photo = archivetest::jpeg({640, 480});
        // The photo bytes are bound as a parameter, not written into the statement text.
        TestProgram::exec("INSERT INTO tcarimg (carno,img) VALUES ('湘A00001',?)", {photo});
        // Cleared so the card's own lookups can be looked for below.
        DM->clearStatementLog();
        Query row;
        TFmcarinfo card;
        loadInto(card, QStringLiteral("湘A00001"), row);
        QCOMPARE(card.CardMode(), 0);
        // 保存新增 is disabled while an existing archive is changed.
        QVERIFY(!button(card, "SpeedButton34")->isEnabled());
        QCOMPARE(card.ArchiveKey(), QStringLiteral("1"));
        QCOMPARE(shownText(field(card, "edtdah")), QStringLiteral("D1"));
        // The owner unit's lookup replaces the stored address and phone.
        QCOMPARE(shownText(field(card, "edtdz")), QStringLiteral("长沙市芙蓉路1号"));
        QCOMPARE(shownText(field(card, "edtdh")), QStringLiteral("0731-1234567"));
        QCOMPARE(shownText(field(card, "numlc")), QStringLiteral("1200"));
        QCOMPARE(shownText(field(card, "numfullzl")), QString()); // 0 shows empty
        QCOMPARE(shownText(field(card, "numdw")), QStringLiteral("5.5"));
        QCOMPARE(shownText(field(card, "numyh")), QStringLiteral("7.5"));
        QCOMPARE(shownText(field(card, "numccs")), QStringLiteral("480")); // above the entry range: as stored
        QCOMPARE(shownText(field(card, "numsyxje")), QStringLiteral("0")); // amounts show 0
        QCOMPARE(shownText(field(card, "numjqxje")), QStringLiteral("1300"));
        QCOMPARE(shownText(field(card, "edtrylb")), QString()); // 煤油 is not offered
        QCOMPARE(shownText(field(card, "edtqdxs")), QStringLiteral("4×2"));
        QCOMPARE(shownText(field(card, "cbbsyxgs")), QStringLiteral("人保财险"));
        QCOMPARE(shownText(field(card, "dtsyx")), QStringLiteral("2025-06-30"));
        QCOMPARE(shownText(field(card, "dtjqx")), QString());
        QCOMPARE(shownText(field(card, "dtejwh")), QStringLiteral("2024-04-05"));
        QCOMPARE(shownText(field(card, "dtnsdq")), QStringLiteral("2024-07-08"));
        QCOMPARE(shownText(field(card, "edtinfo")), QStringLiteral("备注"));
        QVERIFY(photoBox(card)->hasPicture());
        QVERIFY(DM->statementLog().contains("select caddress,cphone from  tunit where cname='长沙运输公司'"));
        QVERIFY(DM->statementLog().contains("select img from tcarimg where carno='湘A00001'"));

        // Saving the unchanged card stores an empty fuel type and keeps the rest.
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(card.result(), int(QDialog::Accepted));
        // The pick list showed no fuel type, so the save stores an empty one.
        QCOMPARE(archivetest::column("湘A00001", "rylb"), QString());
        QCOMPARE(archivetest::column("湘A00001", "fullzl"), QStringLiteral("0"));
        QCOMPARE(archivetest::column("湘A00001", "ccs"), QStringLiteral("480"));
        QCOMPARE(archivetest::column("湘A00001", "convert(char(10),syxdt,120)"),
                 QStringLiteral("2025-06-30"));
        // Still one photo row: an unchanged photo is not stored again.
        QCOMPARE(TestProgram::rows("select count(*) from tcarimg"), QStringList{"1"});
    }

    void ownerUnit_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("address");
        // "O'H" finds the unit with a quote, whose lookup must double it.
        QTest::newRow("picked") << "O'H" << true << "O'Hara运输"
                                << "O'Hara路";
        // Cancelling leaves both the unit and the address empty.
        QTest::newRow("cancelled") << "" << false << ""
                                   << "";
        // OK with nothing listed picks nothing.
        QTest::newRow("OK on an empty list") << "没有这个单位" << true << ""
                                             << "";
    }
    void ownerUnit() {
        QFETCH(QString, filter);
        QFETCH(bool, ok);
        QFETCH(QString, unit);
        QFETCH(QString, address);
        NewCard c;
        auto* unitField = static_cast<tarvo::widgets::ButtonEdit*>(field(c.card, "cbbdw"));
        // Runs when the dialog named TFmdwname opens modally: types the filter, then clicks OK
        // (RzBitBtn1) or cancel (RzBitBtn2).
        ModalRunner::enqueue("TFmdwname", [&](QDialog& d) {
            auto& picker = static_cast<TFmdwname&>(d);
            type(picker.rzedtName, filter);
            QTest::mouseClick(ok ? picker.RzBitBtn1 : picker.RzBitBtn2, Qt::LeftButton);
        });
        // The field's button opens the picker.
        QTest::mouseClick(unitField->button(), Qt::LeftButton);
        QCOMPARE(unitField->text(), unit);
        QCOMPARE(shownText(field(c.card, "edtdz")), address);
        if (ok && !unit.isEmpty())
            QVERIFY(
                DM->statementLog().contains("select caddress,cphone from  tunit where cname='O''Hara运输'"));
    }

    // Enter moves through the card in the order of its field table, then to the buttons; Esc
    // leaves the card with the cancel result.
    void keyboard() {
        NewCard c;
        TFmcarinfo& card = c.card;
        // Starts at the first field. 42 presses of Return then visit the remaining fields.
        QStringList visited{focusName()};
        for (int i = 1; i < archive::cardFields().size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            visited << focusName();
        }
        QStringList expected;
        for (const archive::CardField& f : archive::cardFields())
            expected << f.field.name;
        QCOMPARE(visited, expected);
        // One more Return from the last field lands on 保存新增.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("SpeedButton34"));
        // Pick lists take no typing.
        auto* fuel = static_cast<PickList*>(field(card, "edtrylb"));
        fuel->setFocus();
        QTest::keyClicks(fuel, QStringLiteral("xyz"));
        QVERIFY(!fuel->isEditable());
        // Number fields keep to their ranges.
        type(field(card, "numyh"), QStringLiteral("250"));
        QTest::keyClick(field(card, "numyh"), Qt::Key_Return);
        QCOMPARE(shownText(field(card, "numyh")), QStringLiteral("200"));
        // Esc closes with Rejected, and nothing is saved.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!card.isVisible());
        QCOMPARE(card.result(), int(QDialog::Rejected));
        QCOMPARE(TestProgram::rows("select count(*) from tblcar"), QStringList{"0"});
    }

    // Pasted text longer than a column, with quotes and control characters, in every text field:
    // the field keeps what the column takes, and the save succeeds.
    void pastedTextFitsEveryColumn() {
        NewCard c;
        TFmcarinfo& card = c.card;
        fillRequired(card, QStringLiteral("D1"), QStringLiteral("湘A00001"));
        // Quotes, % and _ that the statement must carry as they are, a tab and \x01 for the
        // cleaning, and 600 characters so every column overflows.
        const QString pasted = QStringLiteral("a'b\t\x01%_\"") + QString(600, QChar(u'长'));
        const QString clean = QStringLiteral("a'b%_\"") + QString(600, QChar(u'长'));
        QStringList columns;
        // Only text, memo and button-edit fields take pasted text.
        for (const archive::CardField& f : archive::cardFields()) {
            if (f.field.kind != FieldKind::Text && f.field.kind != FieldKind::Memo &&
                f.field.kind != FieldKind::ButtonEdit)
                continue;
            QApplication::clipboard()->setText(pasted);
            QWidget* w = field(card, f.field.name);
            w->setFocus();
            // Ctrl+A then Ctrl+V replaces the field's whole text.
            QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
            // As much of the cleaned text as the column takes (the two control characters may
            // have been counted before they were removed).
            const QString shown = shownText(w);
            QVERIFY2(shown.size() <= f.field.width && shown.size() >= f.field.width - 2 &&
                         clean.startsWith(shown),
                     qPrintable(f.field.name + QStringLiteral(": ") + QString::number(shown.size())));
            columns << f.column;
        }
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        QCOMPARE(shownTexts(), QStringList{"数据保存成功"});
        const QString stored = TestProgram::rows("select " + columns.join(',') + " from tblcar").value(0);
        // Every column stored the cleaned start exactly once, quote, %, _ and double quote
        // unchanged.
        QCOMPARE(stored.count(QStringLiteral("a'b%_\"")), columns.size());
    }

    // A second workstation saves the same plate between the card's check and its save: the
    // database refuses, the card shows the database's text and keeps everything typed; the photo
    // is not stored under the other vehicle's plate.
    void refusedSaveKeepsTheCard() {
        // A second connection to the same database plays the other workstation.
        tarvo::db::Connection other;
        tarvo::db::ConnectionParams params;
        params.server = QStringLiteral("(local)");
        params.database = QStringLiteral("CLGL");
        params.password = QStringLiteral("sa-test");
        params.dataDir = program->folder() + QStringLiteral("/data");
        other.open(params);
        // On the first provtblcar_add statement, the other connection inserts the same plate. It
        // then closes, so the insert happens only once.
        const int id = tarvo::core::EngineDoor::adoCon().subscribe([&](const QString& sql) {
            if (sql.startsWith(QLatin1String("exec provtblcar_add")) && other.isOpen()) {
                other.execute(QStringLiteral(
                    "INSERT INTO tblcar (dano,carno,lrdt) VALUES ('X1','湘A00001',getdate())"));
                other.close();
            }
        });
        NewCard c;
        TFmcarinfo& card = c.card;
        tarvo::ui::FileDialog::setNextFileName(
            archivetest::writeFile(program->folder(), "car.jpg", archivetest::jpeg({200, 150})));
        QTest::mouseClick(button(card, "SpeedButton2"), Qt::LeftButton);
        fillRequired(card, QStringLiteral("D1"), QStringLiteral("湘A00001"));
        MessageBox::clear();
        QTest::mouseClick(button(card, "SpeedButton1"), Qt::LeftButton);
        // Unsubscribed before the checks, so no later statement reaches the callback.
        tarvo::core::EngineDoor::adoCon().unsubscribe(id);
        // Only the error is shown, with no success message after it.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("错误提示"));
        QCOMPARE(MessageBox::lastShown().icon, MessageBox::Critical);
        QVERIFY2(MessageBox::lastShown().text.contains(QStringLiteral("车牌号重复")),
                 qPrintable(MessageBox::lastShown().text));
        QVERIFY(card.isVisible());
        QCOMPARE(shownText(field(card, "edtdah")), QStringLiteral("D1"));
        // The photo stays pending because it was never stored.
        QVERIFY(card.PhotoChanged());
        QCOMPARE(TestProgram::rows("select count(*) from tcarimg"), QStringList{"0"});
        // The only archive is the other workstation's.
        QCOMPARE(TestProgram::rows("select dano from tblcar"), QStringList{"X1"});
    }
};

// QTEST_MAIN creates the QApplication the widgets need and runs every private slot.
QTEST_MAIN(TestCard)
#include "tst_card.moc"
