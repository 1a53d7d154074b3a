/*
 * Checks the text layer with Qt Test's data-driven slots: each `_data` slot fills a table of rows,
 * and the slot of the same name fetches one row at a time. The areas covered are the GBK and
 * GB18030 codecs, decoding of local text, INI lookup, editing and saving, pinyin initials, and the
 * shared text order. INI rows that should miss a key expect the marker "<default>", so one slot
 * can check both `value` and `contains`. Saving tests work in a temporary directory and read the
 * bytes back through the test-support file helpers.
 */
#include "codec.h"
#include "error.h"
#include "inifile.h"
#include "pinyin.h"
#include "textorder.h"

#include "testsupport/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvo;

using tarvo::test::readFile;
using tarvo::test::writeFile;

namespace {

// Bytes 0..255 over and over, with NULs and stray brackets: what a picture saved under the INI's
// name looks like to the reader.
QByteArray binaryBytes() {
    // Four fixed lead bytes, then four rounds of 256 bytes, 1028 bytes in all. Since 7 is odd, `(i
    // * 7 + round) & 0xFF` visits every byte value exactly once per round, so the buffer holds
    // NULs, CRs, LFs, brackets and '=' in many positions.
    QByteArray b("\xFF\xD8\xFF\xE0", 4);
    for (int round = 0; round < 4; ++round)
        for (int i = 0; i < 256; ++i)
            b.append(static_cast<char>((i * 7 + round) & 0xFF));
    return b;
}

} // namespace

// `Q_OBJECT` lets moc build the slot table that QTest walks. Each private slot runs as one test,
// and a slot ending in `_data` supplies the rows for the slot of the same name without that
// suffix.
class TestText : public QObject {
    Q_OBJECT
private slots:
    void codecRoundTrip_data();
    void codecRoundTrip();
    void codecReplacesWhatItCannotConvert();
    void localTextDecoding_data();
    void localTextDecoding();

    void iniLookup_data();
    void iniLookup();
    void iniSetValue_data();
    void iniSetValue();
    void iniSaveReplacesFileAndReadsBack();
    void iniSaveFailureThrows();
    void iniRefusesLineBreaks();

    void pinyinText_data();
    void pinyinText();
    void pinyinBytes_data();
    void pinyinBytes();

    void pyHead_data();
    void pyHead();

    void textOrder_data();
    void textOrder();
};

// An empty `gbk` cell marks text that GBK cannot hold. For that row only the GB18030 conversion in
// both directions is checked.
void TestText::codecRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("gbk");
    QTest::addColumn<QByteArray>("gb18030");
    QTest::newRow("ascii") << QStringLiteral("Admin 123") << QByteArray("Admin 123")
                           << QByteArray("Admin 123");
    QTest::newRow("gb2312") << QStringLiteral("啊长") << QByteArray("\xB0\xA1\xB3\xA4")
                            << QByteArray("\xB0\xA1\xB3\xA4");
    QTest::newRow("gbk only") << QStringLiteral("堃喆镕") << QByteArray("\x88\xD2\x86\xB4\xE9\x46")
                              << QByteArray("\x88\xD2\x86\xB4\xE9\x46");
    QTest::newRow("full-width") << QStringLiteral("（Ａ）") << QByteArray("\xA3\xA8\xA3\xC1\xA3\xA9")
                                << QByteArray("\xA3\xA8\xA3\xC1\xA3\xA9");
    QTest::newRow("4-byte gb18030") << QStringLiteral("车𠀀") << QByteArray()
                                    << QByteArray("\xB3\xB5\x95\x32\x82\x36");
}

void TestText::codecRoundTrip() {
    QFETCH(QString, text);
    QFETCH(QByteArray, gbk);
    QFETCH(QByteArray, gb18030);
    // Skipped for text outside GBK, because `toGbk` turns such a character into '?' and the round
    // trip could not hold.
    if (!gbk.isEmpty()) {
        QCOMPARE(toGbk(text), gbk);
        QCOMPARE(fromGbk(gbk), text);
    }
    // Each direction is compared on its own against the expected bytes, so an encoder and a
    // decoder that are wrong in matching ways still fail.
    QCOMPARE(toGb18030(text), gb18030);
    QCOMPARE(fromGb18030(gb18030), text);
}

void TestText::codecReplacesWhatItCannotConvert() {
    // A character outside GBK becomes one '?', and the text after it is still converted.
    QCOMPARE(toGbk(QStringLiteral("车𠀀辆")), QByteArray("\xB3\xB5?\xC1\xBE"));
    // `isGbkCharacter` is asked per character: the supplementary-plane character is rejected,
    // while the GBK-only Han character and plain ASCII are accepted.
    QVERIFY(!isGbkCharacter(QStringLiteral("𠀀")));
    QVERIFY(isGbkCharacter(QStringLiteral("堃")));
    QVERIFY(isGbkCharacter(QStringLiteral("?")));
    // An invalid byte becomes U+FFFD and decoding goes on; a pair cut off at the end becomes U+FFFD.
    QCOMPARE(fromGbk(QByteArray("\xB3\xB5\xFF"
                                "A\xB3")),
             QStringLiteral("车\uFFFDA\uFFFD"));
    // These two bytes are the first half of the four that `codecRoundTrip_data` gives for the
    // supplementary character. The unfinished sequence must decode to a single U+FFFD.
    QCOMPARE(fromGb18030(QByteArray("\x95\x32")), QStringLiteral("\uFFFD"));
}

// The rows expect valid UTF-8 to be read as UTF-8, a leading UTF-8 BOM to be dropped, and bytes
// that are not valid UTF-8 to be read as GB18030.
void TestText::localTextDecoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("utf-8") << QStringLiteral("用户名：Admin").toUtf8() << QStringLiteral("用户名：Admin");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBFk=v") << QStringLiteral("k=v");
    // The GB18030 bytes of text that includes a GBK-only character; they must not be mistaken for
    // UTF-8.
    QTest::newRow("gb18030") << toGb18030(QStringLiteral("使用单位 堃")) << QStringLiteral("使用单位 堃");
    // Overlong and surrogate forms are not UTF-8; such bytes fall back to GB18030.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << fromGb18030(QByteArray("\xC0\xAF"));
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << fromGb18030(QByteArray("\xED\xA0\x80"));
}

void TestText::localTextDecoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeLocalText(bytes), text);
}

// A row expecting "<default>" means the lookup must miss. `value` then returns the default passed
// in, and `contains` must be false.
void TestText::iniLookup_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // "<default>" when the default comes back

    // UTF-8 with CRLF line ends. The second section name ends in a full-width colon, and the value
    // has blanks on both sides that lookup must trim.
    const QByteArray config =
        QStringLiteral("[启动图片]\r\nimage_0=a.jpg\r\n[用户名：]\r\nUserlogin = 张三 \r\n").toUtf8();
    QTest::newRow("chinese section") << config << QStringLiteral("启动图片") << "image_0"
                                     << "a.jpg";
    QTest::newRow("full-width colon")
        << config << QStringLiteral("用户名：") << "Userlogin" << QStringLiteral("张三");
    // The ASCII colon is a different character from the full-width one, so this name matches no
    // section.
    QTest::newRow("ascii colon is another section") << config << QStringLiteral("用户名:") << "Userlogin"
                                                    << "<default>";
    QTest::newRow("case-insensitive") << QByteArray("[Sec]\nKey=v\n") << "sEC"
                                      << "KEY"
                                      << "v";
    QTest::newRow("names trimmed") << QByteArray("[ Sec ]\n  Key  = v\n") << "Sec"
                                   << " key "
                                   << "v";
    QTest::newRow("value trimmed") << QByteArray("[s]\nk=\t v  w \r\n") << "s"
                                   << "k"
                                   << "v  w";
    QTest::newRow("value with =") << QByteArray("[s]\nk=a=b\n") << "s"
                                  << "k"
                                  << "a=b";
    QTest::newRow("empty value") << QByteArray("[s]\nk=\n") << "s"
                                 << "k"
                                 << "";
    QTest::newRow("missing key") << QByteArray("[s]\nk=1\n") << "s"
                                 << "x"
                                 << "<default>";
    QTest::newRow("missing section") << QByteArray("[s]\nk=1\n") << "t"
                                     << "k"
                                     << "<default>";
    QTest::newRow("key of another section") << QByteArray("[a]\nk=1\n[b]\nx=2\n") << "b"
                                            << "k"
                                            << "<default>";
    // Two keys that differ only in case: lookup stops at the first, giving "1".
    QTest::newRow("first key wins") << QByteArray("[s]\nk=1\nK=2\n") << "s"
                                    << "k"
                                    << "1";
    // Likewise for two sections that differ only in case: only the first is searched, so the
    // second section's k=2 is never seen.
    QTest::newRow("first section wins") << QByteArray("[s]\nk=1\n[S]\nk=2\n") << "s"
                                        << "k"
                                        << "1";
    QTest::newRow("comment skipped") << QByteArray("[s]\n;k=1\nk=2\n") << "s"
                                     << "k"
                                     << "2";
    // A lone CR counts as a line end, and the last line needs no terminator at all.
    QTest::newRow("no line end at end") << QByteArray("[s]\rk=old mac") << "s"
                                        << "k"
                                        << "old mac";
    QTest::newRow("gb18030 legacy file")
        << toGb18030(QStringLiteral("[使用单位]\r\ncompany_Name=长沙运输公司\r\n"))
        << QStringLiteral("使用单位") << "company_Name" << QStringLiteral("长沙运输公司");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF[s]\nk=v\n") << "s"
                               << "k"
                               << "v";
    // Binary content must load without throwing and yield no key that matches, so lookup falls
    // back to the default.
    QTest::newRow("binary file") << binaryBytes() << QStringLiteral("使用单位") << "company_Name"
                                 << "<default>";
    QTest::newRow("empty file") << QByteArray() << "s"
                                << "k"
                                << "<default>";
}

void TestText::iniLookup() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    IniFile ini;
    ini.loadBytes(file);
    // The default "<default>" is passed explicitly so a miss can be told apart from an empty
    // value.
    QCOMPARE(ini.value(section, key, QStringLiteral("<default>")), expected);
    // `contains` must be true exactly when a value was found, including the "empty value" row,
    // which finds "" and so expects true.
    QCOMPARE(ini.contains(section, key), expected != QLatin1String("<default>"));
}

void TestText::iniSetValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");

    // Shared input: a leading comment, the key spelled "Key", a blank line before [B], and CRLF
    // throughout. Every expected output equals this text with only the edited place changed.
    const QByteArray crlf("; settings\r\n[A]\r\nKey=1\r\nother=x\r\n\r\n[B]\r\nkey=2\r\n");
    // "a" and "key" match [A] and "Key" case-insensitively. The line keeps its spelling "Key", and
    // only the value after '=' changes.
    QTest::newRow("replace in place, key spelling kept")
        << crlf << "a"
        << "key"
        << "9" << QByteArray("; settings\r\n[A]\r\nKey=9\r\nother=x\r\n\r\n[B]\r\nkey=2\r\n");
    // The new key goes right after the last entry of [A], before the blank line that separates
    // [B], and takes the file's CRLF.
    QTest::newRow("new key after the section's entries")
        << crlf << "A"
        << "new"
        << "n" << QByteArray("; settings\r\n[A]\r\nKey=1\r\nother=x\r\nnew=n\r\n\r\n[B]\r\nkey=2\r\n");
    // A missing section is appended at the end after one blank line, written with the file's CRLF
    // and encoded as UTF-8.
    QTest::newRow("new section at the end")
        << crlf << QStringLiteral("用户名：") << "Userlogin"
        << "Admin"
        << QByteArray("; settings\r\n[A]\r\nKey=1\r\nother=x\r\n\r\n[B]\r\nkey=2\r\n\r\n") +
               QStringLiteral("[用户名：]\r\nUserlogin=Admin\r\n").toUtf8();
    QTest::newRow("lf file stays lf") << QByteArray("[s]\nk=1\n") << "s"
                                      << "k"
                                      << "2" << QByteArray("[s]\nk=2\n");
    // With no line ends to copy, an empty file gets LF and no blank line before the first section.
    QTest::newRow("empty file") << QByteArray() << "s"
                                << "k"
                                << "v" << QByteArray("[s]\nk=v\n");
    // The GB18030 file is decoded on load. `toBytes` writes the whole content back as UTF-8 while
    // keeping its CRLF and its existing entries.
    QTest::newRow("gb18030 file rewritten as utf-8")
        << toGb18030(QStringLiteral("[使用单位]\r\ncompany_Name=旧\r\n")) << QStringLiteral("使用单位") << "x"
        << "1" << QStringLiteral("[使用单位]\r\ncompany_Name=旧\r\nx=1\r\n").toUtf8();
}

void TestText::iniSetValue() {
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    IniFile ini;
    ini.loadBytes(file);
    ini.setValue(section, key, value);
    QCOMPARE(ini.toBytes(), expected);
    // Reading the value back checks that the in-memory entries agree with the bytes written.
    QCOMPARE(ini.value(section, key), value);
}

void TestText::iniSaveReplacesFileAndReadsBack() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Config_ini.ini"));

    // A new file: written where the path says, readable by a fresh reader.
    IniFile created(path);
    // A path to a file that does not exist yet gives an empty IniFile rather than an error.
    QVERIFY(created.sections().isEmpty());
    created.setValue(QStringLiteral("使用单位"), QStringLiteral("company_Name"),
                     QStringLiteral("在此设置公司名称"));
    created.setValue(QStringLiteral("用户名："), QStringLiteral("Userlogin"), QStringLiteral("Admin"));
    created.save();

    // Rewriting one key keeps the rest of a hand-edited file.
    QByteArray edited = readFile(path);
    // The hand edits surround the bytes that `save` produced: a comment before them and a whole
    // new section after them.
    edited.prepend("; edited by hand\n");
    edited.append("[extra]\nkeep=me\n");
    writeFile(path, edited);
    IniFile ini;
    QVERIFY(ini.load(path));
    // The key is written in lower case here. The file's spelling "Userlogin" stays, which is why
    // the expected bytes replace "Userlogin=Admin" with the same spelling.
    ini.setValue(QStringLiteral("用户名："), QStringLiteral("userlogin"), QStringLiteral("张三"));
    ini.save();

    const QByteArray written = readFile(path);
    // The whole file must equal the hand-edited bytes with that one line changed, so the comment
    // and the [extra] section survive byte for byte.
    QCOMPARE(written, edited.replace("Userlogin=Admin", QStringLiteral("Userlogin=张三").toUtf8()));
    const IniFile reread(path);
    QCOMPARE(reread.value(QStringLiteral("用户名："), QStringLiteral("Userlogin")), QStringLiteral("张三"));
    QCOMPARE(reread.sections(),
             QStringList({QStringLiteral("使用单位"), QStringLiteral("用户名："), QStringLiteral("extra")}));
    // `keys` finds the section by its name case-insensitively, so "EXTRA" matches [extra].
    QCOMPARE(reread.keys(QStringLiteral("EXTRA")), QStringList{QStringLiteral("keep")});
    // Nothing but the file itself is left in the folder (no temporary files).
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Config_ini.ini")});
    // Loading a missing file reports false rather than throwing.
    QVERIFY(!IniFile().load(dir.filePath(QStringLiteral("missing.ini"))));
}

void TestText::iniSaveFailureThrows() {
    QTemporaryDir dir;
    IniFile ini;
    ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    // When the target folder does not exist, `saveAs` throws `Error` instead of returning quietly.
    QVERIFY_THROWS_EXCEPTION(Error, ini.saveAs(dir.filePath(QStringLiteral("no/such/folder/x.ini"))));
}

void TestText::iniRefusesLineBreaks() {
    IniFile ini;
    // A line break in a value would write a new "[x]" section into the file, so `setValue` throws
    // `Error` instead.
    QVERIFY_THROWS_EXCEPTION(
        Error, ini.setValue(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a\n[x]")));
    // A CR in a section name is refused the same way.
    QVERIFY_THROWS_EXCEPTION(Error,
                             ini.setValue(QStringLiteral("s\r"), QStringLiteral("k"), QStringLiteral("a")));
    // Neither refused call left anything behind, so the file content stays empty.
    QVERIFY(ini.toBytes().isEmpty());
}

void TestText::pinyinText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("initials");
    // True when the byte version of `GetPinyinInitials`, run over the GBK bytes, must give the
    // same initials as the QString version.
    QTest::addColumn<bool>("sameAsByteWalk"); // the text holds only ASCII and GB2312 characters
    QTest::newRow("驱动型式") << QStringLiteral("驱动型式") << "QDXS" << true;
    QTest::newRow("燃油类别") << QStringLiteral("燃油类别") << "RYLB" << true;
    QTest::newRow("维修类别") << QStringLiteral("维修类别") << "WXLB" << true;
    QTest::newRow("评定等级") << QStringLiteral("评定等级") << "PDDJ" << true;
    QTest::newRow("事故性质") << QStringLiteral("事故性质") << "SGXZ" << true;
    QTest::newRow("发动机型号") << QStringLiteral("发动机型号") << "FDJXH" << true;
    QTest::newRow("A1 and chinese") << QStringLiteral("A1车辆b") << "A1CLb" << true;
    QTest::newRow("ascii as it is") << QStringLiteral("ab-1 ()") << "ab-1 ()" << true;
    // The first character gets no initial in either version; only the "Z" of the second remains.
    QTest::newRow("second level gives nothing") << QStringLiteral("亳州") << "Z" << true;
    QTest::newRow("full-width symbols give nothing") << QStringLiteral("车（Ａ）·") << "C" << true;
    // Outside GB2312's pairs the character itself is kept, and the next character is unharmed.
    QTest::newRow("gbk only char kept") << QStringLiteral("王堃明") << QStringLiteral("W堃M") << false;
    QTest::newRow("4-byte char kept") << QStringLiteral("车𠀀辆") << QStringLiteral("C𠀀L") << false;
    QTest::newRow("empty") << QString() << QString() << true;
}

void TestText::pinyinText() {
    QFETCH(QString, text);
    QFETCH(QString, initials);
    QFETCH(bool, sameAsByteWalk);
    // The QString overload works character by character, so GBK-only and supplementary characters
    // stay whole in the result.
    QCOMPARE(GetPinyinInitials(text), initials);
    // The byte result is read as Latin-1, one character per byte, so the rows flagged true must
    // give the same string by both routes.
    if (sameAsByteWalk)
        QCOMPARE(QString::fromLatin1(GetPinyinInitials(toGbk(text))), initials);
}

void TestText::pinyinBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("initials");
    // Range edges of the zone table (zone-position numbers in the row names).
    QTest::newRow("1601 A") << QByteArray("\xB0\xA1") << QByteArray("A");
    // The zone-table rows come in neighbouring pairs, such as 1636 and 1637, so each boundary
    // between two initials is checked from both sides. 1600 and 5590 lie just outside the table
    // and give nothing.
    QTest::newRow("1636 A") << QByteArray("\xB0\xC4") << QByteArray("A");
    QTest::newRow("1637 B") << QByteArray("\xB0\xC5") << QByteArray("B");
    QTest::newRow("2787 J") << QByteArray("\xBB\xF7") << QByteArray("J");
    QTest::newRow("2786 H") << QByteArray("\xBB\xF6") << QByteArray("H");
    QTest::newRow("3722 N") << QByteArray("\xC5\xB6") << QByteArray("N");
    QTest::newRow("3723 O") << QByteArray("\xC5\xB7") << QByteArray("O");
    QTest::newRow("3729 O") << QByteArray("\xC5\xBD") << QByteArray("O");
    QTest::newRow("3730 P") << QByteArray("\xC5\xBE") << QByteArray("P");
    QTest::newRow("4557 T") << QByteArray("\xCD\xD9") << QByteArray("T");
    QTest::newRow("4558 W") << QByteArray("\xCD\xDA") << QByteArray("W");
    QTest::newRow("5589 Z") << QByteArray("\xD7\xF9") << QByteArray("Z");
    QTest::newRow("5590 none") << QByteArray("\xD7\xFA") << QByteArray();
    QTest::newRow("1600 none") << QByteArray("\xB0\xA0") << QByteArray();
    QTest::newRow("A1 and chinese") << QByteArray("A1\xB3\xB5\xC1\xBE") << QByteArray("A1CL");
    // A lead byte with no second byte after it is copied as it is.
    QTest::newRow("trailing byte copied") << QByteArray("\xD6\xD0\xB0") << QByteArray("Z\xB0");
    // The first byte cannot pair with the low byte after it, so it is copied alone. 'A' passes
    // through as ASCII, and the last lone byte is copied.
    QTest::newRow("low second byte") << QByteArray("\xB3\x41\xB5")
                                     << QByteArray("\xB3"
                                                   "A\xB5");
    // A GBK-only character (lead byte below 0xA0) throws the byte walk out of step: its second byte
    // pairs with the next character's first. The text version takes characters one by one instead.
    QTest::newRow("gbk lead below A0") << QByteArray("\x88\xD2\xD6\xD0") << QByteArray("\x88Y\xD0");
}

void TestText::pinyinBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, initials);
    QCOMPARE(GetPinyinInitials(bytes), initials);
}

// Unlike `GetPinyinInitials`, `PyHead` puts ASCII in capitals and gives initials for second-level,
// GBK-only and supplementary characters. It also picks the reading of some characters from the
// word they are in, as the "重庆" and "重型" rows show.
void TestText::pyHead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("level 1") << QStringLiteral("车辆运输公司") << "CLYSGS";
    QTest::newRow("长沙") << QStringLiteral("长沙汽车站") << "CSQCZ";
    QTest::newRow("重庆") << QStringLiteral("重庆公交") << "CQGJ";
    QTest::newRow("厦门") << QStringLiteral("厦门") << "XM";
    QTest::newRow("银行") << QStringLiteral("中国银行") << "ZGYH";
    QTest::newRow("六安") << QStringLiteral("六安") << "LA";
    QTest::newRow("蚌埠") << QStringLiteral("蚌埠") << "BB";
    QTest::newRow("重 alone keeps its usual reading") << QStringLiteral("重型") << "ZX";
    QTest::newRow("gbk only") << QStringLiteral("堃喆") << "KZ";
    QTest::newRow("level 2") << QStringLiteral("亳州") << "BZ";
    QTest::newRow("4-byte char with reading") << QStringLiteral("𠀀") << "H";
    QTest::newRow("ascii in capitals") << QStringLiteral("abc3车队") << "ABC3CD";
    QTest::newRow("symbols give nothing") << QStringLiteral("（车）☆") << "C";
    QTest::newRow("empty") << QString() << QString();
}

void TestText::pyHead() {
    QFETCH(QString, name);
    QFETCH(QString, code);
    QCOMPARE(PyHead(name), code);
}

void TestText::textOrder_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("expected");
    // Each row is built from UTF-8 literals. `expected` holds only the sign of the comparison: -1,
    // 0 or 1.
    const auto row = [](const char* name, const char* a, const char* b, int expected) {
        QTest::newRow(name) << QString::fromUtf8(a) << QString::fromUtf8(b) << expected;
    };
    row("letter case ignored", "WXLB", "wxlb", 0);
    row("trailing blanks ignored", "WXLB  ", "wxlb", 0);
    row("empty equals blanks", "", "   ", 0);
    // A leading blank is kept, and ' ' sorts before 'W'.
    row("leading blanks count", " WXLB", "WXLB", -1);
    row("empty first", "", "0", -1);
    row("beginning first", "abc", "abcd", -1);
    // Both are ASCII, so they compare by byte after case folding: '9' is below 'a'.
    row("digits before letters", "9", "a", -1);
    row("ASCII before Chinese", "z", "啊", -1);
    row("level 1 by pinyin", "安", "李", -1);
    row("level 1 by pinyin, wang zhang", "王", "张", -1);
    row("level 1 before level 2", "座", "亍", -1);
    row("GBK extension in GBK order", "丂", "啊", -1);
    row("extension A after all GBK", "齄", "㐀", -1);
    row("extension A after the GBK extension", "丂", "㐀", -1);
    row("supplementary after Chinese", "𠀀", "啊", 1);
    row("extension A before supplementary", "㐀", "𠀀", -1);
    // The full-width letter is not ASCII, so it is not folded and sorts after every ASCII
    // character.
    row("full-width letters not folded", "Ａ", "a", 1);
    row("same Chinese, case of suffix", "京A", "京a ", 0);
    // After the equal Chinese prefix, 'B' folds to 'b', which follows 'a'.
    row("first difference decides", "长沙a", "长沙B", -1);
}

// compareText (UTF-8, the database's collation) and the sort keys (a grid's header sort) give the
// same order.
void TestText::textOrder() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, expected);
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    // Only the sign is compared, since `compareText` promises no particular magnitude.
    QCOMPARE(sign(compareText(a.toUtf8(), b.toUtf8())), expected);
    // Swapping the arguments must flip the sign, which checks that the order is antisymmetric.
    QCOMPARE(sign(compareText(b.toUtf8(), a.toUtf8())), -expected);
    const QByteArray ka = textSortKey(a);
    const QByteArray kb = textSortKey(b);
    // `QByteArray`'s `operator<` on the two sort keys must give the same sign as `compareText`,
    // including for the case-folding and trailing-blank rows.
    QCOMPARE(ka < kb ? -1 : kb < ka ? 1 : 0, expected);
}

// `QTEST_APPLESS_MAIN` runs the slots without creating a QApplication, so no code here may need
// one.
QTEST_APPLESS_MAIN(TestText)
#include "test_text.moc"
