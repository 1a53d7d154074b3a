#pragma once
// Helpers of the archive screen tests: counterparty units, a card filled as a clerk fills it,
// JPEG files made at test time.

#include "core/screen/testkit/testkit.h"

#include <QByteArray>
#include <QDate>
#include <QSize>
#include <QString>

#include <memory>

class TFmcarinfo;
namespace archive {
class PhotoBox;
}
class QAbstractButton;
class QWidget;

using tarvo::test::loggedStartingWith;

namespace archivetest {

// The program folder of one test: a fresh database with the units below, the user 张三 logged
// in, an empty statement log.
std::unique_ptr<TestProgram> startProgram();

// Owner units 长沙运输公司 (address and phone), 株洲货运站, O'Hara运输 (type 01) and insurers
// 平安保险, 人保财险 (type 05).
void addUnits();

// A field or a button of a screen, by its name.
QWidget* field(const QObject& screen, const QString& name);
QAbstractButton* button(const QObject& screen, const QString& name);
archive::PhotoBox* photoBox(const QObject& card);

// Shows the card as the active window, as the list's modal run does.
void showCard(TFmcarinfo& card);

// Types the text into the field the way a user does (focus, select all, keys).
void type(QWidget* field, const QString& text);

// Fills the eight required fields of the card: file number, plate, owner unit (typed) and the
// five required dates.
void fillRequired(TFmcarinfo& card, const QString& dano, const QString& carno,
                  const QString& unit = QStringLiteral("长沙运输公司"));

// A JPEG file's bytes: a colour gradient of the given size.
QByteArray jpeg(QSize size, int quality = 85);

// Writes bytes to a file below folder and returns its path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

// A tblcar column of the archive with the plate, as text; "<none>" when there is no such archive.
QString column(const QString& carno, const QString& name);

} // namespace archivetest
