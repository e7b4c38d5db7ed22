#pragma once

#include <QLineEdit>

class MyGuidValidator;
class QPushButton;

// The GUID editor, with a "G" button that puts in a new one.
class MyGuidEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)

public:
    explicit MyGuidEdit(QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }

public slots:
    void generateGuid();
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    MyGuidValidator* m_validator;
    QPushButton* m_button;
};
