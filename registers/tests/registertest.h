#pragma once
// The program folder of a register test: a fresh database with a few vehicles and counterparty
// units, DM connected to it with an empty statement log, the seams in test mode and 张三 logged
// in. Helpers type into fields by objectName the way a user does.

#include "core/tests/fixture.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

class QWidget;

class RegisterTest {
public:
    RegisterTest();

    // Runs a statement through the data module (fails the test on error).
    static void exec(const QString& sql, const QVariantList& params = {});
    // Rows of a query, fields joined by "|" (NULL as ""); {"<failed>"} when it fails.
    static QStringList rows(const QString& sql);
    // The statements logged since the last clear that start with prefix.
    static QStringList logged(const QString& prefix);
    // The list statements logged since the last clear (those selecting a register's rows).
    static QStringList listStatements();

    QString folder() const { return m_fixture.dir(); }

private:
    CoreFixture m_fixture;
};

// The child of w named name, failing the test when there is none.
QWidget* child(QWidget* w, const QString& name);
// Focuses the field and types text into it (after selecting what it holds).
void typeInto(QWidget* w, const QString& name, const QString& text);
// Sets a date field (a null date blanks it).
void setDate(QWidget* w, const QString& name, const QDate& date);
// Chooses the entry of a drop-down list with the keyboard (Home, then Down until it shows text).
void choose(QWidget* w, const QString& name, const QString& text);
void click(QWidget* w, const QString& name);
