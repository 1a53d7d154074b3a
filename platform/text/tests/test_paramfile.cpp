// The parameter file Sys.dll and the password encoding.
#include "platform/text/codec.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/text/password.h"

#include "testsupport/files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

using tarvo::test::readFile;
using tarvo::test::writeFile;

namespace {

// The 4 tag bytes as a QByteArray, used to build and check file endings.
QByteArray tag() {
    return QByteArray(reinterpret_cast<const char*>(ParamFileTag.data()), 4);
}

// Takes plain by value and returns the encoded copy, so test rows can be written inline.
QByteArray encoded(QByteArray plain) {
    EncodeParamFile(plain);
    return plain;
}

} // namespace

class TestParamFile : public QObject {
    Q_OBJECT
private slots:
    void paramFileRoundTrip();
    void paramFileTag_data();
    void paramFileTag();
    void getParamValue_data();
    void getParamValue();
    void setParamValue_data();
    void setParamValue();
    void setParamValueRefusesLineBreaks();
    void sysParamsFile();

    void encrypt_data();
    void encrypt();
    void encryptRefusesLongText();
};

// Builds plain text from nothing, encodes it, checks every byte against the key and decodes it
// back.
void TestParamFile::paramFileRoundTrip() {
    QByteArray plain = SetParamValue({}, QStringLiteral("DBServer"), QStringLiteral("(local)"));
    plain = SetParamValue(plain, QStringLiteral("DBName"), QStringLiteral("CLGL"));
    plain = SetParamValue(plain, QStringLiteral("PWD"), QString());
    // Each call appends its name in call order; the empty value still gives "PWD=".
    QCOMPARE(plain, QByteArray("DBServer=(local)\r\nDBName=CLGL\r\nPWD=\r\n"));

    QByteArray file = encoded(plain);
    // Encoding adds exactly the 4-byte tag, since XOR keeps the length.
    QCOMPARE(file.size(), plain.size() + 4);
    QVERIFY(file.endsWith(tag()));
    // Byte i is XORed with key byte i mod 15: the key repeats from the 16th byte on.
    for (qsizetype i = 0; i < plain.size(); ++i)
        QCOMPARE(static_cast<quint8>(file[i] ^ plain[i]), ParamFileKey[i % 15]);
    QVERIFY(DecodeParamFile(file));
    QCOMPARE(file, plain);

    // XOR with the same key twice is the identity; an empty key leaves the data alone.
    QByteArray data("any bytes \x80\xFF", 12);
    const QByteArray key("\x01\xF0", 2);
    XorParamStream(data, key);
    // Worked example: 'a' 0x61 ^ 0x01 = 0x60 and 'n' 0x6E ^ 0xF0 = 0x9E; the two key bytes
    // alternate.
    QCOMPARE(data, QByteArray("\x60\x9E\x78\xD0\x63\x89\x75\x95\x72\xD0\x81\x0F", 12));
    XorParamStream(data, key);
    QCOMPARE(data, QByteArray("any bytes \x80\xFF", 12));
    // The empty key returns early, so the data must come back unchanged.
    XorParamStream(data, QByteArray());
    QCOMPARE(data, QByteArray("any bytes \x80\xFF", 12));
}

// Each row gives file bytes and whether they end with the full tag.
void TestParamFile::paramFileTag_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("tagged");
    QTest::newRow("empty") << QByteArray() << false;
    // Three bytes are shorter than the tag, so they cannot end with it.
    QTest::newRow("3 bytes of the tag") << tag().right(3) << false;
    QTest::newRow("tag only") << tag() << true;
    QTest::newRow("plain text") << QByteArray("DBServer=x\r\n") << false;
    QTest::newRow("tag not at the end") << tag() + "x" << false;
    QTest::newRow("last byte wrong") << encoded("DBName=a").chopped(1) + "\x00" << false;
    QTest::newRow("encoded") << encoded("DBName=a") << true;
}

void TestParamFile::paramFileTag() {
    QFETCH(QByteArray, file);
    QFETCH(bool, tagged);
    QCOMPARE(HasParamFileTag(file), tagged);
    // Decode must leave untagged input unchanged, so a copy is kept to compare against.
    const QByteArray before = file;
    QCOMPARE(DecodeParamFile(file), tagged);
    if (!tagged)
        QCOMPARE(file, before);
}

void TestParamFile::getParamValue_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    // The server value contains "pwd"; whole-name matching keeps the PWD and DBServer lookups
    // apart.
    const QByteArray pwdServer("DBServer=pwdhost\r\nDBName=CLGL\r\nPWD=secret\r\n");
    QTest::newRow("server containing pwd: PWD") << pwdServer << "PWD"
                                                << "secret";
    QTest::newRow("server containing pwd: DBServer") << pwdServer << "DBServer"
                                                     << "pwdhost";
    // The name matches after trimming and case folding, while the value keeps its leading space.
    QTest::newRow("name case and spaces") << QByteArray(" dbname \t= CLGL\r\n") << "DBName"
                                          << " CLGL";
    QTest::newRow("value untrimmed, later = kept") << QByteArray("PWD= a=b \r\n") << "PWD"
                                                   << " a=b ";
    QTest::newRow("empty password") << QByteArray("PWD=\r\n") << "PWD"
                                    << "";
    // The first line naming PWD has no "=", so it wins and gives an empty value although a later
    // line has one.
    QTest::newRow("line without =") << QByteArray("PWD\r\nPWD=late\r\n") << "PWD"
                                    << "";
    // "PWDX" is a different name, so the second line supplies the value.
    QTest::newRow("longer name is another name") << QByteArray("PWDX=1\r\nPWD=2\r\n") << "PWD"
                                                 << "2";
    QTest::newRow("first line wins") << QByteArray("PWD=1\r\nPWD=2\r\n") << "PWD"
                                     << "1";
    QTest::newRow("missing") << QByteArray("DBName=CLGL\r\n") << "PWD"
                             << "";
    // LF and lone CR both end lines, and the last line needs no line end.
    QTest::newRow("lf and cr line ends") << QByteArray("a=1\nb=2\rPWD=z") << "PWD"
                                         << "z";
    // Read through the GB18030 fallback, these bytes give the same text as the UTF-8 row below.
    QTest::newRow("gb18030 text") << toGb18030(QStringLiteral("DBName=车辆档案\r\n")) << "DBName"
                                  << QStringLiteral("车辆档案");
    QTest::newRow("utf-8 text") << QStringLiteral("DBName=车辆档案\r\n").toUtf8() << "DBName"
                                << QStringLiteral("车辆档案");
}

void TestParamFile::getParamValue() {
    QFETCH(QByteArray, plain);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QCOMPARE(GetParamValue(plain, name), value);
}

// Rows give the input text, the name, the value and the exact bytes produced.
void TestParamFile::setParamValue_data() {
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    // LF-only lines come back with CR LF, and the unterminated last line gets one too.
    QTest::newRow("replaced in place, other lines kept")
        << QByteArray("X=1\nDBName=old\nY=2") << "DBName"
        << "new" << QByteArray("X=1\r\nDBName=new\r\nY=2\r\n");
    QTest::newRow("appended when missing") << QByteArray("X=1\r\n") << "PWD"
                                           << "" << QByteArray("X=1\r\nPWD=\r\n");
    QTest::newRow("name trimmed, value kept") << QByteArray() << " PWD "
                                              << " p w " << QByteArray("PWD= p w \r\n");
    // The line is matched case-insensitively but rewritten with the name as passed, so "PWD"
    // becomes "pwd".
    QTest::newRow("server containing pwd stays") << QByteArray("DBServer=pwdhost\r\nPWD=old\r\n") << "pwd"
                                                 << "new" << QByteArray("DBServer=pwdhost\r\npwd=new\r\n");
    // The value is written in UTF-8.
    QTest::newRow("chinese value in utf-8")
        << QByteArray() << "DBName" << QStringLiteral("车辆") << QStringLiteral("DBName=车辆\r\n").toUtf8();
}

void TestParamFile::setParamValue() {
    QFETCH(QByteArray, plain);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(SetParamValue(plain, name, value), expected);
}

void TestParamFile::setParamValueRefusesLineBreaks() {
    // A value holding CR LF would otherwise add a DBServer line of its own. A break in the name is
    // refused the same way.
    QVERIFY_THROWS_EXCEPTION(Error,
                             SetParamValue({}, QStringLiteral("PWD"), QStringLiteral("x\r\nDBServer=evil")));
    QVERIFY_THROWS_EXCEPTION(Error, SetParamValue({}, QStringLiteral("P\nWD"), QStringLiteral("x")));
}

// Takes one Sys.dll in a temporary folder through the missing, new, rewritten and malformed
// states.
void TestParamFile::sysParamsFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Sys.dll"));
    SysParams read;
    // Nothing exists yet, so the result is the Missing status rather than an exception.
    QCOMPARE(ReadSysParams(path, read), ParamFileStatus::Missing);

    // A new file: exactly three lines in order; the empty password is "PWD=".
    WriteSysParams(path, {QStringLiteral("(local)"), QStringLiteral("CLGL"), QString()});
    QByteArray plain = readFile(path);
    QVERIFY(DecodeParamFile(plain));
    QCOMPARE(plain, QByteArray("DBServer=(local)\r\nDBName=CLGL\r\nPWD=\r\n"));
    // Values read back exactly as written, and the empty password reads as an empty string.
    QCOMPARE(ReadSysParams(path, read), ParamFileStatus::Ok);
    QCOMPARE(read.dbServer, QStringLiteral("(local)"));
    QCOMPARE(read.dbName, QStringLiteral("CLGL"));
    QCOMPARE(read.pwd, QString());

    // Over a valid file other lines stay where they are; values are read back untrimmed.
    writeFile(path, encoded("; note\r\nPWD=x\r\nTimeout=5\r\nDBServer=old\r\n"));
    WriteSysParams(path, {QStringLiteral("pwdhost"), QStringLiteral("车辆"), QStringLiteral(" s=1 ")});
    plain = readFile(path);
    QVERIFY(DecodeParamFile(plain));
    QCOMPARE(
        plain,
        QStringLiteral("; note\r\nPWD= s=1 \r\nTimeout=5\r\nDBServer=pwdhost\r\nDBName=车辆\r\n").toUtf8());
    QCOMPARE(ReadSysParams(path, read), ParamFileStatus::Ok);
    // The value's spaces and its "=" survive the round trip.
    QCOMPARE(read.pwd, QStringLiteral(" s=1 "));
    QCOMPARE(read.dbName, QStringLiteral("车辆"));

    // A file without the tag is malformed and is not reused by the next write.
    writeFile(path, "Timeout=5\r\n");
    QCOMPARE(ReadSysParams(path, read), ParamFileStatus::Malformed);
    // Three bytes are shorter than the tag, so this file is Malformed too.
    writeFile(path, tag().left(3));
    QCOMPARE(ReadSysParams(path, read), ParamFileStatus::Malformed);
    // The malformed contents are discarded, so the new file holds only the three lines in order.
    WriteSysParams(path, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    plain = readFile(path);
    QVERIFY(DecodeParamFile(plain));
    QCOMPARE(plain, QByteArray("DBServer=a\r\nDBName=b\r\nPWD=c\r\n"));

    // The parent folder does not exist, so the write fails and throws.
    QVERIFY_THROWS_EXCEPTION(Error, WriteSysParams(dir.filePath(QStringLiteral("no/dir/Sys.dll")), read));
}

// Rows give the text, the starting key and the expected digit string.
void TestParamFile::encrypt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    // Worked by hand with M = 40503, A = 9973:
    // "ab", k = 256: 97 ^ 256 = 353; k = (257 * 40503 + 9973 - 1) mod 65536 = 64555 (0xFC2B);
    //                98 ^ 0xFC2B = 0xFC49 = 64585.
    QTest::newRow("ab") << "ab" << 256 << "35364585";
    // k = 65535: 97 ^ 65535 = 65438; k + 1 = 65536 wraps: k = (9973 - 1) = 9972 (0x26F4); 98 ^ 0x26F4 = 9878.
    QTest::newRow("key wraps") << "ab" << 65535 << "654389878";
    // GBK bytes of 车: B3 B5. k = 0: 179; k = 40503 + 9973 - 1 = 50475 (0xC52B); 0xB5 ^ 0xC52B = 50590.
    QTest::newRow("chinese") << QStringLiteral("车") << 0 << "17950590";
    // No bytes means no digits; the key is never used.
    QTest::newRow("empty") << "" << 256 << "";
}

// The int column is narrowed to quint16; every row's key lies within 0..65535.
void TestParamFile::encrypt() {
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QCOMPARE(Encrypt(text, static_cast<quint16>(key)), expected);
}

// Checks the program's fixed key and the 255-byte limit.
void TestParamFile::encryptRefusesLongText() {
    // The program's key: '1' (49) ^ 27183 (0x6A2F) = 0x6A1E = 27166.
    QCOMPARE(EncryptPassword(QStringLiteral("1")), QStringLiteral("27166"));
    // An empty password gives an empty string, so an empty stored value matches it.
    QCOMPARE(EncryptPassword(QString()), QString());
    // 255 ASCII characters are 255 bytes, the largest length allowed.
    QCOMPARE(Encrypt(QString(255, u'x'), 1).isEmpty(), false);
    // One byte more exceeds the 8-bit counter and is refused.
    QVERIFY_THROWS_EXCEPTION(Error, Encrypt(QString(256, u'x'), 1));
    QVERIFY_THROWS_EXCEPTION(Error, EncryptPassword(QString(128, QChar(0x8F66)))); // 128 x 车 = 256 bytes
}

QTEST_GUILESS_MAIN(TestParamFile)
#include "test_paramfile.moc"
