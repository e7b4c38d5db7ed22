#pragma once

#include <QPlainTextEdit>

// A one-line text editor with spell highlighting, for text inputs that ask
// for spell checking: it looks and sizes like a line edit, keeps spaces
// single, and turns pasted lines into one.
class OneLineEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit OneLineEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
};
