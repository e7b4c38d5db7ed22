/*
 * Asks for the pack settings before a forming run. The constructor fills the processor combo from
 * the stored external processor list, writes the PackSettings group into the widgets and shows the
 * subject of the certificate stored by hash. The certificate button replaces that choice.
 * Acceptance stores the hash, reads the widgets back into the group and saves it. The keys in
 * skipKeys are kept out of both the write into the widgets and the read from them.
 */
#include "packtransformdialog.h"
#include "ui_packtransformdialog.h"

#include "globalsettings.h"
#include "names.h"
#include "packtransformer.h"
#include "settingswidget.h"

#include <QPushButton>

namespace {

PackTransformDialog::MoreSettingsOpener& moreSettingsOpener()
{
    // One opener for the whole process, shared by every dialog; it stays empty until
    // setMoreSettingsOpener installs one.
    static PackTransformDialog::MoreSettingsOpener opener;
    return opener;
}

} // namespace

void PackTransformDialog::setMoreSettingsOpener(MoreSettingsOpener opener)
{
    moreSettingsOpener() = std::move(opener);
}

PackTransformDialog::PackTransformDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PackTransformDialog)
{
    skipKeys = { Key::deleteSigFiles, Key::deleteOldXml, Key::detectValidateError, Key::skipExistSigFiles,
        Key::renameXml, Key::certHash, Key::moveZip, Key::zipFolder };
    ui->setupUi(this);
    ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Checked once, here: an opener installed later enables only the dialogs built after it.
    ui->moreButton->setEnabled(bool(moreSettingsOpener()));

    // The very list the run chooses from, so an item never runs another processor.
    ui->procNumCombo->addItem(QStringLiteral("Внутренний"));
    QList<ExtProcPropsItem> processors;
    PackTransformer::loadExtProcLabelCommandList(processors);
    for (const ExtProcPropsItem& processor : qAsConst(processors))
        ui->procNumCombo->addItem(processor.label);

    SettingsWidget::writeWidget(mutableGst.group(Key::PackSettings), this, skipKeys);

    certHash = gst[Key::certHash].toByteArray();
    if (!certHash.isEmpty()) {
        cert = MyCertInfo::certFromHash(certHash, 0);
        // When the stored hash finds no certificate, certHash is still kept, so OK writes the same
        // hash back.
        if (!cert.subject.isEmpty())
            ui->certEdit->setText(cert.subject);
    }
}

PackTransformDialog::~PackTransformDialog()
{
    delete ui;
}

void PackTransformDialog::on_certButton_clicked()
{
    cert = MyCertInfo::certFromDialog(cert, this, false, 0);
    ui->certEdit->setText(cert.subject);
    certHash = cert.hash;
}

void PackTransformDialog::on_moreButton_clicked()
{
    if (moreSettingsOpener())
        moreSettingsOpener()(this);
}

void PackTransformDialog::on_PackTransformDialog_accepted()
{
    mutableGst[Key::certHash] = certHash;
    SettingsGroup& group = mutableGst.group(Key::PackSettings);
    SettingsWidget::readWidget(group, this, skipKeys);
    group.writeSettings();
}
