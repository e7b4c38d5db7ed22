#pragma once

#include "mycertinfo.h"

#include <QByteArray>
#include <QDialog>
#include <QSet>
#include <QString>

#include <functional>

namespace Ui {
class PackTransformDialog;
}

// The main switches of a forming run, asked before every run; OK writes them.
class PackTransformDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PackTransformDialog(QWidget* parent = nullptr);
    ~PackTransformDialog() override;

    // Opens the forming page of the program's settings dialog. The shell, which
    // owns that dialog, installs it; without one "Ещё..." stays disabled.
    using MoreSettingsOpener = std::function<void(QWidget* parent)>;
    static void setMoreSettingsOpener(MoreSettingsOpener opener);

private slots:
    void on_certButton_clicked();
    void on_moreButton_clicked();
    void on_PackTransformDialog_accepted();

private:
    Ui::PackTransformDialog* ui;
    QByteArray certHash;
    MyCertInfo cert;
    QSet<QString> skipKeys;
};
