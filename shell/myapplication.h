#pragma once

#include <QApplication>

class MainWindow;

// The application object; it adds the desktop's request to open a document.
class MyApplication : public QApplication
{
    Q_OBJECT
public:
    MyApplication(int& argc, char** argv);

    MainWindow* mainWindow = nullptr;

protected:
    bool event(QEvent* e) override;
};
