// Type-ahead over large dictionaries, ratios measured in one run: the time
// from a key press in an extended select to the filtered pop-up painted, over
// 200,000 dictionary rows against 10,000 (the work is linear at best: a ratio
// near 20). The dictionary's texts are read while the editor waits for its
// first key, as a user takes a moment to start typing; the first key is shown
// on its own, the later ones as the median and the slowest of a typed word.
// Every key, the first included, must be answered within two frames (32 ms).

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
    double prepareMs = 0;
    double firstMs = 0;
    double medianMs = 0;
    double slowestMs = 0;
    int shown = 0;
};

// Notes the paints of the pop-up's list.
class PaintProbe : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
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
    QElapsedTimer idle;
    idle.start();
    while (!completion->popupModel()->textsReady() && idle.elapsed() < 10000)
        QApplication::processEvents();
    Timing timing;
    timing.prepareMs = idle.nsecsElapsed() / 1e6;
    PaintProbe probe;
    completion->popupView()->viewport()->installEventFilter(&probe);

    // "московская": the list narrows with each letter, as when a user types.
    const QString word = QStringLiteral("московская");
    QVector<double> later;
    for (int round = 0; round < 3; ++round) {
        combo->lineEdit()->clear();
        completion->popupView()->hide();
        for (int i = 0; i < word.size(); ++i) {
            const QString letter = word.mid(i, 1);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, letter);
            QElapsedTimer timer;
            timer.start();
            probe.painted = false;
            QApplication::sendEvent(combo, &press);
            while (!probe.painted && timer.elapsed() < 10000)
                QApplication::processEvents();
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
    timing.slowestMs = later.last();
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
    for (const auto& [rows, t] : { std::make_pair(10000, small), std::make_pair(200000, large) }) {
        out << QStringLiteral("%1 rows: texts read while idle in %2 ms; key to painted pop-up: first %3 ms, then %4 ms "
                              "(slowest %5 ms, %6 rows shown)\n")
                   .arg(rows)
                   .arg(t.prepareMs, 0, 'f', 1)
                   .arg(t.firstMs, 0, 'f', 2)
                   .arg(t.medianMs, 0, 'f', 2)
                   .arg(t.slowestMs, 0, 'f', 2)
                   .arg(t.shown);
    }
    out << QStringLiteral("ratio 200000/10000: first %1, then %2 (linear: about 20)\n")
               .arg(large.firstMs / small.firstMs, 0, 'f', 1)
               .arg(large.medianMs / small.medianMs, 0, 'f', 1);
    const double worst = std::max({ large.firstMs, large.slowestMs });
    out << QStringLiteral("slowest key over 200000 rows / 32 ms: %1 (goal: at most 1)\n").arg(worst / 32.0, 0, 'f', 2);
    return 0;
}
