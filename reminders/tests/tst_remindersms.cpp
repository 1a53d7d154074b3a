// 发短信 of the reminder screen end to end: the screen, the gateway library libSmsSdk.so and an
// SMPP test server on loopback that records what it received; the sent log tsmslog.

#include "remindertest.h"

#include "platform/text/inifile.h"
#include "platform/ui/desktop.h"
#include "platform/ui/messagebox.h"
#include "platform/widgets/datagrid.h"
#include "reminders/reminderlist.h"
#include "reminders/remindscreen.h"
#include "testsupport/smppserver.h"

#include <QFile>
#include <QJsonArray>
#include <QProgressBar>
#include <QStringEncoder>
#include <QTest>

using namespace tarvo::test;
using reminders::TFrm_tx;
using tarvo::ui::MessageBox;

namespace {

const QString kSettings = QStringLiteral("短信通信参数.ini");

// The program folder of an SMS test: the gateway library beside the program and, unless told
// otherwise, a settings file naming the test server.
class SmsTest : public ReminderTest {
public:
    SmsTest() {
        QFile::link(qEnvironmentVariable("TARVO_APP_DIR") + QStringLiteral("/libSmsSdk.so"),
                    folder() + QStringLiteral("/libSmsSdk.so"));
    }
    // Written in GB18030, as an old installation's file would be.
    void writeSettings(const QString& server, const QString& enterprise = QStringLiteral("1001")) const {
        const QString text =
            QStringLiteral(
                "[短信通信参数]\r\n企业ID=%1\r\n用户ID=fleet01\r\n用户密码= secret \r\n服务器地址=%2\r\n")
                .arg(enterprise, server);
        QFile file(folder() + u'/' + kSettings);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringEncoder("GB18030").encode(text));
    }
};

// The screen with every item due within 1000 days listed (eight rows, see remindertest.h).
void openScreen(TFrm_tx& screen) {
    screen.CheckDue(1000);
    showActive(screen);
    QCOMPARE(screen.qry1->rowCount(), 8);
}

// Texts of the messages the server received, the parts of a long one joined.
QStringList messages(const QList<QJsonObject>& submits, QStringList* destinations = nullptr) {
    QStringList texts;
    QString pending;
    for (const QJsonObject& s : submits) {
        pending += s["text"].toString();
        const QJsonArray udh = s["udh"].toArray();
        if (udh.isEmpty() || udh[2].toInt() == udh[1].toInt()) {
            texts << pending;
            pending.clear();
            if (destinations)
                *destinations << s["dest"].toString();
        }
    }
    return texts;
}

QString text(const QString& owner, const QString& plate, const QString& category, int offset) {
    return owner + ":您好！您的牌号为：" + plate + "的车，其" + category + "将于" +
           ReminderTest::day(offset) + "到期。请对其办理，以免给您带来不便！";
}

QStringList sentLog() {
    return TestProgram::rows(
        "select carno,htele,lb,convert(char(10),dt,120),jg,opertor from tsmslog order by autoid");
}

QStringList ticked(const TFrm_tx& screen) {
    QStringList rows;
    for (const QString& row : reminderRows(screen))
        if (row.endsWith("|√"))
            rows << row.section(u'|', 0, 1);
    return rows;
}

} // namespace

class TestReminderSms : public QObject {
    Q_OBJECT
private slots:
    void sendsTickedRowsWithMobiles();
    void stopsAtTheFirstFailedRow();
    void connectFailures_data();
    void connectFailures();
    void settingsFileMissing_data();
    void settingsFileMissing();
    void enterpriseNotAWholeNumber();
    void noRowToSend();
};

// One message per ticked row with a mobile number, first to last, texts exactly as built (a long
// one in parts, a blank owner leaving the colon first); then the log, the end message and a
// fresh list without ticks.
void TestReminderSms::sendsTickedRowsWithMobiles() {
    SmsTest program;
    SmppTestServer server;
    program.writeSettings(server.address());
    const QString longOwner = QStringLiteral("湘运物流集团有限公司第一车队驾驶员李娜女士");
    TestProgram::exec("update tblcar set htele='13800000002' where carno='湘A00002'");
    TestProgram::exec("update tblcar set cz='" + longOwner + "' where carno='湘B0''003'");
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {0, 2, 6, 7});

    click(screen, "SpeedButton1");

    const QList<QJsonObject> binds = server.events("bind", 1);
    QCOMPARE(binds.size(), 1);
    QCOMPARE(binds[0]["system_id"].toString(), QStringLiteral("fleet01"));
    QCOMPARE(binds[0]["password"].toString(), QStringLiteral("secret"));
    QCOMPARE(binds[0]["system_type"].toString(), QStringLiteral("1001"));
    QStringList destinations;
    const QStringList texts = messages(server.events("submit", 5), &destinations);
    QCOMPARE(
        texts,
        (QStringList{text("王伟", "湘A00001", "行驶证年审", -5), text("王伟", "湘A00001", "维护保养", 10),
                     text("", "湘A00002", "行驶证年审", 3), text(longOwner, "湘B0'003", "维护保养", 100)}));
    QVERIFY(texts[2].startsWith(":您好！您的牌号为："));
    QCOMPARE(destinations, (QStringList{"13800000001", "13800000001", "13800000002", "13800000003"}));
    QCOMPARE(server.events("unbind", 1).size(), 1);

    QCOMPARE(MessageBox::lastShown().text, QStringLiteral("短信发送完成"));
    QCOMPARE(sentLog(), (QStringList{"湘A00001|13800000001|行驶证年审|" + ReminderTest::day(-5) + "|0|张三",
                                     "湘A00001|13800000001|维护保养|" + ReminderTest::day(10) + "|0|张三",
                                     "湘A00002|13800000002|行驶证年审|" + ReminderTest::day(3) + "|0|张三",
                                     "湘B0'003|13800000003|维护保养|" + ReminderTest::day(100) + "|0|张三"}));
    QCOMPARE(TestProgram::rows("select nr from tsmslog where carno='湘A00002'"), QStringList{texts[2]});
    QCOMPARE(TestProgram::rows("select count(*) from tsmslog where msgid is null or msgid=''"),
             QStringList{"0"});
    QVERIFY(ticked(screen).isEmpty());
    QCOMPARE(screen.qry1->rowCount(), 8);
    QVERIFY(!screen.ProgressBar1->isVisible());
    QVERIFY(screen.cxGrid1->isEnabled());
}

// The gateway drops the connection after two messages: the third row fails and is logged, the
// fourth is never sent, the connection is not closed, the ticks stay.
void TestReminderSms::stopsAtTheFirstFailedRow() {
    SmsTest program;
    SmppTestServer server(QJsonObject{{"drop_after", 2}});
    program.writeSettings(server.address());
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {0, 1, 2, 3});

    click(screen, "SpeedButton1");

    QCOMPARE(server.events("message", 2).size(), 2);
    QCOMPARE(server.events("dropped", 1).size(), 1);
    for (const QJsonObject& submit : server.events("submit"))
        QVERIFY2(!submit["text"].toString().contains("交强险"), "the row after the failed one was sent");
    const MessageBox::Shown box = MessageBox::lastShown();
    QCOMPARE(box.text, QStringLiteral("连接服务器失败"));
    QCOMPARE(box.caption, QString());
    QCOMPARE(box.icon, MessageBox::NoIcon);
    QCOMPARE(MessageBox::shown().size(), 1);
    const QStringList log = sentLog();
    QCOMPARE(log.size(), 3);
    QVERIFY2(log[0].endsWith("|0|张三") && log[1].endsWith("|0|张三") && log[2].endsWith("|-1|张三"),
             qPrintable(log.join(',')));
    QVERIFY(server.events("unbind").isEmpty());
    QCOMPARE(ticked(screen), (QStringList{"湘A00001|行驶证年审", "湘A00001|等级评定", "湘A00001|维护保养",
                                          "湘A00001|交强险"}));
    QVERIFY(!screen.ProgressBar1->isVisible());
}

void TestReminderSms::connectFailures_data() {
    QTest::addColumn<QJsonObject>("config");
    QTest::addColumn<bool>("serverRuns");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QJsonObject{{"bind_status", 0x0E}} << true << "登录失败，帐号有误";
    QTest::newRow("already bound") << QJsonObject{{"bind_status", 0x05}} << true
                                   << "登录失败，相同帐号已在别处登录";
    QTest::newRow("throttled") << QJsonObject{{"bind_status", 0x58}} << true
                               << "登录失败，帐号过于频繁登录，请稍后再试";
    QTest::newRow("no answer") << QJsonObject{{"bind", "silent"}} << true << "连接服务器超时";
    QTest::newRow("no server") << QJsonObject() << false << "连接服务器失败";
}

// A refused or failed connection shows its message in a plain box; nothing is sent or logged.
void TestReminderSms::connectFailures() {
    QFETCH(QJsonObject, config);
    QFETCH(bool, serverRuns);
    QFETCH(QString, message);
    SmsTest program;
    std::unique_ptr<SmppTestServer> server;
    if (serverRuns) {
        server = std::make_unique<SmppTestServer>(config);
        program.writeSettings(server->address());
    } else {
        program.writeSettings(QStringLiteral("127.0.0.1:%1").arg(unusedLoopbackPort()));
    }
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {0});

    click(screen, "SpeedButton1");

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastShown().text, message);
    QCOMPARE(MessageBox::lastShown().caption, MessageBox::applicationTitle());
    if (server)
        QVERIFY(server->events("submit", 1, 200).isEmpty());
    QCOMPARE(sentLog(), QStringList());
    QCOMPARE(ticked(screen), QStringList{"湘A00001|行驶证年审"});
    QVERIFY(!screen.ProgressBar1->isVisible());
}

void TestReminderSms::settingsFileMissing_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("opened");
    QTest::newRow("OK opens it") << int(MessageBox::Ok) << 1;
    QTest::newRow("Cancel") << int(MessageBox::Cancel) << 0;
}

// The first press creates the settings file with three empty keys and offers to open it; no
// connection is made.
void TestReminderSms::settingsFileMissing() {
    QFETCH(int, answer);
    QFETCH(int, opened);
    SmsTest program;
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {0});
    MessageBox::setNextAnswer(MessageBox::Button(answer));

    click(screen, "SpeedButton1");

    const MessageBox::Shown box = MessageBox::lastShown();
    QCOMPARE(box.text, QStringLiteral("短信通信参数未设置，是否现在进行设置"));
    QCOMPARE(box.caption, QStringLiteral("提示"));
    QCOMPARE(box.icon, MessageBox::Information);
    QCOMPARE(box.buttons, MessageBox::Buttons(MessageBox::Ok | MessageBox::Cancel));
    const QString path = program.folder() + u'/' + kSettings;
    const tarvo::IniFile ini(path);
    QCOMPARE(ini.sections(), QStringList{"短信通信参数"});
    QCOMPARE(ini.keys("短信通信参数"), (QStringList{"企业ID", "用户ID", "用户密码"}));
    for (const QString& key : ini.keys("短信通信参数"))
        QCOMPARE(ini.value("短信通信参数", key), QString());
    const auto requests = tarvo::ui::Desktop::requests();
    QCOMPARE(requests.size(), opened);
    if (opened)
        QCOMPARE(requests[0].url.toLocalFile(), path);
    QCOMPARE(sentLog(), QStringList());
    QVERIFY(!screen.ProgressBar1->isVisible());
}

// An enterprise number that is not a whole number is reported; the gateway is not reached.
void TestReminderSms::enterpriseNotAWholeNumber() {
    SmsTest program;
    SmppTestServer server;
    program.writeSettings(server.address(), QStringLiteral("10O1"));
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {0});

    click(screen, "SpeedButton1");

    QCOMPARE(MessageBox::shown().size(), 1);
    QCOMPARE(MessageBox::lastShown().caption, QStringLiteral("提示"));
    QVERIFY2(MessageBox::lastShown().text.contains("10O1"), qPrintable(MessageBox::lastShown().text));
    QVERIFY(server.events("bind", 1, 300).isEmpty());
    QCOMPARE(sentLog(), QStringList());
}

// Ticked rows without a mobile number only: the no-data message, no connection.
void TestReminderSms::noRowToSend() {
    SmsTest program;
    SmppTestServer server;
    program.writeSettings(server.address());
    TFrm_tx screen;
    openScreen(screen);
    tickRows(screen, {6});

    click(screen, "SpeedButton1");

    QCOMPARE(
        MessageBox::lastShown().text,
        QStringLiteral("对不起没有可以发送的数据，请选择有手机号码的记录，进行发送（需要选中记录并打上√）"));
    QVERIFY(server.events("bind", 1, 300).isEmpty());
    QVERIFY(!screen.ProgressBar1->isVisible());
}

QTEST_MAIN(TestReminderSms)
#include "tst_remindersms.moc"
