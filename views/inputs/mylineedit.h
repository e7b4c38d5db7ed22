#pragma once

#include <QLineEdit>

class MyTextValidator;

// The line editor of free text. Its validator shapes typing and the Enter key,
// but is off while the focus leaves, so leaving commits whatever is typed.
class MyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyLineEdit(const QRegExp& rx, QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;

private:
    MyTextValidator* m_validator;
};
