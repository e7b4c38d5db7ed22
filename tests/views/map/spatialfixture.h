#pragma once

// Hand-made coordinate and object tables for the map tests, filled from short
// row texts.

#include "../core/tabletrees.h"

#include <QStringList>

namespace SpatialFixture {

using Type = InputControl::InputType;

// Columns N (text), X, Y, R; coordinates of the given type and decimals.
inline FormTableControl* coordinateTable(
    AbstractControl* parent, const QString& name, Type coordType = Type::Float, int decimals = 2)
{
    using namespace TableTrees;
    FormTableControl* table = formTable(parent, name);
    table->spatial = true;
    table->nCol = 0;
    table->xCol = 1;
    table->yCol = 2;
    table->rCol = 3;
    input(table, QStringLiteral("N"));
    input(table, QStringLiteral("X"), coordType)->decimals = decimals;
    input(table, QStringLiteral("Y"), coordType)->decimals = decimals;
    input(table, QStringLiteral("R"), Type::Float)->decimals = decimals;
    return table;
}

struct Definitions
{
    FormTableControl* points; // a top-level coordinate table, two decimals
    FormTableControl* finePoints; // no rounding worth the name
    FormTableControl* intPoints; // integer coordinates
    FormTableControl* noRadius; // without a radius column
    FormTableControl* objects; // Name, Code and a nested coordinate table "Contour"
};

inline const Definitions& definitions()
{
    static const Definitions defs = [] {
        using namespace TableTrees;
        PackControl* root = pack(QStringLiteral("Map"));
        FormTableControl* points = coordinateTable(root, QStringLiteral("Pts"));
        FormTableControl* fine = coordinateTable(root, QStringLiteral("Fine"), Type::Float, 20);
        FormTableControl* ints = coordinateTable(root, QStringLiteral("Ints"), Type::Integer, 0);
        FormTableControl* noRadius = coordinateTable(root, QStringLiteral("NoR"));
        noRadius->rCol = -1;
        FormTableControl* objects = formTable(root, QStringLiteral("Objs"));
        objects->nCol = 0;
        input(objects, QStringLiteral("Name"));
        input(objects, QStringLiteral("Code"), Type::Integer);
        coordinateTable(objects, QStringLiteral("Contour"));
        initTree(root);
        return Definitions { points, fine, ints, noRadius, objects };
    }();
    return defs;
}

// Rows as texts: "x y" or "x y r", led by "#name" for a named point, or ""
// for an empty row; a word where a number belongs makes an invalid cell.
inline void fill(SingleTable* table, const QStringList& rows)
{
    const int first = table->rowCount;
    table->appendRows(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        QStringList words = rows.at(i).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (!words.isEmpty() && words.first().startsWith(QLatin1Char('#')))
            table->setData(first + i, table->control->nCol, words.takeFirst().mid(1));
        const int cols[] = { table->control->xCol, table->control->yCol, table->control->rCol };
        for (int w = 0; w < words.size() && w < 3; ++w) {
            if (cols[w] >= 0)
                table->setData(first + i, cols[w], words.at(w));
        }
    }
}

// A square contour with its first point repeated at the end.
inline QStringList square(double x, double y, double side)
{
    auto p = [](double a, double b) { return QStringLiteral("%1 %2").arg(a, 0, 'f', 2).arg(b, 0, 'f', 2); };
    return { p(x, y), p(x + side, y), p(x + side, y + side), p(x, y + side), p(x, y) };
}

} // namespace SpatialFixture
