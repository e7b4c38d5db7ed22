#pragma once

#include <QPlainTextEdit>

// The multi-line text editor, always spell highlighted; it asks for the
// number of lines the display settings give multi-line inputs.
class MyTextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit MyTextEdit(QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    // Reached by Tab, its text is selected, so that typing replaces it.
    void focusInEvent(QFocusEvent* e) override;
};
