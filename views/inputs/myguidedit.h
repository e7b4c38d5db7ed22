#pragma once

#include <QLineEdit>

class MyGuidValidator;
class QAbstractItemModel;
class QModelIndex;
class QPushButton;

// The GUID editor, with a "G" button that puts in a new one.
class MyGuidEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText USER true)

public:
    explicit MyGuidEdit(QWidget* parent = nullptr);

    QPushButton* button() const { return m_button; }
    // Writes the text to the cell; what is no GUID yet is kept there as typed,
    // marked, and told on the status line.
    void commitTo(QAbstractItemModel* cells, const QModelIndex& index);

public slots:
    void generateGuid();
    void setText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The form of a GUID, for the status line.
    static QString guidForm();

    MyGuidValidator* m_validator;
    QPushButton* m_button;
};
