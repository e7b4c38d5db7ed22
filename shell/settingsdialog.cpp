/*
 * Builds the settings dialog: a list of page titles beside a stack of seven pages, kept in step
 * through an auto-connected list slot. Every editing widget's object name is the settings key plus
 * a suffix ("Box", "Edit", "Spin", "Button", "AlphaSpin"), which lets SettingsWidget fill the
 * pages from the global groups and read them back, and lets the colour slots find a button's
 * field. Colours are held only in a read-only field's palette. The constructor fills the pages
 * before it connects the colour handlers. Accepting the dialog copies the pages back and writes
 * the settings. The chosen page, the window size and the splitter state persist in QSettings
 * between openings.
 */
#include "settingsdialog.h"

#include "globalsettings.h"
#include "names.h"
#include "settingswidget.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// QSettings keys for the dialog's own state, kept apart from the settings groups it edits.
const QString pageKey = QStringLiteral("settingsDialogPage");
const QString sizeKey = QStringLiteral("settingsDialogSize");
const QString splitterKey = QStringLiteral("settingsSplitterState");
const int colourWidgetWidth = 140;

// A function-local static, so one chooser is shared by every dialog and lasts for the whole run;
// setColorChooser replaces it.
SettingsDialog::ColorChooser& colorChooser()
{
    static SettingsDialog::ColorChooser chooser;
    return chooser;
}

// Uses the installed chooser when one is set, else the standard colour dialog, which returns an
// invalid colour on cancel.
QColor chooseColor(const QColor& initial)
{
    if (colorChooser())
        return colorChooser()(initial);
    return QColorDialog::getColor(initial, nullptr);
}

// Sets a fresh default palette with only Base changed, so the field's whole palette is replaced
// and Base holds the shown colour.
void showColor(QLineEdit* field, const QColor& color)
{
    QPalette palette;
    palette.setBrush(QPalette::Base, QBrush(color));
    field->setPalette(palette);
}

// The object name is the key plus "Box"; the page builders pass settings keys, so each check box
// stands for one setting.
QCheckBox* checkBox(const QString& key, const QString& text, const QString& hint = QString())
{
    auto* box = new QCheckBox(text);
    box->setObjectName(key + QStringLiteral("Box"));
    box->setToolTip(hint);
    return box;
}

QLineEdit* lineEdit(const QString& key, const QString& hint)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(key + QStringLiteral("Edit"));
    edit->setToolTip(hint);
    return edit;
}

// Takes a full object name, not a key, so callers can pick a suffix; keySpin adds "Spin", and the
// alpha boxes use "AlphaSpin" instead.
QSpinBox* spinBox(const QString& name, int minimum, int maximum, int step = 1, const QString& hint = QString())
{
    auto* spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setSingleStep(step);
    spin->setToolTip(hint);
    return spin;
}

QSpinBox* keySpin(const QString& key, int minimum, int maximum, int step = 1, const QString& hint = QString())
{
    return spinBox(key + QStringLiteral("Spin"), minimum, maximum, step, hint);
}

// The colour itself lives in the field's palette, which the binding reads back.
QLineEdit* colourField(const QString& key, bool plainCursor)
{
    // Read-only and unfocusable, so the colour changes only through its button or the matching
    // alpha box.
    auto* field = new QLineEdit;
    field->setObjectName(key + QStringLiteral("Edit"));
    field->setReadOnly(true);
    field->setFocusPolicy(Qt::NoFocus);
    field->setMaximumWidth(colourWidgetWidth);
    // The cell look boxes pass true to show an arrow cursor and refuse drops; the spatial fields
    // keep the line edit's defaults.
    if (plainCursor) {
        field->setCursor(Qt::ArrowCursor);
        field->setAcceptDrops(false);
    }
    return field;
}

QPushButton* colourButton(const QString& key)
{
    auto* button = new QPushButton(QStringLiteral("Выбрать..."));
    // The name is the key plus "Button", six characters that colorButton_clicked chops off again
    // to find the field named key plus "Edit".
    button->setObjectName(key + QStringLiteral("Button"));
    button->setMaximumWidth(colourWidgetWidth);
    button->setAutoDefault(false); // Return keeps meaning OK
    return button;
}

QGroupBox* groupBox(const QString& title, QLayout* layout)
{
    auto* box = new QGroupBox(title);
    box->setLayout(layout);
    return box;
}

// The trailing stretch keeps the group boxes at the top of the page, whatever the window height.
QWidget* page(const QList<QGroupBox*>& boxes)
{
    auto* widget = new QWidget;
    auto* layout = new QVBoxLayout(widget);
    for (QGroupBox* box : boxes)
        layout->addWidget(box);
    layout->addStretch(1);
    return widget;
}

// Only a layout is returned; groupBox takes ownership of it.
QVBoxLayout* column(const QList<QWidget*>& widgets)
{
    auto* layout = new QVBoxLayout;
    for (QWidget* w : widgets)
        layout->addWidget(w);
    return layout;
}

// One look of cells (modified, invalid or empty): background, text colour and font.
QGroupBox* cellLookBox(const QString& title, const QString& prefix, const QString& backHint, const QString& textHint)
{
    // Names come from the prefix: with prefix "modified" the first check box is
    // "modifiedBackColorUseBox", its field "modifiedBackColorEdit" and its button
    // "modifiedBackColorButton".
    auto* grid = new QGridLayout;
    const QString back = prefix + QStringLiteral("BackColor");
    const QString text = prefix + QStringLiteral("TextColor");
    grid->addWidget(checkBox(back + QStringLiteral("Use"), QStringLiteral("Цвет фона применить:"), backHint), 0, 0);
    grid->addWidget(colourField(back, true), 0, 1);
    grid->addWidget(colourButton(back), 0, 2);
    grid->addWidget(checkBox(text + QStringLiteral("Use"), QStringLiteral("Цвет текста применить:"), textHint), 1, 0);
    grid->addWidget(colourField(text, true), 1, 1);
    grid->addWidget(colourButton(text), 1, 2);
    auto* fonts = new QHBoxLayout;
    fonts->addWidget(checkBox(prefix + QStringLiteral("TextBold"), QStringLiteral("Жирный шрифт")));
    fonts->addWidget(checkBox(prefix + QStringLiteral("TextItalic"), QStringLiteral("Наклонный шрифт")));
    fonts->addStretch(1);
    grid->addLayout(fonts, 2, 0, 1, 3);
    // Column 3 is empty; giving it all the extra width keeps the check boxes, fields and buttons
    // at their natural size.
    grid->setColumnStretch(3, 1);
    return groupBox(title, grid);
}

// %1 takes the kind of cell and %2 the part coloured, background or text, in that order.
QString useColourHint(const QString& cells, const QString& what)
{
    return QStringLiteral("Если указано, то для отображения %1 ячеек будет применен следующий цвет %2, "
                          "иначе используется заданный в системе по умолчанию")
        .arg(cells, what);
}

} // namespace

// The chooser applies to every dialog created after this, and to open ones at their next colour
// click.
void SettingsDialog::setColorChooser(ColorChooser chooser)
{
    colorChooser() = std::move(chooser);
}

// The skip keys are exactly the pack settings with no widget on the pack page, so SettingsWidget
// leaves them alone both ways.
SettingsDialog::SettingsDialog(QWidget* parent, int page, bool singlePage)
    : QDialog(parent)
    , singlePage(singlePage)
    , skipKeys({Key::preChecks, Key::transformXml, Key::validateXml, Key::signFiles, Key::zipFiles,
                Key::stopOnError, Key::procNum, Key::certHash})
{
    setupForm();

    // page below zero means the page is read from QSettings; either value is clamped to the pages
    // present, so a stored 9 with seven pages opens page 6, and a negative value opens page 0.
    const int pageCount = m_stackedWidget->count();
    int current = page >= 0 ? page : QSettings().value(pageKey, 0).toInt();
    if (current > pageCount - 1)
        current = pageCount - 1;
    if (current < 0)
        current = 0;
    // The list slot is already connected by setupForm, so this call also switches the stack to the
    // chosen page.
    m_listWidget->setCurrentRow(current);

    // Only indexes that exist both as pages and as groups are filled.
    const int groupCount = qMin(pageCount, gst.groupCount());
    // In single-page mode every other title is hidden and only the shown page gets values.
    if (singlePage) {
        for (int i = 0; i < m_listWidget->count(); ++i)
            m_listWidget->setRowHidden(i, i != current);
        if (current < groupCount)
            SettingsWidget::writeWidget(gst.groupAt(current), m_stackedWidget->widget(current), skipKeys);
    } else {
        for (int i = 0; i < groupCount; ++i)
            SettingsWidget::writeWidget(gst.groupAt(i), m_stackedWidget->widget(i), skipKeys);
    }

    // Connected only now, so filling the widgets changes no colour.
    for (QPushButton* button : m_stackedWidget->findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, &SettingsDialog::colorButton_clicked);
    // Alpha boxes are found by name, since their names end in "AlphaSpin" rather than key plus
    // "Spin".
    const QRegularExpression alphaName(QStringLiteral("^.+AlphaSpin$"));
    for (QSpinBox* spin : m_stackedWidget->findChildren<QSpinBox*>(alphaName)) {
        connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
                &SettingsDialog::colorAlphaSpinChanged_valueChanged);
    }

    QSettings settings;
    // A first opening, with nothing stored, gets 1024 by 768; an empty stored splitter state is
    // refused by restoreState, leaving the stretch factors set in setupForm.
    resize(settings.value(sizeKey, QSize(1024, 768)).toSize());
    m_splitter->restoreState(settings.value(splitterKey).toByteArray());
}

// Size and splitter state are saved on every close; the page only in full mode, so a single-page
// opening leaves the remembered page alone.
SettingsDialog::~SettingsDialog()
{
    QSettings settings;
    settings.setValue(sizeKey, size());
    settings.setValue(splitterKey, m_splitter->saveState());
    if (!singlePage)
        settings.setValue(pageKey, m_listWidget->currentRow());
}

// Builds the widgets only; values are filled in by the constructor afterwards.
void SettingsDialog::setupForm()
{
    setObjectName(QStringLiteral("SettingsDialog"));
    setWindowTitle(QStringLiteral("Настройки"));

    m_listWidget = new QListWidget;
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_stackedWidget = new QStackedWidget;
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    // Titles and pages are added in pairs, so list row i and stack index i are always the same
    // page, and this order must match addDefaultSettingsGroups.
    const QList<QPair<QString, QWidget*>> pages = {
        {QStringLiteral("Отображение элементов"), displayPage()},
        {QStringLiteral("Файлы приложений"), annexPage()},
        {QStringLiteral("Формирование пакета"), packPage()},
        {QStringLiteral("Пространственный вид"), spatialPage()},
        {QStringLiteral("Поведение"), behaviourPage()},
        {QStringLiteral("Подсказки"), tipPage()},
        {QStringLiteral("Виды приложений"), imagePage()},
    };
    for (const auto& p : pages) {
        m_listWidget->addItem(p.first);
        m_stackedWidget->addWidget(p.second);
    }
    // Page titles are never cut, whatever the stored splitter state says.
    m_listWidget->setMinimumWidth(m_listWidget->sizeHintForColumn(0) + 2 * m_listWidget->frameWidth()
                                  + m_listWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    // No horizontal scroll bar is needed, because the minimum width covers the widest title, both
    // frames and a vertical scroll bar; for example 150 + 2 × 1 + 16 gives 168 pixels.
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_splitter = new QSplitter(Qt::Horizontal);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(m_listWidget);
    m_splitter->addWidget(m_stackedWidget);
    // Neither side can be dragged to zero, and extra width goes to the pages, not to the title
    // list.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(buttons);

    // Hooks up the on_<object>_<signal> slots by object name, so "SettingsDialog" and "listWidget"
    // set above must keep those names, or the page switching and the saving on OK stop working.
    QMetaObject::connectSlotsByName(this);
}

// Three look boxes for modified, invalid and empty cells, then a form of sizes; the empty cells
// get no hints.
QWidget* SettingsDialog::displayPage()
{
    const QString modified = QStringLiteral("модифицированных");
    const QString invalid = QStringLiteral("ошибочно заполненных");
    const QString back = QStringLiteral("фона");
    const QString text = QStringLiteral("текста");

    auto* sizes = new QFormLayout;
    // The two line counts allow 5 to 50; the column width allows 0 to 2000 in steps of 10.
    sizes->addRow(QStringLiteral("Строк многострочного текста (требуется перезапуск):"),
                  keySpin(Key::sizeMultiLines, 5, 50, 1,
                          QStringLiteral("Высота элемента (количество строк) многострочный текст на формах. "
                                         "Требуется перезапуск программы, чтобы настройка вступила в действие.")));
    sizes->addRow(QStringLiteral("Строк выпадающих списков (требуется перезапуск):"),
                  keySpin(Key::sizeComboLines, 5, 50, 1,
                          QStringLiteral("Количество строк в выпадающих списках. "
                                         "Требуется перезапуск программы, чтобы настройка вступила в действие.")));
    sizes->addRow(QStringLiteral("Максимальная начальная ширина колонок:"),
                  keySpin(Key::sizeMaxColWidth, 0, 2000, 10,
                          QStringLiteral("Максимальная начальная ширина колонок при выравнивании по содержимому, "
                                         "если размер колонок не был установлен ранее вручную.")));

    return page({
        cellLookBox(QStringLiteral("Отображение модифицированных"), QStringLiteral("modified"),
                    useColourHint(modified, back), useColourHint(modified, text)),
        cellLookBox(QStringLiteral("Отображение ошибочных"), QStringLiteral("invalid"), useColourHint(invalid, back),
                    useColourHint(invalid, text)),
        cellLookBox(QStringLiteral("Отображение пустых"), QStringLiteral("empty"), QString(), QString()),
        groupBox(QStringLiteral("Размер элементов"), sizes),
    });
}

// Each check box stands above the line edit it enables in the text, but the widgets are not
// linked, so the edit stays usable when the box is off.
QWidget* SettingsDialog::annexPage()
{
    return page({groupBox(
        QStringLiteral("Файлы приложений"),
        column({
            checkBox(Key::annexMove, QStringLiteral("Перемещать файлы приложений в подпапку:"),
                     QStringLiteral("Если указано, то файлы приложений при копировании из вне будут помещены в "
                                    "заданную подпапку относительно рабочей папки, в которой находится основной файл "
                                    "vdp. Файлы приложений выбранные из рабочей папки или подпапок всегда сохраняют "
                                    "свою местоположение")),
            lineEdit(Key::annexFolder,
                     QStringLiteral("Название подпапки, куда будут перемещены файлы приложений, если они будут "
                                    "скопированы из вне рабочей папки пакета")),
            checkBox(Key::annexRename, QStringLiteral("Переименовать файлы приложений по шаблону:"),
                     QStringLiteral("Если указано, то файлы приложений будут переименованы по приведенному шаблону "
                                    "(за исключением файлов, имена которых соответствуют маскам исключений)")),
            lineEdit(Key::annexTemplate,
                     QStringLiteral("Шаблон, по которому будут переименованы файлы приложений. Символы # "
                                    "заменяются порядковым номером приложения с соответствующим количеством ведущих "
                                    "нулей")),
            checkBox(Key::annexExcept, QStringLiteral("Исключать из перемещения и переименования файлы по маске:"),
                     QStringLiteral("Если указано, то из переименования по шаблону и перемещения в подпапку "
                                    "(помещаются всегда в текущую папку пакета при копировании из вне) будут "
                                    "исключены файлы соответствующие маскам, указанным через точку с запятой")),
            lineEdit(Key::annexExcMask,
                     QStringLiteral("Файловые маски перечисленные через точку с запятой, файлы по которым не будут "
                                    "переименовываться по шаблону и помещаться в специальную папку для приложений. "
                                    "Звездочка * в маске означает любое количество символов.")),
            checkBox(Key::annexNotWatch, QStringLiteral("Не следить за файлами приложений и не проверять их наличие"),
                     QStringLiteral("Если указано, то программа не будет отслеживать файлы приложений и не будет "
                                    "считать ошибкой их отсутствие (поля с отсутствующими файлами не будут "
                                    "подсвечены соответствующим образом). В данном случае при отсутствии какого-либо "
                                    "файла приложения, ошибка возникнет при формировании архива ZIP")),
        }))});
}

// Only seven pack settings appear here; the ones in the skip list have no widget, so the binding
// skips them.
QWidget* SettingsDialog::packPage()
{
    return page({groupBox(
        QStringLiteral("Формирование пакета"),
        column({
            checkBox(Key::renameXml, QStringLiteral("Имя целевого файла по данным из родного файла (например, GUID)"),
                     QStringLiteral("Если указано, то имя формируемого целевого конечного файла будет сформировано по "
                                    "данным из родного файла. Какие данные будут использованы - указано в настройках "
                                    "пакета. Как правило, используется GUID")),
            checkBox(Key::deleteOldXml,
                     QStringLiteral("Удалить старые файлы XML с тем же префиксом и расширением в текущей папке"),
                     QStringLiteral("Если указано, то после формирования нового XML файла, старые ранее "
                                    "сформированные XML файлы с тем же префиксом и расширением, что у текущего файла "
                                    "будут удалены в текущей рабочей папке пакета")),
            checkBox(Key::detectValidateError,
                     QStringLiteral("Попытаться найти ошибку валидации в пакете и показать ее в программе"),
                     QStringLiteral("Если указано, то после валидации и в случае ошибки, программа попытается "
                                    "определить какой форме-таблице и какой записи (ряду) соответствует найденная "
                                    "ранее ошибка валидации")),
            checkBox(Key::skipExistSigFiles,
                     QStringLiteral("Пропускать файлы уже имеющие корректную электронную подпись"),
                     QStringLiteral("Если указано, то при наличии у какого-либо файла ранее сформированной корректной "
                                    "электронной подписи, файл подписи *.sig для указанного файла будет сохранен. "
                                    "Новая подпись сформирована не будет")),
            checkBox(Key::deleteSigFiles,
                     QStringLiteral("Удалить файлы подписей после архивации (кроме ранее существовавших)"),
                     QStringLiteral("Если указано, то после формирования архива zip файлы электронных подписей *.sig "
                                    "будут удалены, кроме тех, которые существовали ранее")),
            checkBox(Key::moveZip, QStringLiteral("Переместить сформированный пакет ZIP в папку:"),
                     QStringLiteral("Если указано, то после формирования результирующий пакет в виде ZIP-архива будет "
                                    "перемещен в указанную подпапку")),
            lineEdit(Key::zipFolder,
                     QStringLiteral("Папка, куда будет перемещен сформированный пакет ZIP относительно рабочей папки "
                                    "пакета, где лежит рабочий файл vdp")),
        }))});
}

// A grid of label, widget and, for colours, a Choose button; the two alpha boxes edit the opacity
// of the colour above them in percent.
QWidget* SettingsDialog::spatialPage()
{
    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference and advanced on every call, so rows follow the order of the
    // calls below.
    auto addRow = [&](const QString& text, QWidget* widget, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(text), row, 0);
        grid->addWidget(widget, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    addRow(QStringLiteral("Цвет фона полигонов:"), colourField(Key::polygonColor, false), colourButton(Key::polygonColor));
    // From 0 to 100 in steps of 5; its value changes the colour in the field, not a setting of its
    // own.
    addRow(QStringLiteral("Прозрачность цвета фона полигонов (проценты):"),
           spinBox(Key::polygonColor + QStringLiteral("AlphaSpin"), 0, 100, 5));
    addRow(QStringLiteral("Цвет полилиний:"), colourField(Key::lineColor, false), colourButton(Key::lineColor));
    addRow(QStringLiteral("Толщина полилиний (пиксели):"), keySpin(Key::lineWidth, 1, 30));
    addRow(QStringLiteral("Цвет фона точек:"), colourField(Key::pointColor, false), colourButton(Key::pointColor));
    addRow(QStringLiteral("Прозрачность цвета фона точек (проценты):"),
           spinBox(Key::pointColor + QStringLiteral("AlphaSpin"), 0, 100, 5));
    addRow(QStringLiteral("Радиус точек (пиксели):"), keySpin(Key::pointRadius, 1, 30));
    addRow(QStringLiteral("Увеличение шрифта подписей (пункты):"),
           keySpin(Key::labelSizeAdd, 0, 50, 1,
                   QStringLiteral("На какую величину увеличить размер шрифта подписей по сравнению с шрифтом по "
                                  "умолчанию")));
    auto* shows = new QHBoxLayout;
    shows->addWidget(checkBox(Key::showArea, QStringLiteral("показывать площадь контуров")));
    shows->addWidget(checkBox(Key::showLength, QStringLiteral("показывать длину контуров")));
    shows->addStretch(1);
    // The check box row goes after the last added row and spans all three columns.
    grid->addLayout(shows, row, 0, 1, 3);
    grid->setColumnStretch(3, 1);
    return page({groupBox(QStringLiteral("Свойства элементов пространственного вида"), grid)});
}

QWidget* SettingsDialog::behaviourPage()
{
    return page({groupBox(
        QStringLiteral("Поведение"),
        column({
            checkBox(Key::behavStatusDateTime, QStringLiteral("Добавлять дату в время при отображении статусов")),
            checkBox(Key::behavDisplayUserData,
                     QStringLiteral("Отображать данные в формах-таблицах в пользовательском виде, иначе в системном")),
            checkBox(Key::behavCopyUserData,
                     QStringLiteral("Копировать в буфер обмена данные из форм-таблиц в пользовательском виде, иначе "
                                    "в системном")),
            checkBox(Key::behavOmitGroupSeparator,
                     QStringLiteral("Опускать разделитель разрядов для чисел при отображении и копировании"),
                     QStringLiteral("Если указано, то при отображении данных в табличном виде в пользовательском "
                                    "режиме и при копировании данных в буфер в пользовательском режиме для числовых "
                                    "значений не будут использоваться разделители разрядов (например, пробел)")),
            checkBox(Key::behavAutoSpellCheck, QStringLiteral("Автоматически проверять орфографию в текстовых полях")),
            checkBox(Key::behavStoreCurrentXPath,
                     QStringLiteral("Запоминать и восстанавливать текущую форму-таблицу и текущие ряд и ячейку в ней")),
            checkBox(Key::behavStoreGuidRegeneration,
                     QStringLiteral("Запоминать выбор перегенерации GUID для каждого файла")),
            checkBox(Key::behavToggleRightViewOnly,
                     QStringLiteral("Переключать только правый вид в режиме разделения")),
        }))});
}

// Ten check boxes, one for each key in the tip group.
QWidget* SettingsDialog::tipPage()
{
    return page({groupBox(
        QStringLiteral("Подсказки"),
        column({
            checkBox(Key::tipInputControl, QStringLiteral("Показывать подсказку элемента ввода из структуры пакета (ПЭ)")),
            checkBox(Key::tipCellUserValue, QStringLiteral("Показывать пользовательское значение ячейки (ПЗ)")),
            checkBox(Key::tipCellSystemValue, QStringLiteral("Показывать системное значение ячейки (СЗ)")),
            checkBox(Key::tipUserPath, QStringLiteral("Показывать пользовательский путь (ПП)")),
            checkBox(Key::tipNativePath, QStringLiteral("Показывать родной путь (РП)")),
            checkBox(Key::tipTargetPaths, QStringLiteral("Показывать целевые пути (ЦП)")),
            checkBox(Key::tipStatus, QStringLiteral("Показывать статус (СТ)")),
            checkBox(Key::tipUserPathSkipFirst, QStringLiteral("Пропускать первый элемент пользовательского пути")),
            checkBox(Key::tipCellRelativePath, QStringLiteral("Использовать относительные пути для ячеек")),
            checkBox(Key::tipNativePathUseName, QStringLiteral("Использовать имена вместо позиции для родного пути")),
        }))});
}

// Two thumbnail sizes and the PDF DPI, each 10 to 1000, plus three check boxes.
QWidget* SettingsDialog::imagePage()
{
    auto* thumbs = new QFormLayout;
    thumbs->addRow(QStringLiteral("Ширина эскиза изображения:"), keySpin(Key::thumbWidth, 10, 1000));
    thumbs->addRow(QStringLiteral("Высота эскиза изображения:"), keySpin(Key::thumbHeight, 10, 1000));
    auto* dpi = new QHBoxLayout;
    dpi->addWidget(new QLabel(QStringLiteral("Отображать PDF со следующим DPI:")));
    dpi->addWidget(keySpin(Key::pdfDpi, 10, 1000));
    dpi->addStretch(1);

    auto* layout = new QVBoxLayout;
    layout->addLayout(thumbs);
    layout->addWidget(checkBox(Key::pdfRendering, QStringLiteral("Обрабатывать PDF файлы (отображать первую страницу)")));
    layout->addLayout(dpi);
    layout->addWidget(checkBox(Key::showListInfo, QStringLiteral("Показывать информацию в режиме эскизов")));
    layout->addWidget(checkBox(Key::showImageInfo, QStringLiteral("Показывать информацию в режиме изображения")));
    return page({groupBox(QStringLiteral("Виды приложений"), layout)});
}

// When current is null the previous item's row is used, so the page does not go blank; when both
// are null nothing changes.
void SettingsDialog::on_listWidget_currentItemChanged(QListWidgetItem* current, QListWidgetItem* previous)
{
    QListWidgetItem* item = current ? current : previous;
    if (item)
        m_stackedWidget->setCurrentIndex(m_listWidget->row(item));
}

// Auto-connected to accepted, so it runs only on OK, and only after the dialog has already closed.
void SettingsDialog::on_SettingsDialog_accepted()
{
    if (singlePage) {
        const int index = m_stackedWidget->currentIndex();
        // A page index with no matching group writes nothing.
        if (index < 0 || index >= mutableGst.groupCount())
            return;
        // Single-page mode reads and writes only the shown group, leaving every other group's
        // stored values as they were.
        SettingsGroup& group = mutableGst.groupAt(index);
        SettingsWidget::readWidget(group, m_stackedWidget->widget(index), skipKeys);
        group.writeSettings();
        return;
    }
    // Every page that has a group is read back first; all groups are then written at once.
    const int count = qMin(mutableGst.groupCount(), m_stackedWidget->count());
    for (int i = 0; i < count; ++i)
        SettingsWidget::readWidget(mutableGst.groupAt(i), m_stackedWidget->widget(i), skipKeys);
    mutableGst.writeSettings();
}

void SettingsDialog::colorButton_clicked()
{
    // The sender is a colour button; dropping the six letters of "Button" from a name like
    // "XButton" leaves "X", the key of its field "XEdit".
    const QString key = sender()->objectName().chopped(6);
    auto* field = findChild<QLineEdit*>(key + QStringLiteral("Edit"));
    if (!field)
        return;
    // The field's Base colour is the current value, the one filled in or last chosen.
    const QColor current = field->palette().color(QPalette::Base);
    QColor chosen = chooseColor(current);
    // Cancelling the chooser gives an invalid colour and leaves the field as it was.
    if (!chosen.isValid())
        return;
    // The opacity is set by its own box; the colour dialog offers none.
    if (auto* alpha = findChild<QSpinBox*>(key + QStringLiteral("AlphaSpin")))
        chosen.setAlphaF(alpha->value() / 100.0);
    else
        chosen.setAlpha(255);
    // Compared as stored, 8 bits a channel: 50 % and an opacity of 128 are the same colour.
    if (chosen.rgba() != current.rgba())
        showColor(field, chosen);
}

// Keeps the field's colour and changes only its opacity, so the swatch follows the box at once.
void SettingsDialog::colorAlphaSpinChanged_valueChanged(int i)
{
    // "AlphaSpin" has nine letters, so "XAlphaSpin" gives back the key "X".
    const QString key = sender()->objectName().chopped(9);
    auto* field = findChild<QLineEdit*>(key + QStringLiteral("Edit"));
    if (!field)
        return;
    QColor color = field->palette().color(QPalette::Base);
    // The box holds a percentage: 25 sets alphaF to 0.25, about 64 on the 0 to 255 scale.
    color.setAlphaF(i / 100.0);
    showColor(field, color);
}
