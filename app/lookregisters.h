#pragma once
// tarvo-look's pictures of the registers: each list (queried) and each form.
#include <QString>

#include <functional>

class TfrmMain;
class QWidget;

// Opens every register list from the side bar, runs 查询 and saves a picture of the main window;
// then saves each entry form opened on the list's first row, and the insurance form in each of its
// three categories. snap saves a picture of a widget under a file name.
void lookRegisters(TfrmMain* main, const std::function<void(QWidget*, const QString&)>& snap);
