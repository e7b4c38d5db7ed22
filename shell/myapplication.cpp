#include "myapplication.h"

#include "mainwindow.h"

#include <QFileOpenEvent>

MyApplication::MyApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool MyApplication::event(QEvent* e)
{
    if (e->type() == QEvent::FileOpen && mainWindow) {
        // Unlike the command line, an open from the desktop may drop a modified package.
        mainWindow->askToOpen(static_cast<QFileOpenEvent*>(e)->file());
        return true;
    }
    return QApplication::event(e);
}
