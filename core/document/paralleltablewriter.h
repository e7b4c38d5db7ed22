#pragma once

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

private:
    int m_formers;
    int m_pieceCells;
};
