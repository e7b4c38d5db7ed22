// Type-ahead over a large dictionary as the user meets it, in real windows on a private X
// server with real key presses: a select cell of the grid is current, the user types a
// street name at once, and the first key both opens the cell's editor and asks for
// suggestions. Each key is timed from its press at the server to the end of the pop-up's
// paint (the window idle again); then Escape closes the pop-up and Escape closes the
// editor, each timed from its press to the window idle again. The peer is a bare Qt
// table whose line edit has a QCompleter pop-up over the same texts (containing the typed
// text, case ignored), measured in the same round. Each side runs in a fresh process, so
// the first key of a process counts as it does after a start; the order of the two sides
// turns each round. Ours runs over 10,000 and 200,000 dictionary rows, the peer over
// 10,000. Goals: the first key at most 1.5 times the bare pop-up and at most 32 ms;
// Escape over 200,000 rows as fast as over 10,000, and at most 32 ms.
// Run by hand on a release build: bench_suggest [rounds]

#include "benchutil.h"
#include "globalsettings.h"
#include "mycombobox.h"
#include "mytablemodel.h"
#include "mytableview.h"
#include "names.h"
#include "settingsdefaults.h"
#include "xvfbserver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <dlfcn.h>
#include <random>

namespace {

constexpr int roundsByDefault = 5;
// The street typed; the first key opens the editor.
const QString typed = QStringLiteral("моск");

struct SelectTables
{
    FormTableControl* addresses;
    FormTableControl* work;
};

// An address register as a dictionary, and a table with an extended select over it.
SelectTables makeSelectTables()
{
    auto* pack = new PackControl(nullptr); // lives as long as the process, as in the program
    pack->name = QStringLiteral("Bench");
    auto* addresses = new FormTableControl(pack);
    addresses->name = QStringLiteral("Addresses");
    addresses->ref = true;
    addInput(addresses, "Key", InputControl::InputType::Text);
    addInput(addresses, "Text", InputControl::InputType::Text);
    auto* work = new FormTableControl(pack);
    work->name = QStringLiteral("Work");
    InputControl* address = addInput(work, "Address", InputControl::InputType::Select);
    address->foreignFormTable = addresses->name;
    address->foreignKeyColumn = 0;
    address->foreignDisplayColumn = 1;
    address->extended = true;
    initTree(pack);
    return { addresses, work };
}

QStringList addressTexts(int rows)
{
    const QStringList streets = { QStringLiteral("Ленина"), QStringLiteral("Садовая"), QStringLiteral("Мира"),
        QStringLiteral("Гагарина"), QStringLiteral("Московская"), QStringLiteral("Речная"),
        QStringLiteral("Полевая"), QStringLiteral("Заводская"), QStringLiteral("Лесная"),
        QStringLiteral("Молодёжная"), QStringLiteral("Школьная"), QStringLiteral("Солнечная") };
    const QStringList towns = { QStringLiteral("Самара"), QStringLiteral("Тольятти"), QStringLiteral("Сызрань"),
        QStringLiteral("Новокуйбышевск"), QStringLiteral("Чапаевск"), QStringLiteral("Отрадный") };
    std::mt19937 random(15);
    QStringList texts;
    texts.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        texts << QStringLiteral("г. %1, ул. %2, д. %3")
                     .arg(towns.at(int(random() % towns.size())), streets.at(int(random() % streets.size())))
                     .arg(1 + random() % 150);
    }
    return texts;
}

// Key presses made by the X server's test extension, as a keyboard makes them. The
// libraries are opened at run time: the bench needs no development files of them.
class XKeys
{
public:
    bool open()
    {
        void* x11 = dlopen("libX11.so.6", RTLD_NOW);
        void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst)
            return false;
        m_openDisplay = reinterpret_cast<OpenDisplay>(dlsym(x11, "XOpenDisplay"));
        m_keysymToKeycode = reinterpret_cast<KeysymToKeycode>(dlsym(x11, "XKeysymToKeycode"));
        m_changeMapping = reinterpret_cast<ChangeMapping>(dlsym(x11, "XChangeKeyboardMapping"));
        m_displayKeycodes = reinterpret_cast<DisplayKeycodes>(dlsym(x11, "XDisplayKeycodes"));
        m_sync = reinterpret_cast<Sync>(dlsym(x11, "XSync"));
        m_fakeKey = reinterpret_cast<FakeKey>(dlsym(xtst, "XTestFakeKeyEvent"));
        if (!m_openDisplay || !m_keysymToKeycode || !m_changeMapping || !m_displayKeycodes || !m_sync
            || !m_fakeKey)
            return false;
        m_display = m_openDisplay(nullptr);
        if (!m_display)
            return false;
        int min = 0;
        m_displayKeycodes(m_display, &min, &m_spare);
        return true;
    }

    // The key that types the letter: a spare key code takes it, as xdotool does.
    unsigned keyFor(QChar letter)
    {
        if (letter != m_mapped) {
            unsigned long keysym = 0x1000000 + letter.unicode();
            m_changeMapping(m_display, m_spare, 1, &keysym, 1);
            m_sync(m_display, 0);
            m_mapped = letter;
        }
        return unsigned(m_spare);
    }

    unsigned escape() { return m_keysymToKeycode(m_display, 0xff1b); }

    void tap(unsigned code)
    {
        m_fakeKey(m_display, code, 1, 0);
        m_fakeKey(m_display, code, 0, 0);
        m_sync(m_display, 0);
    }

private:
    using OpenDisplay = void* (*)(const char*);
    using KeysymToKeycode = unsigned char (*)(void*, unsigned long);
    using ChangeMapping = int (*)(void*, int, int, unsigned long*, int);
    using DisplayKeycodes = int (*)(void*, int*, int*);
    using Sync = int (*)(void*, int);
    using FakeKey = int (*)(void*, unsigned, int, unsigned long);
    OpenDisplay m_openDisplay = nullptr;
    KeysymToKeycode m_keysymToKeycode = nullptr;
    ChangeMapping m_changeMapping = nullptr;
    DisplayKeycodes m_displayKeycodes = nullptr;
    Sync m_sync = nullptr;
    FakeKey m_fakeKey = nullptr;
    void* m_display = nullptr;
    int m_spare = 0;
    QChar m_mapped;
};

// Notes the paints of any pop-up list: ours and the completer's alike.
class PopupPaints : public QObject
{
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto* widget = qobject_cast<QWidget*>(watched);
            const QWidget* window = widget && widget->parentWidget() ? widget->parentWidget() : nullptr;
            if (window && window->isWindow() && window->windowType() == Qt::Popup)
                painted = true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until `done` holds and the loop is about to wait again: all the
// work the event brought, paints and flushes included, is over. Milliseconds since `timer`.
double untilIdle(const char* what, const QElapsedTimer& timer, const std::function<bool()>& done)
{
    QEventLoop loop;
    double ms = -1;
    const auto check = [&] {
        if (ms < 0 && done()) {
            ms = timer.nsecsElapsed() / 1e6;
            loop.quit();
        }
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, check);
    QTimer ceiling;
    QObject::connect(&ceiling, &QTimer::timeout, &loop, [&] { loop.quit(); });
    ceiling.start(30000);
    loop.exec();
    if (ms < 0)
        qFatal("the window did not get there: %s", what);
    return ms;
}

void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A fresh window: the grid shown, painted and active, with its cell current.
void showWindow(QTableView& view, const QModelIndex& cell)
{
    view.resize(700, 400);
    view.show();
    view.activateWindow();
    view.setCurrentIndex(cell);
    view.setFocus();
    QElapsedTimer timer;
    timer.start();
    untilIdle("the grid shown", timer, [&] { return view.isActiveWindow() && QApplication::focusWidget() == &view; });
    settle(300);
}

struct Openings
{
    QVector<double> firstKey; // one per opening of the editor; the first of the process first
    QVector<double> laterKeys;
    QVector<double> escapePopup;
    QVector<double> escapeEditor;
};

// Opens the cell's editor by typing over it, then closes pop-up and editor with Escape.
Openings typeInto(QTableView& view, const QModelIndex& cell, XKeys& keys, int openings)
{
    PopupPaints paints;
    qApp->installEventFilter(&paints);
    const unsigned escape = keys.escape();
    Openings result;
    for (int opening = 0; opening < openings; ++opening) {
        for (int i = 0; i < typed.size(); ++i) {
            const unsigned code = keys.keyFor(typed.at(i));
            // The keyboard's new map reaches the program before the key does.
            settle(i == 0 ? 300 : 100);
            paints.painted = false;
            QElapsedTimer timer;
            timer.start();
            keys.tap(code);
            const double ms = untilIdle("a pop-up painted", timer, [&] { return paints.painted; });
            (i == 0 ? result.firstKey : result.laterKeys) << ms;
        }
        settle(100);
        QElapsedTimer timer;
        timer.start();
        keys.tap(escape);
        result.escapePopup << untilIdle("the pop-up closed", timer, [&] { return QApplication::activePopupWidget() == nullptr; });
        settle(100);
        timer.start();
        keys.tap(escape);
        result.escapeEditor << untilIdle("the editor closed", timer, [&] { return !view.indexWidget(cell); });
        if (QApplication::focusWidget() != &view)
            qFatal("the grid did not get the focus back");
    }
    qApp->removeEventFilter(&paints);
    return result;
}

// The bare peer: a table whose cells are edited in a line edit with a completer pop-up.
class CompleterDelegate : public QStyledItemDelegate
{
public:
    CompleterDelegate(QAbstractItemModel* texts, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_texts(texts)
    { }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        auto* completer = new QCompleter(m_texts, edit);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        edit->setCompleter(completer);
        return edit;
    }

private:
    QAbstractItemModel* m_texts;
};

QString joined(const QVector<double>& values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 3);
    return parts.join(QLatin1Char(','));
}

void tell(const Openings& o)
{
    QTextStream out(stdout);
    out << "first " << joined(o.firstKey) << "\nlater " << joined(o.laterKeys) << "\nescapePopup "
        << joined(o.escapePopup) << "\nescapeEditor " << joined(o.escapeEditor) << "\n";
}

int runOurs(int rows, XKeys& keys)
{
    addDefaultSettingsGroups(mutableGst);
    mutableGst[Key::behavDisplayUserData] = true;
    const SelectTables definitions = makeSelectTables();
    auto* addresses = new NestTable(definitions.addresses, qApp);
    const QStringList texts = addressTexts(rows);
    addresses->startLoading();
    addresses->appendRows(rows);
    for (int r = 0; r < rows; ++r) {
        addresses->setData(r, 0, QString::number(1000000 + r));
        addresses->setData(r, 1, texts.at(r));
    }
    addresses->finishLoading();
    auto* work = new NestTable(definitions.work, qApp);
    work->appendRows(1);
    // As a loaded package does: the grid shows the address's text, not its key.
    work->bindForeignExternalTables();
    // The cell holds an address from the middle of the register, as when a user corrects one.
    work->setData(0, 0, addresses->data(rows / 2, 0));
    MyTableModel dictionary(addresses, nullptr);
    MyTableModel model(work, nullptr);
    MyTableView view(definitions.work);
    view.bindComboDelegates({ { 0, &dictionary } }, {});
    view.setModel(&model);
    const QModelIndex cell = model.index(0, 0);
    showWindow(view, cell);
    tell(typeInto(view, cell, keys, 3));
    return 0;
}

int runBare(int rows, XKeys& keys)
{
    QStringListModel texts(addressTexts(rows));
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), texts.index(rows / 2, 0).data());
    QTableView view;
    view.setItemDelegate(new CompleterDelegate(&texts, &view));
    view.setModel(&model);
    const QModelIndex cell = model.index(0, 0);
    showWindow(view, cell);
    tell(typeInto(view, cell, keys, 3));
    return 0;
}

double worst(const QVector<double>& values)
{
    return values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end());
}

using Told = QMap<QString, QVector<double>>;

Told runChild(const XvfbServer& x, const QString& runtime, const QString& side, int rows)
{
    QProcess child;
    QProcessEnvironment environment = x.environment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--side"), side, QString::number(rows) });
    if (!child.waitForFinished(300000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        qFatal("the %s side over %d rows failed", qPrintable(side), rows);
    Told told;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 2)
            continue;
        QVector<double>& values = told[QString::fromLatin1(parts.at(0))];
        for (const QByteArray& v : parts.at(1).split(','))
            values << v.toDouble();
    }
    return told;
}

QString figure(const QVector<double>& ratios)
{
    return QStringLiteral("median %1, worst %2").arg(median(ratios), 0, 'f', 2).arg(worst(ratios), 0, 'f', 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--side") {
        QApplication app(argc, argv);
        XKeys keys;
        if (!keys.open())
            qFatal("no X test extension");
        const int rows = atoi(argv[3]);
        return QByteArray(argv[2]) == "ours" ? runOurs(rows, keys) : runBare(rows, keys);
    }
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : roundsByDefault;
    QTemporaryDir runtime;
    XvfbServer x;
    if (!x.start())
        qFatal("Xvfb did not start");
    QTextStream out(stdout);
    out << "bench_suggest: a select cell of the grid typed over in a real window on Xvfb, key press to the pop-up "
           "painted and Escape to the window idle, against a bare Qt table with a QCompleter pop-up; "
        << rounds << " rounds, each side a fresh process\n";
    out.flush();

    QVector<double> firstRatio, firstLargeRatio, laterRatio, escapeRatio, escapePopupRatio;
    QVector<double> firstMs, firstLargeMs, bareMs, escapeSmallMs, escapeLargeMs, laterLargeMs;
    for (int round = 0; round < rounds; ++round) {
        Told ours, bare;
        if (round % 2) {
            bare = runChild(x, runtime.path(), QStringLiteral("bare"), 10000);
            ours = runChild(x, runtime.path(), QStringLiteral("ours"), 10000);
        } else {
            ours = runChild(x, runtime.path(), QStringLiteral("ours"), 10000);
            bare = runChild(x, runtime.path(), QStringLiteral("bare"), 10000);
        }
        const Told large = runChild(x, runtime.path(), QStringLiteral("ours"), 200000);
        const double bareFirst = bare["first"].first();
        firstRatio << ours["first"].first() / bareFirst;
        firstLargeRatio << large["first"].first() / bareFirst;
        laterRatio << median(large["later"]) / median(bare["later"]);
        escapeRatio << median(large["escapeEditor"]) / median(ours["escapeEditor"]);
        escapePopupRatio << median(large["escapePopup"]) / median(ours["escapePopup"]);
        firstMs << ours["first"].first();
        firstLargeMs << large["first"].first();
        bareMs << bareFirst;
        escapeSmallMs << worst(ours["escapeEditor"]);
        escapeLargeMs << worst(large["escapeEditor"]);
        laterLargeMs << worst(large["later"]);
        out << QStringLiteral("round %1: first key ours %2 ms (200,000 rows: %3), bare %4 ms; Escape closing the "
                              "editor %5 ms over 10,000 rows, %6 ms over 200,000 (slowest of the openings)\n")
                   .arg(round + 1)
                   .arg(firstMs.last(), 0, 'f', 1)
                   .arg(firstLargeMs.last(), 0, 'f', 1)
                   .arg(bareMs.last(), 0, 'f', 1)
                   .arg(escapeSmallMs.last(), 0, 'f', 1)
                   .arg(escapeLargeMs.last(), 0, 'f', 1);
        out.flush();
    }
    out << "\nratios in the same round, of " << rounds << " rounds:\n";
    out << "first key of a process, ours over the bare pop-up, 10,000 rows:   " << figure(firstRatio)
        << " (goal <= 1.5)\n";
    out << "the same, ours over 200,000 rows:                                  " << figure(firstLargeRatio)
        << " (goal <= 1.5)\n";
    out << "later keys, ours over 200,000 rows over the bare pop-up:           " << figure(laterRatio) << "\n";
    out << "Escape closing the editor, 200,000 rows over 10,000:               " << figure(escapeRatio)
        << " (goal about 1)\n";
    out << "Escape closing the pop-up, 200,000 rows over 10,000:               " << figure(escapePopupRatio) << "\n";
    out << QStringLiteral("against 32 ms: first key %1 ms median, %2 worst (200,000 rows: %3, %4); Escape closing "
                          "the editor over 200,000 rows %5 ms median, %6 worst; later keys over 200,000 rows at "
                          "worst %7 ms\n")
               .arg(median(firstMs), 0, 'f', 1)
               .arg(worst(firstMs), 0, 'f', 1)
               .arg(median(firstLargeMs), 0, 'f', 1)
               .arg(worst(firstLargeMs), 0, 'f', 1)
               .arg(median(escapeLargeMs), 0, 'f', 1)
               .arg(worst(escapeLargeMs), 0, 'f', 1)
               .arg(worst(laterLargeMs), 0, 'f', 1);
    return 0;
}
