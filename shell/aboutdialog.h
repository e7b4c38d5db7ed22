#pragma once

#include <QDialog>

class QLabel;

// The box that names the program and its version.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

private:
    QLabel* m_aboutLabel = nullptr;
};
