#pragma once

#include <QVector>

class NestTable;
class XmlBlockWriter;

// Saves a large table with several threads: each forms a run of rows into a piece of
// its own, and the pieces reach the writer in their order, so the file holds the bytes
// the table's writer would write alone. The tables are only read meanwhile.
class ParallelTableWriter
{
public:
    // formers: threads that form pieces; fewer than two write every table directly.
    // pieceCells: about how many cells, nested rows' cells included, a piece holds.
    explicit ParallelTableWriter(int formers = idealFormers(), int pieceCells = 4096);

    // As NativeTableWriter::writeTable in the file's form.
    bool writeTable(XmlBlockWriter& writer, const NestTable* table) const;

    // What the machine has beside the thread that waits for the pieces and the one
    // that writes the file.
    static int idealFormers();

    // Whether the tables written hold at least this many cells, counted as pieces count
    // them: a row's cells and the rows of its nested tables one level down.
    static bool holdCells(const QVector<NestTable*>& tables, qint64 cells);
    // Below about this many cells (some 10 MB of file) formers and a write-behind device
    // cost more than they save: threads, and the fresh memory their pieces need, are
    // dear to start, above all at a process's first save, and on a busy machine every
    // hand-off waits for a core. Above it, formers win even against a warm single thread.
    static constexpr qint64 helpedCells = 192 * 1024;

private:
    int m_formers;
    int m_pieceCells;
};
