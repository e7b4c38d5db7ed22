#pragma once

#include "formtablecontrol.h"
#include "inputcontrol.h"
#include "nesttable.h"
#include "packcontrol.h"
#include "procstatus.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QTextStream>
#include <QVariant>

#include <algorithm>
#include <functional>

#include <time.h>

// The middle of the values, the mean of the two middle ones for an even count; 0 for none.
template <typename Values>
double median(Values values)
{
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? double(values[n / 2]) : (double(values[n / 2 - 1]) + double(values[n / 2])) / 2;
}

// The processor time of the whole process so far, in ms.
inline double processCpuMs()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The machine's load over the last minute, to stand beside every figure.
inline double loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').value(0).toDouble() : -1;
}

// A column of a hand-made definition tree; floats get two decimals.
inline InputControl* addInput(AbstractControl* parent, const char* name, InputControl::InputType type)
{
    auto* input = new InputControl(parent);
    input->name = QString::fromLatin1(name);
    input->inputType = type;
    if (type == InputControl::InputType::Float)
        input->decimals = 2;
    return input;
}

// What the structure reader does once a subtree is read: children first.
inline void initTree(AbstractControl* node)
{
    for (AbstractControl* child : node->children)
        initTree(child);
    node->initControl();
}

// Rows for the plain table of makeDefinitions(): by edits, every cell modified,
// or inside the loading bracket, as a package file fills it.
enum class FillBy { Edits, Loading };
inline void fillPlain(NestTable& table, int rows, FillBy by)
{
    if (by == FillBy::Loading)
        table.startLoading();
    table.appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        table.setData(r, 0, QStringLiteral("row %1").arg(r));
        table.setData(r, 1, r);
        table.setData(r, 2, r * 0.5);
        table.setData(r, 3, QStringLiteral("note"));
    }
    if (by == FillBy::Loading)
        table.finishLoading();
}

// Objects of makeDefinitions(), each with three edited points.
inline void fillObjects(NestTable& table, int rows)
{
    table.appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        table.setData(r, 0, QStringLiteral("object %1").arg(r));
        table.setData(r, 1, r);
        NestTable* points = table.nestedChild(r, 0);
        points->appendRows(3);
        for (int p = 0; p < 3; ++p) {
            points->setData(p, 0, QStringLiteral("p%1").arg(p));
            points->setData(p, 1, 100.0 + p);
            points->setData(p, 2, 200.0 + p);
        }
    }
}

// Nanoseconds per call, the best of several rounds.
inline double perCall(int calls, const std::function<void(int)>& call)
{
    double best = 1e300;
    for (int round = 0; round < 7; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i)
            call(i);
        best = std::min(best, double(timer.nsecsElapsed()) / calls);
    }
    return best;
}

// Edits go to 64 rows spread over the whole table, so that both sizes touch the
// same amount of memory per round and only the upkeep's own work differs.
inline int spreadRow(int i, int rows)
{
    return (i % 64) * (rows / 64) + 1;
}

// Edits that take the cells and rows of the nested coordinate tables through invalid
// and empty and back, spread over an object table; nanoseconds per edit.
inline double nestedEditCost(NestTable* table, int rows)
{
    const QVariant values[] = { QStringLiteral("1.5"), QStringLiteral("abc"), QVariant(), QStringLiteral("2.5") };
    return perCall(30000, [&](int i) {
        NestTable* points = table->nestedChild(spreadRow(i, rows), 0);
        const int step = i / 64;
        points->setData(step % 3, 1 + step % 2, values[step % 4]);
    });
}

// One object with an invalid point appended at the end and removed again; nanoseconds each.
inline double appendRemoveObjectCost(NestTable* table)
{
    return perCall(20000, [&](int) {
        table->appendRows(1);
        NestTable* points = table->nestedChild(table->rowCount - 1, 0);
        points->appendRows(1);
        points->setData(0, 1, QStringLiteral("abc"));
        table->removeRows(table->rowCount - 1, 1);
    });
}

// A plain table, an object table owning a coordinate table, and an object table keyed by a
// GUID owning another.
struct Definitions
{
    FormTableControl* plain;
    FormTableControl* object;
    FormTableControl* guidObject;
};

// The definition tree lives as long as the process, as in the program.
inline Definitions makeDefinitions()
{
    auto* pack = new PackControl(nullptr);
    pack->name = QStringLiteral("Bench");
    auto* plain = new FormTableControl(pack);
    plain->name = QStringLiteral("Plain");
    addInput(plain, "Name", InputControl::InputType::Text);
    addInput(plain, "Count", InputControl::InputType::Integer);
    addInput(plain, "Sum", InputControl::InputType::Float);
    addInput(plain, "Note", InputControl::InputType::Text);
    auto* object = new FormTableControl(pack);
    object->name = QStringLiteral("Objects");
    addInput(object, "Name", InputControl::InputType::Text);
    addInput(object, "Code", InputControl::InputType::Integer);
    auto* points = new FormTableControl(object);
    points->name = QStringLiteral("Points");
    points->spatial = true;
    addInput(points, "N", InputControl::InputType::Text);
    addInput(points, "X", InputControl::InputType::Float);
    addInput(points, "Y", InputControl::InputType::Float);
    auto* guidObject = new FormTableControl(pack);
    guidObject->name = QStringLiteral("GuidObjects");
    addInput(guidObject, "Id", InputControl::InputType::Guid);
    auto* guidPoints = new FormTableControl(guidObject);
    guidPoints->name = QStringLiteral("GuidPoints");
    addInput(guidPoints, "Id", InputControl::InputType::Guid);
    initTree(pack);
    return { plain, object, guidObject };
}

// A table of one cost at a smaller and a larger size, with their ratio.
class RatioTable
{
public:
    RatioTable(const QString& title, const QString& small, const QString& large)
        : m_out(stdout)
    {
        m_out << QStringLiteral("%1 %2 %3 %4\n")
                     .arg(title, -34)
                     .arg(small, 12)
                     .arg(large, 14)
                     .arg(QStringLiteral("ratio"), 7);
    }

    void line(const QString& what, double small, double large)
    {
        m_out << QStringLiteral("%1 %2 %3 %4\n")
                     .arg(what, -34)
                     .arg(QStringLiteral("%1 ns").arg(small, 0, 'f', 0), 12)
                     .arg(QStringLiteral("%1 ns").arg(large, 0, 'f', 0), 14)
                     .arg(large / small, 7, 'f', 2);
        m_out.flush();
    }

    void note(const QString& text) { m_out << text << '\n'; }

private:
    QTextStream m_out;
};
