/*
 * Runs a modal dialog that edits the server name, database name and password stored in the encoded
 * parameter file in the program folder. Each time the program shows it, FormShow clears the three
 * fields and fills them from the decoded file. The OK handler checks the names, merges the three
 * values into the file's existing decoded content, encodes it, writes it back and accepts. Cancel
 * rejects without writing. An event filter on the three edits makes Enter move focus from field to
 * field instead of pressing a button.
 */
#include "connectset.h"

#include "core/dm.h"
#include "platform/text/error.h"
#include "platform/text/paramfile.h"
#include "platform/text/privatefiles.h"
#include "platform/ui/messagebox.h"

#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using tarvo::ui::MessageBox;

namespace {
// Resolved against the program folder on every call, so a program folder changed later is
// followed.
QString sysFile() {
    return ProgramFile(QStringLiteral("Sys.dll"));
}

// Decoded content of Sys.dll; false when the file is missing or has no tag.
bool readTaggedFile(QByteArray& plain) {
    QFile file(sysFile());
    if (!file.exists())
        return false;
    // A file that exists but cannot be opened is thrown as an error rather than returning false;
    // each caller's catch turns it into the generic message.
    if (!file.open(QIODevice::ReadOnly))
        throw tarvo::Error(file.errorString());
    plain = file.readAll();
    return tarvo::DecodeParamFile(plain);
}
} // namespace

TfrmConnectSet::TfrmConnectSet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmConnectSet"));
    setWindowTitle(QStringLiteral("数据库连接参数设置"));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(12);
    // Builds one row: caption right-aligned in column 0, the edit in column 1, and a red asterisk
    // in column 2. Optional rows get an empty label of the same width, so the columns still line
    // up.
    const auto addRow = [&](int row, const QString& caption, const char* name, bool required) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMinimumWidth(220);
        // Only the edits get this filter, not the buttons, so Enter on a focused button still
        // clicks it.
        edit->installEventFilter(this);
        grid->addWidget(new QLabel(caption, this), row, 0, Qt::AlignRight);
        grid->addWidget(edit, row, 1);
        auto* mark = new QLabel(required ? QStringLiteral("*") : QString(), this);
        mark->setStyleSheet(QStringLiteral("color: #c0392b; font-weight: bold;"));
        mark->setFixedWidth(12);
        grid->addWidget(mark, row, 2);
        return edit;
    };
    // Rows 0 and 1 are marked required and are checked on OK; the password may stay empty.
    rzedtServerName = addRow(0, QStringLiteral("服务器名："), "rzedtServerName", true);
    rzedtDBName = addRow(1, QStringLiteral("数据库名："), "rzedtDBName", true);
    rzedtPWD = addRow(2, QStringLiteral("SA  密码："), "rzedtPWD", false);
    rzedtPWD->setEchoMode(QLineEdit::Password);
    rzedtPWD->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // masked with '*'

    RzBitBtn1 = new QPushButton(QStringLiteral(" 确 定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral(" 取 消"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // Enter on a focused button clicks it (Enter in a field moves on, see eventFilter).
    for (QPushButton* b : {RzBitBtn1, RzBitBtn2}) {
        b->setAutoDefault(true);
        b->setMinimumWidth(90);
    }
    connect(RzBitBtn1, &QPushButton::clicked, this, &TfrmConnectSet::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TfrmConnectSet::RzBitBtn2Click);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addSpacing(12);
    buttons->addWidget(RzBitBtn2);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->addLayout(grid);
    layout->addSpacing(18);
    layout->addLayout(buttons);
    // The dialog takes the layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Sized before it is shown: a message shown while it opens (a damaged Sys.dll) runs before
    // the window system learns the size, and the dialog would stay at the default 640×480.
    adjustSize();
}

TfrmConnectSet::~TfrmConnectSet() = default;

void TfrmConnectSet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows the program asks for reload the fields; a spontaneous show, such as restoring
    // from minimised, keeps what was typed.
    if (!event->spontaneous())
        FormShow();
}

// Enter moves to the next field (from the password field to the OK button).
bool TfrmConnectSet::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Server name leads to database name, database name to password, and anything else
            // watched (the password field) to OK. Returning true consumes the key, so the default
            // button never fires from a field.
            QWidget* next = watched == rzedtServerName ? rzedtDBName
                            : watched == rzedtDBName   ? rzedtPWD
                                                       : static_cast<QWidget*>(RzBitBtn1);
            next->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmConnectSet::FormShow() {
    // Cleared first, so a missing or bad file leaves the fields blank rather than showing earlier
    // values.
    rzedtServerName->clear();
    rzedtDBName->clear();
    rzedtPWD->clear();
    try {
        // A missing file opens the dialog blank with no message, so a false from readTaggedFile
        // below can only mean a file without the tag.
        if (!QFile::exists(sysFile()))
            return;
        QByteArray plain;
        if (!readTaggedFile(plain)) {
            MessageBox::information(this, QStringLiteral("对不起,数据库连接参数文件格式错误!"));
            return;
        }
        rzedtServerName->setText(tarvo::GetParamValue(plain, QStringLiteral("DBServer")));
        rzedtDBName->setText(tarvo::GetParamValue(plain, QStringLiteral("DBName")));
        rzedtPWD->setText(tarvo::GetParamValue(plain, QStringLiteral("PWD")));
    } catch (...) {
        MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

void TfrmConnectSet::RzBitBtn1Click() {
    try {
        // Checks run in order (server empty, database empty, database not a plain name). The first
        // failure shows its message, focuses its field and returns without writing.
        if (rzedtServerName->text().trimmed().isEmpty()) {
            MessageBox::information(this, QStringLiteral("服务器名不能为空！"));
            rzedtServerName->setFocus();
            return;
        }
        if (rzedtDBName->text().trimmed().isEmpty()) {
            MessageBox::information(this, QStringLiteral("数据库名不能为空！"));
            rzedtDBName->setFocus();
            return;
        }
        // The check trims first, so " sales " passes while "my-db" fails with the reason from
        // DatabaseNameMessage.
        if (!IsPlainDatabaseName(rzedtDBName->text())) {
            MessageBox::information(this, DatabaseNameMessage(rzedtDBName->text()));
            rzedtDBName->setFocus();
            return;
        }
        QByteArray plain;
        // Starting from the existing decoded content keeps any other keys it holds; SetParamValue
        // replaces or adds only these three.
        if (!readTaggedFile(plain))
            plain.clear(); // a missing file or one without the tag is not reused
        // All three values are stored trimmed, the password included.
        plain = tarvo::SetParamValue(plain, QStringLiteral("DBServer"), rzedtServerName->text().trimmed());
        plain = tarvo::SetParamValue(plain, QStringLiteral("DBName"), rzedtDBName->text().trimmed());
        plain = tarvo::SetParamValue(plain, QStringLiteral("PWD"), rzedtPWD->text().trimmed());
        tarvo::EncodeParamFile(plain);
        tarvo::writePrivateFile(sysFile(), plain);
        MessageBox::information(this, QStringLiteral("设置参数成功!"));
        // Reached only after the write returns; any exception keeps the dialog open behind the
        // generic message.
        accept();
    } catch (...) {
        MessageBox::information(this, QStringLiteral("其它错误!"));
    }
}

void TfrmConnectSet::RzBitBtn2Click() {
    reject();
}
