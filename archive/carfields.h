#pragma once
// The archive card as a table: every field with its caption, kind, width, required message and
// place (left column, right column, insurance rows), the tblcar column it shows and saves, and the
// range of the number fields. The card (TFmcarinfo) is built from it.

#include "core/screen/fieldpanel.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace archive {

struct CardField {
    tarvo::screen::Field field; // column 0: left, 1: right; insurance fields flow four to a row
    QString column;             // column of tblcar and parameter of provtblcar_add
    double maximum = 0;         // number fields: the largest value (the smallest is 0)
};

// The left column top to bottom, the right column, then the insurance block row by row (policy
// number, amount, insurer, expiry date). Enter follows this order.
const QList<CardField>& cardFields();
const CardField* cardField(const QString& name);

// The required fields in the order the save checks them.
const QStringList& requiredOrder();

// Parameters of provtblcar_add after @bs, in call order, each the column of a card field (or
// opertor, filled with the user's name).
const QStringList& saveParameters();

} // namespace archive
