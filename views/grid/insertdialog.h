#pragma once

#include <QDialog>

// Asks where to insert rows (above or below the selection, or at the end) and,
// when asked with a count, how many.
class InsertDialog : public QDialog
{
    Q_OBJECT
public:
    enum InsertType { InsertAbove = 0, InsertBelow = 1, InsertAtEnd = 2 };
    Q_ENUM(InsertType)

    InsertDialog(bool withCount, QWidget* parent);

    InsertType insertPosition() const;
    int numLines() const;

    // Runs the dialog modally; false when the user cancelled. The default answer
    // of the editing commands' insert question.
    static bool ask(bool withCount, QWidget* parent, InsertType* position, int* count);
};
