#pragma once

#include <QColor>
#include <QDialog>
#include <QSet>
#include <QString>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QSplitter;
class QStackedWidget;

// Edits the program's settings groups, one page per group in the order of the
// settings store. Widgets are bound to keys by their object names.
class SettingsDialog : public QDialog
{
    Q_OBJECT
public:
    // Asks for a colour starting from the given one; an invalid colour means cancelled.
    using ColorChooser = std::function<QColor(const QColor& initial)>;

    explicit SettingsDialog(QWidget* parent = nullptr, int page = -1, bool singlePage = false);
    ~SettingsDialog() override;

    // Replaces the colour dialog (tests answer without a window); an empty chooser restores it.
    static void setColorChooser(ColorChooser chooser);

private slots:
    void on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous);
    void on_SettingsDialog_accepted();
    void colorButton_clicked();
    void colorAlphaSpinChanged_valueChanged(int i);

private:
    void setupForm();
    QWidget* displayPage();
    QWidget* annexPage();
    QWidget* packPage();
    QWidget* spatialPage();
    QWidget* behaviourPage();
    QWidget* tipPage();
    QWidget* imagePage();

    bool singlePage = false;
    QSet<QString> skipKeys;
    QListWidget* m_listWidget = nullptr;
    QStackedWidget* m_stackedWidget = nullptr;
    QSplitter* m_splitter = nullptr;
};
