#pragma once

#include "celleditor.h"

#include <QLineEdit>

class MyGuidValidator;
class QAbstractItemModel;
class QModelIndex;
class QPushButton;

// The GUID editor, with a "G" button that puts in a new one.
class MyGuidEdit : public QLineEdit, public CellEditor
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
    QVariant valueToCommit() override { return text(); }
    QString keptReason(const QString& held) const override;
    QString shownText() const override { return text(); }
    QString takeRefusal() override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The form of a GUID, for the status line.
    static QString guidForm();

    MyGuidValidator* m_validator;
    QPushButton* m_button;
};
