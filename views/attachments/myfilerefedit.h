#pragma once

#include <QLineEdit>
#include <QStringList>

class QPushButton;

// The attachment file editor: its ".." button chooses files, which are copied
// into the package's attachment place; the first goes into this cell, the
// others are handed on to become new rows.
class MyFileRefEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit MyFileRefEdit(QWidget* parent = nullptr);

    // Asks the user for files; the default shows the file dialog, a test puts
    // its own answer here. Cancelling gives an empty list.
    using ChooseFiles = QStringList (*)(
        QWidget* parent, const QString& title, const QString& folder, const QString& filter, bool single);
    static ChooseFiles s_chooseFiles;

    bool singleFile = false;
    bool isSelecting() const { return selecting; }
    QPushButton* button() const { return m_button; }

public slots:
    void selectFile();

signals:
    void hasExtraFiles(QStringList extraFiles);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    bool selecting = false;
    QPushButton* m_button;
};
