#pragma once
// The program folder of a screen test: the shared test fixture's fresh database (connection
// password "sa-test"), DM connected to it with an empty statement log, and the seams in test mode.
// One per test function.

#include "core/tests/fixture.h"

#include <QStringList>

class QWidget;

class TestProgram {
public:
    // demoVehicles > 0 also loads the demo fleet.
    explicit TestProgram(int demoVehicles = 0);

    QString folder() const { return m_fixture.dir(); }

    // Runs a statement through the data module (fails the test on error).
    static void exec(const QString& sql, const QVariantList& params = {});
    // Rows of a query, each row's fields joined by "|" (NULL as ""); {"<failed>"} when it fails.
    static QStringList rows(const QString& sql);
    // Fails the test when a queued dialog handler or message box answer was left unused.
    static void verifyNothingPending();

private:
    CoreFixture m_fixture;
};

// The tool buttons named ToolButton<n> of a screen, left to right, each as "name=caption".
QStringList toolBar(QWidget* screen);

// The statements logged since the last clear that start with prefix.
QStringList loggedStartingWith(const QString& prefix);
