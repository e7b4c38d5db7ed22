#pragma once

#include <QLineEdit>

class MyTextValidator;
class QAbstractItemModel;
class QModelIndex;

// The line editor of free text. Its validator shapes typing and the Enter key,
// but is off while the focus leaves, so leaving commits whatever is typed.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyLineEdit(const QRegExp& rx, QWidget* parent = nullptr);

    // Writes the text to the cell; text the input's pattern does not take is
    // kept there, marked, and told on the status line.
    void commitTo(QAbstractItemModel* cells, const QModelIndex& index);

protected:
    bool event(QEvent* e) override;
    // A character the pattern refuses, and Return over text it does not take
    // yet, are told on the status line.
    void keyPressEvent(QKeyEvent* e) override;

private:
    MyTextValidator* m_validator;
};
