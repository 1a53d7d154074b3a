/*
 * Helpers for the archive card tests. They start a fresh program with reference units and a
 * logged-in user, find widgets by object name, type into fields as key events, fill a card's
 * required fields, build JPEG bytes at run time and read tblcar columns back as text. The
 * statement log is cleared at start, so tests see only their own statements.
 */
#include "archivetest.h"

#include "archive/carinfo.h"
#include "archive/carphoto.h"
#include "platform/widgets/dateedit.h"
#include "testsupport/files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QTest>

namespace archivetest {

std::unique_ptr<TestProgram> startProgram() {
    auto program = std::make_unique<TestProgram>();
    addUnits();
    // Saves record this name as the operator, and the tests read it back from the opertor column.
    CurrentUserName = QStringLiteral("张三");
    DM->clearStatementLog();
    return program;
}

void addUnits() {
    // The doubled quote stores O'Hara. Units of type 01 are owners and those of type 05 are
    // insurers.
    TestProgram::exec("INSERT INTO tUnit (cCode,cName,cPYCode,cLB,cAddress,cPhone) VALUES "
                      "('0001','长沙运输公司','CSYSGS','01','长沙市芙蓉路1号','0731-1234567'),"
                      "('0002','株洲货运站','ZZHYZ','01','',''),"
                      "('0003','O''Hara运输','OHARAYS','01','O''Hara路','555'),"
                      "('0004','平安保险','PABX','05','',''),('0005','人保财险','RBCX','05','','')");
}

QWidget* field(const QObject& screen, const QString& name) {
    return tarvo::test::find<QWidget>(screen, name);
}

QAbstractButton* button(const QObject& screen, const QString& name) {
    return tarvo::test::find<QAbstractButton>(screen, name);
}

archive::PhotoBox* photoBox(const QObject& card) {
    return tarvo::test::find<archive::PhotoBox>(card, QStringLiteral("imgCAR"));
}

void showCard(TFmcarinfo& card) {
    card.show();
    // Key clicks and focus checks only work on the active window.
    QApplication::setActiveWindow(&card);
}

void type(QWidget* field, const QString& text) {
    field->setFocus();
    // Selecting everything first makes the typed text replace what the field held.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    // Characters outside ASCII arrive as key events carrying their text, as an input method sends them.
    for (const QChar c : text) {
        // ASCII goes as ordinary key clicks. Anything else goes as a key event carrying only its
        // text.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

void fillRequired(TFmcarinfo& card, const QString& dano, const QString& carno, const QString& unit) {
    type(field(card, QStringLiteral("edtdah")), dano);
    type(field(card, QStringLiteral("edtcarno")), carno);
    type(field(card, QStringLiteral("cbbdw")), unit);
    // All five dates get this one day. A save reads it back, e.g. nsdt as "2024-03-15".
    const QDate day(2024, 3, 15);
    for (const char* name : {"dtcc", "dtyx", "dtejwh", "dtdjwh", "dtnsdq"})
        static_cast<tarvo::widgets::DateEdit*>(field(card, QLatin1String(name)))->setValue(day);
}

QByteArray jpeg(QSize size, int quality) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        // A gradient rather than a flat colour: red follows x, green follows y, blue stays 90. At
        // width 320, x = 160 gives red 127.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x * 255 / size.width(), y * 255 / size.height(), 90);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // quality is on Qt's 0 to 100 scale.
    image.save(&buffer, "JPG", quality);
    return bytes;
}

QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder + QLatin1Char('/') + name;
    tarvo::test::writeFile(path, bytes);
    return path;
}

QString column(const QString& carno, const QString& name) {
    const QStringList rows = TestProgram::rows(
        QStringLiteral("select ") + name + QStringLiteral(" from tblcar where carno=") + QuotedStr(carno));
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.first();
}

} // namespace archivetest
