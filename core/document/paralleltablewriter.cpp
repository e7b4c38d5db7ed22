/*
 * Splits a table's rows into pieces of about m_pieceCells cells and starts m_formers threads that
 * each write one piece's rows into a pooled buffer of their own. The calling thread takes the
 * pieces strictly in order and passes their bytes to the file's writer between the table's start
 * and end tags. One mutex and condition variable guard everything shared: the pieces, the next
 * piece to hand out, how many the writer has taken, and the stop flag. Formers may form a piece
 * only while it lies within a window past the last piece taken.
 */
#include "paralleltablewriter.h"

#include "blockpool.h"
#include "formtablecontrol.h"
#include "names.h"
#include "nativetablewriter.h"
#include "nesttable.h"
#include "xmlblockwriter.h"

#include <QThread>
#include <QVector>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Cells a row brings, its nested tables' rows one level down included.
int rowCells(const NestTable* table, int row)
{
    // The +1 is added to each row's column count, and nested rows are weighed the same way. For
    // example, 3 columns plus a nested table of 2 rows × 4 columns gives 4 + 2×5 = 14.
    int cells = table->colCount + 1;
    const int nestedCount = table->control->nestedFormTables.size();
    for (int k = 0; k < nestedCount; ++k) {
        if (const NestTable* child = table->nestedChild(row, k))
            cells += child->rowCount * (child->colCount + 1);
    }
    return cells;
}

// The first row of each piece of about pieceCells cells.
QVector<int> pieceStarts(const NestTable* table, int pieceCells)
{
    QVector<int> starts;
    int cells = 0;
    // A piece closes once its total reaches pieceCells, so it can run one row over. With
    // pieceCells 10 and rows of 4 cells, the starts are 0, 3, 6 and so on. An empty table gives no
    // starts.
    for (int row = 0; row < table->rowCount; ++row) {
        if (cells == 0)
            starts.append(row);
        cells += rowCells(table, row);
        if (cells >= pieceCells)
            cells = 0;
    }
    return starts;
}

struct Piece
{
    QByteArray bytes;
    bool formed = false;
    bool failed = false;
};

} // namespace

ParallelTableWriter::ParallelTableWriter(int formers, int pieceCells)
    : m_formers(formers)
    , m_pieceCells(qMax(1, pieceCells))
{ }

int ParallelTableWriter::idealFormers()
{
    // For example, 8 threads give 6, which is capped to 4. Two threads or fewer give 0, so every
    // table is written directly.
    return qBound(0, QThread::idealThreadCount() - 2, 4);
}

bool ParallelTableWriter::holdCells(const QVector<NestTable*>& tables, qint64 cells)
{
    // Counted only as far as the answer needs: a save pays for the count too.
    qint64 counted = 0;
    for (const NestTable* table : tables) {
        // Null and ref tables add nothing. The count stops as soon as it reaches cells, and may
        // pass it by up to one row.
        if (!table || table->control->ref)
            continue;
        for (int row = 0; row < table->rowCount && counted < cells; ++row)
            counted += rowCells(table, row);
    }
    return counted >= cells;
}

bool ParallelTableWriter::writeTable(XmlBlockWriter& writer, const NestTable* table) const
{
    if (m_formers < 2 || table->control->ref || table->empty)
        return NativeTableWriter::writeTable(writer, table, false);
    const QVector<int> starts = pieceStarts(table, m_pieceCells);
    // A single piece would only add thread overhead.
    if (starts.size() < 2)
        return NativeTableWriter::writeTable(writer, table, false);

    writer.writeStartElement(TagName::FormTableTag);
    writer.writeAttribute(AttrName::NameAttr, table->control->name);
    // Pieces are formed at this depth, so their indentation matches what a direct write would
    // give.
    const int depth = writer.depth();
    const int count = starts.size();
    std::vector<Piece> pieces(static_cast<size_t>(count));
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    int taken = 0;
    bool stop = false;
    // Formers run at most this far ahead of the writer, so memory stays bounded.
    const int window = m_formers + 2;
    auto form = [&] {
        for (;;) {
            int index;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // With 4 formers the window is 6: before the writer takes piece 0, only pieces 0
                // through 5 can be handed out.
                changed.wait(lock, [&] { return stop || next >= count || next < taken + window; });
                if (stop || next >= count)
                    return;
                index = next++;
            }
            // The bytes of pieces already written are formed into again.
            XmlBlockWriter pieceWriter(writer.indentWidth(), BlockPool::instance().take());
            pieceWriter.setOuterDepth(depth);
            // The last piece runs to the table's final row.
            const int end = index + 1 < count ? starts.at(index + 1) : table->rowCount;
            const bool written = NativeTableWriter::writeRows(pieceWriter, table, starts.at(index), end, false);
            QByteArray bytes = pieceWriter.takeFormed();
            {
                std::lock_guard<std::mutex> lock(mutex);
                Piece& piece = pieces[size_t(index)];
                piece.bytes = std::move(bytes);
                piece.formed = true;
                piece.failed = !written;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> formers;
    for (int i = 0; i < m_formers; ++i)
        formers.emplace_back(form);
    bool written = true;
    // The first failed piece or write ends the loop. The stop flag then sends formers home after
    // the piece each is forming.
    for (int i = 0; i < count && written; ++i) {
        QByteArray bytes;
        {
            std::unique_lock<std::mutex> lock(mutex);
            Piece& piece = pieces[size_t(i)];
            changed.wait(lock, [&] { return piece.formed; });
            bytes = std::move(piece.bytes);
            written = !piece.failed;
            // Raising taken frees a window slot. The notify after unlocking wakes the formers
            // waiting on it.
            taken = i + 1;
        }
        changed.notify_all();
        written = written && writer.writeFormed(std::move(bytes));
        BlockPool::instance().give(bytes);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& former : formers)
        former.join();
    // On failure the table's end tag is left unwritten.
    if (!written)
        return false;
    writer.writeEndElement();
    return !writer.hasError();
}
