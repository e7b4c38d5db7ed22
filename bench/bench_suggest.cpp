// Type-ahead over large dictionaries, ratios measured in one run: the time
// from a key press in an extended select to the filtered pop-up list, over
// 200,000 dictionary rows against 10,000 (the work is linear at best: a ratio
// near 20). The first key press also reads the dictionary's texts once; it is
// shown on its own, the later presses as the median of a typed word.

#include "globalsettings.h"
#include "mycombobox.h"
#include "settingsdefaults.h"
#include "suggestcompletion.h"
#include "suggestproxymodel.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTextStream>
#include <QTreeView>
#include <QVBoxLayout>
#include <QVector>

#include <algorithm>
#include <random>

namespace {

// Street addresses as an address register holds them: key and text.
class AddressModel : public QAbstractTableModel
{
public:
    explicit AddressModel(int rows)
    {
        const QStringList streets = { QStringLiteral("Ленина"), QStringLiteral("Садовая"), QStringLiteral("Мира"),
            QStringLiteral("Гагарина"), QStringLiteral("Московская"), QStringLiteral("Речная"),
            QStringLiteral("Полевая"), QStringLiteral("Заводская"), QStringLiteral("Лесная"),
            QStringLiteral("Молодёжная"), QStringLiteral("Школьная"), QStringLiteral("Солнечная") };
        const QStringList towns = { QStringLiteral("Самара"), QStringLiteral("Тольятти"), QStringLiteral("Сызрань"),
            QStringLiteral("Новокуйбышевск"), QStringLiteral("Чапаевск"), QStringLiteral("Отрадный") };
        std::mt19937 random(15);
        m_keys.reserve(rows);
        m_texts.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            m_keys << QString::number(1000000 + i);
            m_texts << QStringLiteral("г. %1, ул. %2, д. %3")
                           .arg(towns.at(int(random() % towns.size())), streets.at(int(random() % streets.size())))
                           .arg(1 + random() % 150);
        }
        setObjectName(QStringLiteral("Адреса"));
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_texts.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        return index.column() == 0 ? m_keys.at(index.row()) : m_texts.at(index.row());
    }

private:
    QVector<QString> m_keys;
    QVector<QString> m_texts;
};

struct Timing
{
    double firstMs = 0;
    double medianMs = 0;
    int shown = 0;
};

Timing typeOver(int rows)
{
    AddressModel model(rows);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* combo = new MyComboBox(&window);
    layout->addWidget(combo);
    combo->setModel(&model);
    combo->setModelColumn(1);
    auto* completion = new SuggestCompletion(combo);
    window.show();
    combo->setFocus();
    QApplication::processEvents();

    // "московская": the list narrows with each letter, as when a user types.
    const QString word = QStringLiteral("московская");
    QVector<double> later;
    Timing timing;
    for (int round = 0; round < 3; ++round) {
        combo->lineEdit()->clear();
        completion->popupView()->hide();
        for (int i = 0; i < word.size(); ++i) {
            const QString letter = word.mid(i, 1);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
            QElapsedTimer timer;
            timer.start();
            QApplication::sendEvent(combo, &press);
            const double ms = timer.nsecsElapsed() / 1e6;
            if (round == 0 && i == 0)
                timing.firstMs = ms;
            else
                later << ms;
        }
        timing.shown = completion->popupModel()->rowCount();
    }
    std::sort(later.begin(), later.end());
    timing.medianMs = later.at(later.size() / 2);
    return timing;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    addDefaultSettingsGroups(mutableGst);
    QTextStream out(stdout);

    const Timing small = typeOver(10000);
    const Timing large = typeOver(200000);
    out << QStringLiteral("key press to filtered list, 10000 rows: first %1 ms, then %2 ms (%3 rows shown)\n")
               .arg(small.firstMs, 0, 'f', 2)
               .arg(small.medianMs, 0, 'f', 2)
               .arg(small.shown);
    out << QStringLiteral("key press to filtered list, 200000 rows: first %1 ms, then %2 ms (%3 rows shown)\n")
               .arg(large.firstMs, 0, 'f', 2)
               .arg(large.medianMs, 0, 'f', 2)
               .arg(large.shown);
    out << QStringLiteral("ratio 200000/10000: first %1, then %2 (goal: under 25)\n")
               .arg(large.firstMs / small.firstMs, 0, 'f', 1)
               .arg(large.medianMs / small.medianMs, 0, 'f', 1);
    return 0;
}
