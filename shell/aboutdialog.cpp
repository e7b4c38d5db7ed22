/*
 * Builds the about box in code: a centred rich-text label inside a group box, above a centred OK
 * button. The label text holds a placeholder that is replaced by the program version at the end of
 * construction.
 */
#include "aboutdialog.h"

#include "helpers.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Marks the spot in the label text where the version is substituted after the text is set.
const QString versionPlaceholder = QStringLiteral("[%SV%]");

QString aboutText()
{
    // QString::arg replaces only markers with digits, so the version placeholder passes through
    // unchanged.
    const QString paragraph = QStringLiteral(
        "<p style=\"margin-top:12px; margin-bottom:12px;\"><span style=\"font-size:10pt;\">%1</span></p>");
    return QStringLiteral("<html><body>")
        + paragraph.arg(QStringLiteral("Программа <b>Verdano</b> предназначена для создания электронных "
                                       "XML-документов (XML-файлов) различной структуры, заданной в XML-схеме."))
        + paragraph.arg(QStringLiteral("Версия ") + versionPlaceholder) + QStringLiteral("</body></html>");
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QStringLiteral("О программе"));
    // Blocks input to every other window of the application while the box is shown.
    setWindowModality(Qt::ApplicationModal);
    resize(476, 716);
    setMaximumSize(600, 800);

    m_aboutLabel = new QLabel;
    m_aboutLabel->setObjectName(QStringLiteral("aboutLabel"));
    m_aboutLabel->setTextFormat(Qt::RichText);
    QFont font = m_aboutLabel->font();
    font.setPointSize(8);
    m_aboutLabel->setFont(font);
    m_aboutLabel->setAlignment(Qt::AlignCenter);
    m_aboutLabel->setWordWrap(true);
    // A wrapped label would otherwise shrink the box to a narrow column.
    m_aboutLabel->setMinimumWidth(400);
    m_aboutLabel->setText(aboutText());

    auto* box = new QGroupBox(QStringLiteral("О программе"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(m_aboutLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);

    // The version is HTML-escaped because the label is rich text, so any "<" or "&" in it appears
    // as written.
    m_aboutLabel->setText(m_aboutLabel->text().replace(versionPlaceholder, softwareVersion(true).toHtmlEscaped()));
    // Resizes to the layout's size hint for the final text, which may differ from the 476 by 716
    // set above.
    adjustSize();
}
