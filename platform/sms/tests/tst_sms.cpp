// libSmsSdk.so, loaded from the program folder as Tarvo loads it, against an SMPP 3.4 test gateway
// built on the npm `smpp` package in a child process (testsupport/smpp_server.js): binds and their
// refusals, timeouts, Chinese and long texts in UCS-2 parts, enquire_link, lost connections,
// garbled answers; and the loader.
#include "platform/sms/smsgateway.h"
#include "testsupport/files.h"
#include "testsupport/smppserver.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using tarvo::sms::SmsGateway;
using tarvo::test::SmppTestServer;

namespace {

// Folder the library is loaded from, taken from the environment, as Tarvo loads it from its
// program folder.
QString appDir() {
    return qEnvironmentVariable("TARVO_APP_DIR");
}

// Credentials every bind must carry; connectResults checks that the server received them
// unchanged, with the enterprise id as the decimal text "12345" in system_type.
const QString User = QStringLiteral("user01");
const QString Password = QStringLiteral("pw");
constexpr int EnterpriseId = 12345;

} // namespace

// Each case starts its own SmppTestServer and reads server.events(name, n) to see what reached it;
// the cases share only m_gateway and its session.
class TestSms : public QObject {
    Q_OBJECT
private slots:
    void init() {
        // If the library could not be loaded, every case stops here with the loader's error text
        // instead of failing later on -1 results.
        QVERIFY2(m_gateway.isLoaded(), qPrintable(m_gateway.errorString()));
        m_gateway.disconnect(); // no session left over from the case before
    }

    // Without Node or the smpp package nothing below can be checked: that fails here, it is no skip.
    void gatewayStarts() {
        // A port of 0 means the child process did not start; error() then says why.
        SmppTestServer server;
        QVERIFY2(server.port(), qPrintable(server.error()));
    }

    void missingOrBrokenLibrary() {
        QTemporaryDir empty;
        // A gateway pointed at a folder without the library is not loaded, names the file in its
        // error, and answers connect and send with -1.
        SmsGateway missing(empty.path());
        QVERIFY(!missing.isLoaded());
        QVERIFY(missing.errorString().contains(QStringLiteral("libSmsSdk.so")));
        QVERIFY(missing.errorString().contains(QStringLiteral("无法加载")));
        QCOMPARE(missing.connect(QStringLiteral("127.0.0.1:1"), 1, User, Password, 100, 0), -1);
        QCOMPARE(missing.send(QStringLiteral("13800138000"), QStringLiteral("x")), -1);

        // A file with the right name that is no library must also fail to load, with the same
        // message prefix.
        tarvo::test::writeFile(empty.filePath(QStringLiteral("libSmsSdk.so")), "not a library");
        SmsGateway broken(empty.path());
        QVERIFY(!broken.isLoaded());
        QVERIFY(broken.errorString().startsWith(QStringLiteral("短信接口库 libSmsSdk.so 无法加载")));
    }

    void serverAddress_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("address");
        QTest::newRow("no file") << QByteArray() << "127.0.0.1:2775";
        QTest::newRow("the three keys only")
            << QByteArray("[短信通信参数]\n企业ID=1\n用户ID=a\n用户密码=b\n") << "127.0.0.1:2775";
        QTest::newRow("address given")
            << QByteArray("[短信通信参数]\n服务器地址 = sms.example:7777 \n") << "sms.example:7777";
        QTest::newRow("empty address") << QByteArray("[短信通信参数]\n服务器地址=\n") << "127.0.0.1:2775";
        // The same section and key written as GBK bytes rather than UTF-8, so the reader must
        // handle a file that is not UTF-8.
        QTest::newRow("GBK file") << QByteArray("[\xb6\xcc\xd0\xc5\xcd\xa8\xd0\xc5\xb2\xce\xca\xfd]\n"
                                                "\xb7\xfe\xce\xf1\xc6\xf7\xb5\xd8\xd6\xb7=10.1.1.1:2775\n")
                                  << "10.1.1.1:2775";
        // The explicit length 12 keeps the embedded zero byte and everything after it; without it
        // the array would end at that byte.
        QTest::newRow("junk") << QByteArray("\x00\xff\xfe junk\n=\n[", 12) << "127.0.0.1:2775";
    }
    void serverAddress() {
        QFETCH(QByteArray, file);
        QFETCH(QString, address);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8(tarvo::sms::SettingsFileName));
        // A null array means no file at all, unlike an empty one, so the "no file" row tests the
        // default for a missing file.
        if (!file.isNull())
            tarvo::test::writeFile(path, file);
        QCOMPARE(tarvo::sms::ServerAddress(path), address);
    }

    // Each row sets how the test server answers the bind: refusals map to -3, -4 or -5, silence to
    // -2, and a closed, garbled or 4 GB-long answer to -1, as the header lists.
    void connectResults_data() {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<int>("result");
        QTest::newRow("bound") << QJsonObject{} << 0;
        QTest::newRow("wrong password") << QJsonObject{{"bind_status", 0x0E}} << -3;
        QTest::newRow("unknown system id") << QJsonObject{{"bind_status", 0x0F}} << -3;
        QTest::newRow("bind failed") << QJsonObject{{"bind_status", 0x0D}} << -3;
        QTest::newRow("generic_nack") << QJsonObject{{"bind", "nack"}} << -3;
        QTest::newRow("already bound") << QJsonObject{{"bind_status", 0x05}} << -4;
        QTest::newRow("throttled") << QJsonObject{{"bind_status", 0x58}} << -5;
        QTest::newRow("never answers") << QJsonObject{{"bind", "silent"}} << -2;
        QTest::newRow("closes the connection") << QJsonObject{{"bind", "close"}} << -1;
        QTest::newRow("answers garbage") << QJsonObject{{"bind", "garbage"}} << -1;
        QTest::newRow("PDU length of 4 GB") << QJsonObject{{"bind", "huge"}} << -1;
    }
    void connectResults() {
        QFETCH(QJsonObject, config);
        QFETCH(int, result);
        SmppTestServer server(config);
        QVERIFY2(server.port(), qPrintable(server.error()));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 400, 0), result);
        // The 400 ms timeout must be spent in full; 390 leaves 10 ms of slack for the timer.
        if (result == -2)
            QVERIFY(timer.elapsed() >= 390); // the whole timeout, counted from the call
        // Whatever the outcome, the server saw exactly one bind, carrying the account as passed
        // and interface version 0x34 for SMPP 3.4.
        const QList<QJsonObject> binds = server.events(QStringLiteral("bind"), 1);
        QCOMPARE(binds.size(), 1);
        QCOMPARE(binds[0]["system_id"].toString(), User);
        QCOMPARE(binds[0]["password"].toString(), Password);
        QCOMPARE(binds[0]["system_type"].toString(), QStringLiteral("12345"));
        QCOMPARE(binds[0]["interface_version"].toInt(), 0x34);
        // Only a bound session sends.
        QCOMPARE(m_gateway.send(QStringLiteral("13800138000"), QStringLiteral("测试")) == 0, result == 0);
    }

    // Each address ends in -1: nothing listening refuses the connection, a missing or non-numeric
    // port is rejected, and a .invalid name never resolves.
    void connectFails_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("nothing listens")
            << QStringLiteral("127.0.0.1:%1").arg(tarvo::test::unusedLoopbackPort());
        QTest::newRow("no port") << QStringLiteral("127.0.0.1");
        QTest::newRow("port not a number") << QStringLiteral("127.0.0.1:abc");
        QTest::newRow("unknown host") << QStringLiteral("no-such-host.invalid:2775");
    }
    void connectFails() {
        QFETCH(QString, address);
        QCOMPARE(m_gateway.connect(address, EnterpriseId, User, Password, 1000, 0), -1);
    }

    // Three owners get their messages; Chinese text arrives intact; ids come back; disconnect
    // unbinds and ends the session.
    void sendsChineseMessages() {
        SmppTestServer server;
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 3000, 0), 0);
        // Three destinations, one with a leading '+', all sent over the same session.
        const QStringList mobiles = {"13800138000", "13912345678", "+8615000000001"};
        const QStringList texts = {
            QStringLiteral("张三:您好！您的牌号为：京A·12345的车，其交强险将于2025-03-"
                           "01到期。请对其办理，以免给您带来不便！"),
            QStringLiteral(":您好！堃喆犇镕"),
            QStringLiteral("李四:年审 €½"),
        };
        for (int i = 0; i < 3; ++i) {
            // -7 is a value the library never writes here, so the check below proves the id was
            // set.
            int id = -7;
            QCOMPARE(m_gateway.send(mobiles[i], texts[i], &id), 0);
            // The test server numbers its message ids from 1001, so the first part's id comes back
            // as that number.
            QCOMPARE(id, 1001 + i);
            QCOMPARE(m_gateway.lastMessageId(), QString::number(1001 + i));
        }
        const QList<QJsonObject> submits = server.events(QStringLiteral("submit"), 3);
        QCOMPARE(submits.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(submits[i]["dest"].toString(), mobiles[i]);
            QCOMPARE(submits[i]["text"].toString(), texts[i]);
            QCOMPARE(submits[i]["data_coding"].toInt(), 8); // UCS-2
            // A message that fits in one part goes with esm_class 0 and without a user data
            // header.
            QCOMPARE(submits[i]["esm_class"].toInt(), 0);
            QVERIFY(submits[i]["udh"].isNull());
        }
        // "message" events are what the server assembled and delivered: one per send here, each of
        // a single part.
        const QList<QJsonObject> messages = server.events(QStringLiteral("message"), 3);
        QCOMPARE(messages.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(messages[i]["dest"].toString(), mobiles[i]);
            QCOMPARE(messages[i]["text"].toString(), texts[i]);
            QCOMPARE(messages[i]["parts"].toInt(), 1);
        }
        // After disconnect the server saw unbind and the close; with the session gone, send and a
        // second disconnect both return -1.
        QCOMPARE(m_gateway.disconnect(), 0);
        QCOMPARE(server.events(QStringLiteral("unbind"), 1).size(), 1);
        QCOMPARE(server.events(QStringLiteral("closed"), 1).size(), 1);
        QCOMPARE(m_gateway.send(mobiles[0], texts[0]), -1);
        QCOMPARE(m_gateway.disconnect(), -1);
    }

    void longTextsGoInParts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("units"); // UTF-16 units of each part
        // One Han character is one UTF-16 unit, so each row's count is its length in units: up to
        // 70 fits one message, and beyond that parts hold at most 67, e.g. 135 = 67 + 67 + 1.
        const QString han = QStringLiteral("档");
        QTest::newRow("70: one message") << han.repeated(70) << QList<int>{70};
        QTest::newRow("71: two parts") << han.repeated(71) << QList<int>{67, 4};
        QTest::newRow("134: two full parts") << han.repeated(134) << QList<int>{67, 67};
        QTest::newRow("135: three parts") << han.repeated(135) << QList<int>{67, 67, 1};
        // The emoji is a surrogate pair: after 66 units it would take units 67 and 68, so the
        // first part stops at 66 and the pair opens the second, 2 + 10 = 12.
        QTest::newRow("a pair at the cut stays whole")
            << han.repeated(66) + QStringLiteral("🚗") + han.repeated(10) << QList<int>{66, 12};
        // After 65 units the pair fills units 66 and 67, exactly the limit, so it stays in a first
        // part of 67 and the remaining 10 follow.
        QTest::newRow("a pair just before the cut")
            << han.repeated(65) + QStringLiteral("🚗") + han.repeated(10) << QList<int>{67, 10};
    }
    void longTextsGoInParts() {
        QFETCH(QString, text);
        QFETCH(QList<int>, units);
        // With this option the server answers with ids such as "msg-1" instead of numbers, so the
        // id written back is 0 and lastMessageId lists the text ids.
        SmppTestServer server({{"ids", "text"}});
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 3000, 0), 0);
        int id = -7;
        QCOMPARE(m_gateway.send(QStringLiteral("13800138000"), text, &id), 0);
        QCOMPARE(id, 0); // "msg-1" is no number
        const QList<QJsonObject> parts = server.events(QStringLiteral("submit"), int(units.size()));
        QCOMPARE(parts.size(), units.size());
        QString joined;
        QStringList ids;
        for (int i = 0; i < parts.size(); ++i) {
            const QJsonObject& part = parts[i];
            QVERIFY(part["well_formed"].toBool()); // no surrogate pair split between parts
            QCOMPARE(part["units"].toInt(), units[i]);
            // 67 units are 134 bytes of UCS-2, which leaves room for the six-byte concatenation
            // header within 140.
            QVERIFY(part["bytes"].toInt() <= 140);
            // Split texts carry esm_class 0x40 (a user data header is present), and the header's
            // fields are the shared reference, the number of parts and this part's number counted
            // from 1.
            if (units.size() > 1) {
                QCOMPARE(part["esm_class"].toInt(), 0x40);
                const QJsonArray udh = part["udh"].toArray();
                QCOMPARE(udh[0].toInt(), parts[0]["udh"].toArray()[0].toInt()); // one reference
                QCOMPARE(udh[1].toInt(), units.size());
                QCOMPARE(udh[2].toInt(), i + 1);
            }
            joined += part["text"].toString();
            ids << QStringLiteral("msg-%1").arg(i + 1);
        }
        // Joined in order, the parts give back the original text, so nothing was dropped or
        // doubled at a cut.
        QCOMPARE(joined, text);
        // lastMessageId lists every part's id in part order, comma-separated, e.g. "msg-1,msg-2"
        // for two parts.
        QCOMPARE(m_gateway.lastMessageId(), ids.join(u','));
        // The gateway joins the parts by their headers into the message sent.
        const QList<QJsonObject> messages = server.events(QStringLiteral("message"), 1);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0]["text"].toString(), text);
        QCOMPARE(messages[0]["parts"].toInt(), units.size());
        QCOMPARE(messages[0]["dest"].toString(), QStringLiteral("13800138000"));
    }

    // Rows script the server's answers to four sends in a row under a 400 ms timeout; the values
    // in submit_statuses apply to the submits in order.
    void sendResults_data() {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QList<int>>("results"); // of four sends in a row
        QTest::addColumn<int>("received");       // submits the server saw
        QTest::newRow("all sent") << QJsonObject{} << QList<int>{0, 0, 0, 0} << 4;
        QTest::newRow("refused") << QJsonObject{{"submit_statuses", QJsonArray{0, 0x45}}}
                                 << QList<int>{0, -3, 0, 0} << 4;
        QTest::newRow("throttled") << QJsonObject{{"submit_statuses", QJsonArray{0x58}}}
                                   << QList<int>{-5, 0, 0, 0} << 4;
        // A silent server makes each later send time out with -2, but the session stays open, so
        // all four submits still arrive.
        QTest::newRow("no answer") << QJsonObject{{"silent_after", 1}} << QList<int>{0, -2, -2, -2} << 4;
        // The connection drops on the third message: it fails, and nothing after it reaches the server.
        QTest::newRow("connection lost") << QJsonObject{{"drop_after", 2}} << QList<int>{0, 0, -1, -1} << 3;
        // A garbled answer ends the session at once: a length of 4 GB is refused, not waited for
        // (which would end in -2) nor allocated.
        QTest::newRow("answers garbage")
            << QJsonObject{{"submit", "garbage"}} << QList<int>{-1, -1, -1, -1} << 1;
        QTest::newRow("PDU length of 4 GB")
            << QJsonObject{{"submit", "huge"}} << QList<int>{-1, -1, -1, -1} << 1;
    }
    void sendResults() {
        QFETCH(QJsonObject, config);
        QFETCH(QList<int>, results);
        QFETCH(int, received);
        SmppTestServer server(config);
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 400, 0), 0);
        for (int i = 0; i < results.size(); ++i)
            QCOMPARE(m_gateway.send(QStringLiteral("1390000000%1").arg(i), QStringLiteral("第%1条").arg(i)),
                     results[i]);
        QCOMPARE(server.events(QStringLiteral("submit"), received).size(), received);
        // After a short pause the count is read again, so a submit that arrived late would show up
        // as an extra.
        QTest::qWait(100);
        QCOMPARE(server.events(QStringLiteral("submit")).size(), received);
        // The gateway took exactly the messages reported as sent.
        QCOMPARE(server.events(QStringLiteral("message")).size(), results.count(0));
    }

    // Each row breaks one rule from the header's -6 list: 67 * 255 + 1 units of 'x' need 256
    // parts, one over the limit of 255, and 21 bytes are one over the 20 allowed.
    void badArguments_data() {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("text");
        QTest::newRow("no mobile number") << ""
                                          << "x";
        QTest::newRow("mobile number of 21 bytes") << "123456789012345678901"
                                                   << "x";
        QTest::newRow("no text") << "13800138000"
                                 << "";
        QTest::newRow("more than 255 parts") << "13800138000" << QString(67 * 255 + 1, u'x');
    }
    void badArguments() {
        QFETCH(QString, mobile);
        QFETCH(QString, text);
        SmppTestServer server;
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 3000, 0), 0);
        QCOMPARE(m_gateway.send(mobile, text), -6);
        QCOMPARE(m_gateway.send(QStringLiteral("13800138000"), QStringLiteral("好")), 0); // still bound
        QCOMPARE(server.events(QStringLiteral("submit"), 1).size(), 1);
    }

    void undecodableText() {
        SmppTestServer server;
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 3000, 0), 0);
        // The raw bytes must reach the library exactly as given, so Sms_Send is called directly
        // rather than through SmsGateway, which is given QString text here.
        QLibrary library(appDir() + QStringLiteral("/libSmsSdk.so"));
        const auto send =
            reinterpret_cast<int (*)(const char*, const char*, int*)>(library.resolve("Sms_Send"));
        QVERIFY(send);
        QCOMPARE(send("13800138000", "\x81\x30\xff", nullptr), -6);    // a cut-off four-byte GB18030 sequence
        QCOMPARE(send("13800138000", "\xd5\xc5\xc8\xfd", nullptr), 0); // 张三 in GBK bytes
        // The GB18030 bytes went out as UCS-2 holding the same characters.
        QCOMPARE(server.events(QStringLiteral("submit"), 1).value(0)["text"].toString(),
                 QStringLiteral("张三"));
    }

    // The gateway checks the link while a message waits for its answer; the answer goes back with
    // the gateway's sequence number and the message is still sent.
    void enquireLinkAnswered() {
        // With enquire_first the server sends an enquire_link before answering the submit, so the
        // library must answer it while it waits.
        SmppTestServer server({{"enquire_first", true}});
        QCOMPARE(m_gateway.connect(server.address(), EnterpriseId, User, Password, 3000, 0), 0);
        QCOMPARE(m_gateway.send(QStringLiteral("13800138000"), QStringLiteral("好")), 0);
        const QList<QJsonObject> answers = server.events(QStringLiteral("enquire_link_resp"), 1);
        QCOMPARE(answers.size(), 1);
        // The answer must echo the sequence number the server used, 777, rather than one of the
        // library's own.
        QCOMPARE(answers[0]["sequence"].toInt(), 777);
        QCOMPARE(answers[0]["status"].toInt(), 0);
        // No PDU reached the server that it did not expect.
        QVERIFY(server.events(QStringLiteral("unexpected")).isEmpty());
    }

    // Connecting again replaces the open session.
    void reconnectReplacesTheSession() {
        SmppTestServer first;
        SmppTestServer second;
        QCOMPARE(m_gateway.connect(first.address(), EnterpriseId, User, Password, 3000, 0), 0);
        QCOMPARE(m_gateway.connect(second.address(), EnterpriseId, User, Password, 3000, 0), 0);
        // Binding to the second server closed the first connection, and the send below reaches
        // only the second.
        QCOMPARE(first.events(QStringLiteral("closed"), 1).size(), 1);
        QCOMPARE(m_gateway.send(QStringLiteral("13800138000"), QStringLiteral("好")), 0);
        QCOMPARE(second.events(QStringLiteral("submit"), 1).size(), 1);
        QVERIFY(first.events(QStringLiteral("submit")).isEmpty());
    }

private:
    // One gateway, loaded once from appDir(), serves every case.
    SmsGateway m_gateway{appDir()};
};

// Runs the cases with a QCoreApplication only, without a GUI.
QTEST_GUILESS_MAIN(TestSms)
#include "tst_sms.moc"
