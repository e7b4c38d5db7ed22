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
};
