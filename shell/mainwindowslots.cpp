#include "mainwindow.h"

#include <QDragEnterEvent>
#include <QDropEvent>

// Placeholders of the document roads; each is replaced where its road is built.

void MainWindow::openFileName(const QString&) {} // opening a package file

bool MainWindow::maybeSave() { return true; } // the save question

void MainWindow::clearClosingFile() {} // closing the current package

void MainWindow::newFile() {} // new package

void MainWindow::open() {} // open command

void MainWindow::closeFile() {} // close command

bool MainWindow::save() { return false; } // save command

bool MainWindow::saveAs() { return false; } // save-as command

void MainWindow::openRecentFile() {} // recent-files entry

void MainWindow::openTransform() {} // open of a target-format file

void MainWindow::saveTransform() {} // forming

void MainWindow::paste() {} // clipboard paste

void MainWindow::toggleView() {} // view toggle

void MainWindow::splitView(bool) {} // split view

void MainWindow::updateCurrentViews() {} // repaint after a display change

void MainWindow::groupTreeView(bool) {} // plain or grouped tree

void MainWindow::settingsDialog() {} // settings command

void MainWindow::autoSpellCheckToggled(bool) {} // spell-check switch

void MainWindow::annexNotWatchToggled(bool) {} // attachment-watch switch

void MainWindow::about() {} // about box

void MainWindow::help() {} // help document

void MainWindow::procCurrentTreeIndexChanged(QModelIndex, QModelIndex) {} // tree selection

void MainWindow::procCurrentTableRowsChanged() {} // rows of the shown table

void MainWindow::emptyWidgetLinkActivated(QString) {} // links of the empty pages

void MainWindow::procPackHolderStatusChanged() {} // modified mark

void MainWindow::activateIndex(MyIndex) {} // go to a cell

void MainWindow::importOperation() {} // import plug-in operation

void MainWindow::loadPlugins() {} // import plug-ins

void MainWindow::dragEnterEvent(QDragEnterEvent* event) { QMainWindow::dragEnterEvent(event); } // dropped files

void MainWindow::dropEvent(QDropEvent* event) { QMainWindow::dropEvent(event); } // dropped files
