#include "mainwindow.h"

// Placeholders of the document roads; each is replaced where its road is built.

void MainWindow::openTransform() {} // open of a target-format file

void MainWindow::saveTransform() {} // forming

void MainWindow::settingsDialog() {} // settings command

void MainWindow::autoSpellCheckToggled(bool) {} // spell-check switch

void MainWindow::annexNotWatchToggled(bool) {} // attachment-watch switch

void MainWindow::about() {} // about box

void MainWindow::help() {} // help document

void MainWindow::activateIndex(MyIndex) {} // go to a cell

void MainWindow::importOperation() {} // import plug-in operation

void MainWindow::loadPlugins() {} // import plug-ins
