#include "mainwindow.h"

// Placeholders of the document roads; each is replaced where its road is built.

void MainWindow::importOperation() {} // import plug-in operation

void MainWindow::loadPlugins() {} // import plug-ins
