/*
 * Builds the filter dialog: a grid with a code range, a name field and a pinyin field, plus 确 定
 * and 取 消 buttons. On 确 定 it turns the trimmed entries into one condition text, which Filter()
 * returns. 取 消 empties the stored condition before rejecting, so Filter() read after a cancel is
 * empty even if 确 定 was pressed earlier.
 */
#include "refdata/unitfilter.h"

#include "core/dm.h"
#include "core/screen/parts.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBaseFilter::TfrmBaseFilter(const QString& category, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmBaseFilter"));
    setWindowTitle(category + QStringLiteral("〖过滤窗体〗"));

    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    const auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    rzedtCodeStart = edit("rzedtCodeStart");
    rzedtCodeEnd = edit("rzedtCodeEnd");
    rzedtName = edit("rzedtName");
    rzedtPYCode = edit("rzedtPYCode");
    using tarvo::screen::makeCaptionLabel;
    grid->addWidget(makeCaptionLabel(QStringLiteral("单位编码："), rzedtCodeStart, this), 0, 0,
                    Qt::AlignRight);
    grid->addWidget(rzedtCodeStart, 0, 1);
    // The end field's only neighbour is the dash label, not a caption, so it gets its own name for
    // screen readers here.
    tarvo::screen::nameForScreenReaders(rzedtCodeEnd, QStringLiteral("单位编码止"));
    grid->addWidget(new QLabel(QStringLiteral("─"), this), 0, 2, Qt::AlignCenter);
    grid->addWidget(rzedtCodeEnd, 0, 3);
    grid->addWidget(makeCaptionLabel(QStringLiteral("单位名称："), rzedtName, this), 1, 0, Qt::AlignRight);
    grid->addWidget(rzedtName, 1, 1, 1, 3);
    grid->addWidget(makeCaptionLabel(QStringLiteral("拼音简码："), rzedtPYCode, this), 2, 0, Qt::AlignRight);
    grid->addWidget(rzedtPYCode, 2, 1, 1, 3);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("确 定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取 消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &TfrmBaseFilter::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        m_filter.clear();
        reject();
    });
    // The dialog is at least 380 pixels wide, takes whatever height the layout needs, and cannot
    // be resized.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

void TfrmBaseFilter::btnOKClick() {
    const QString start = rzedtCodeStart->text().trimmed();
    const QString end = rzedtCodeEnd->text().trimmed();
    const QString name = rzedtName->text().trimmed();
    const QString pinyin = rzedtPYCode->text().trimmed();
    QString filter;
    // Only the filled ends of the code range take part. An end alone gives " AND cCode<='0005'", a
    // start alone gives " AND cCode>='0002'", and both give BETWEEN with the start first, so a
    // start above the end matches no code. Neither adds nothing.
    if (start.isEmpty() && !end.isEmpty())
        filter = QStringLiteral(" AND cCode<=") + QuotedStr(end);
    else if (!start.isEmpty() && end.isEmpty())
        filter = QStringLiteral(" AND cCode>=") + QuotedStr(start);
    else if (!start.isEmpty())
        filter = QStringLiteral(" AND cCode BETWEEN ") + QuotedStr(start) + QStringLiteral(" AND ") +
                 QuotedStr(end);
    // The name and pinyin conditions are appended independently of the range. Each part begins
    // with " AND ", so all filled parts chain together and the whole text can follow the list's
    // own condition.
    if (!name.isEmpty())
        filter += QStringLiteral(" AND cName like ") + QuotedLike(name);
    if (!pinyin.isEmpty())
        filter += QStringLiteral(" AND cPYCode like ") + QuotedLike(pinyin);
    m_filter = filter;
    accept();
}
