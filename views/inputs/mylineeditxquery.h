#pragma once

#include "mylineedit.h"

class QPushButton;

// A text input whose value a query over the saved package can fill in: the
// "Q" button asks the view for the run's parameters, which come back to
// executeXQuery.
class MyLineEditXQuery : public MyLineEdit
{
    Q_OBJECT

public:
    MyLineEditXQuery(const QString& source, const QRegExp& rx, QWidget* parent = nullptr);

    QString source;
    QPushButton* button() const { return m_button; }

public slots:
    void executeXQuery(
        const QString& querySubPath, const QString& sourceFileName, const QString& formTableName, int rowNumber);

signals:
    void needXQueryParams();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QPushButton* m_button;
};
