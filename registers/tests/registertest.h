#pragma once
// The program folder of a register test (the screen test kit's TestProgram) with two vehicles and
// four counterparty units, 张三 logged in; and helpers that type into fields by objectName the
// way a user does.

#include "core/screen/testkit/testkit.h"

#include <QDate>
#include <QStringList>

class QWidget;

class RegisterTest : public TestProgram {
public:
    RegisterTest();
    // The list statements logged since the last clear (those selecting a register's rows).
    static QStringList listStatements();
};

// The child of w named name, failing the test when there is none.
QWidget* child(QWidget* w, const QString& name);
// Focuses the field (a line or multi-line edit), selects what it holds and types text over it.
void typeInto(QWidget* w, const QString& name, const QString& text);
// Sets a date field (a null date blanks it).
void setDate(QWidget* w, const QString& name, const QDate& date);
// Chooses the entry of a drop-down list with the keyboard (Home, then Down until it shows text).
void choose(QWidget* w, const QString& name, const QString& text);
void click(QWidget* w, const QString& name);
