#pragma once

#include <QDate>
#include "celleditor.h"

#include <QLineEdit>

class MyDateValidator;
class QAbstractItemModel;
class QCalendarWidget;
class QModelIndex;
class QPushButton;

// The date editor: a line edit in a short date format, stepping a section
// with the arrow keys, with a calendar behind its "D" button.
class MyDateEdit : public QLineEdit, public CellEditor
{
    Q_OBJECT

public:
    explicit MyDateEdit(QWidget* parent = nullptr);

    // The format of the editor's text: the user's short date format while the
    // views show user data, else the stored form.
    static QString localeDateFormat();

    QDate date();
    QString dateFormat() const { return m_dateFormat; }
    void interpretText();
    void incDecSection(int pos, bool up);
    void setDateFormat(const QString& format);
    void updateDateFormatFromLocale();
    void clear();

    QPushButton* button() const { return m_button; }
    QCalendarWidget* calendar() const { return m_calendar; }

public slots:
    void setDate(const QDate& date);
    void showCalendar();

signals:
    void dateChanged(QDate date);

protected:
    // The text completed as leaving the field completes it.
    QVariant valueToCommit() override;
    QString keptReason(const QString& held) const override;
    QString shownText() const override { return text(); }
    QString takeRefusal() override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    // The forms a date is typed in, for the status line.
    QString formsText() const;

    QDate m_date;
    QString m_dateFormat;
    MyDateValidator* m_validator;
    QPushButton* m_button;
    QCalendarWidget* m_calendar;
};
