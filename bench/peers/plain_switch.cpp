// The layout switch floor: a plain Qt Widgets program that swaps two bodies of as many widgets as
// the learning screen's (labels, buttons, fields, cards and a list of as many rows) under the
// same application style sheets, in the same steps: a turn of the event loop after the request,
// the old body goes, the other sheet is set, and the new body is made and shown.
// It prints the longest time its event loop was held up in a switch (a 1 ms timer's largest gap)
// and the time from the request to the new body's first frame, the medians of its rounds.
// It links nothing of the program.
// usage: plain_switch SHEET_A SHEET_B BODY_SHEET_A WIDGETS_A SHOWN_A WIDGETS_B SHOWN_B ROWS ROUNDS
// (sheets are files; body A also carries its own sheet, as the dark classic body does)

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString readText(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        std::exit(1);
    return QString::fromUtf8(file.readAll());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A body of about `widgets` widgets, about `shown` of them visible: a text field, a list of `rows`
// rows, and cards of a title, a note, a button and a tool button, in a grid; the cards not shown
// wait in a hidden panel, as the tabs and panels of a body not in view do.
QWidget* makeBody(int widgets, int shown, int rows, const QString& sheet, QWidget* parent)
{
    auto* body = new QWidget(parent);
    body->setAttribute(Qt::WA_StyledBackground);
    if (!sheet.isEmpty())
        body->setStyleSheet(sheet);
    auto* column = new QVBoxLayout(body);
    auto* field = new QLineEdit(body);
    field->setPlaceholderText(QStringLiteral("输入听到的句子"));
    column->addWidget(field);
    QStringList lines;
    lines.reserve(rows);
    for (int r = 0; r < rows; ++r)
        lines << QStringLiteral("Sentence %1 of the lesson, spoken clearly.").arg(r);
    auto* list = new QListView(body);
    list->setUniformItemSizes(true);
    list->setModel(new QStringListModel(lines, list));
    column->addWidget(list, 1);
    QWidget* panels[2] = {new QWidget(body), new QWidget(body)};
    QGridLayout* grids[2] = {new QGridLayout(panels[0]), new QGridLayout(panels[1])};
    column->addWidget(panels[0]);
    column->addWidget(panels[1]);
    panels[1]->hide();
    // The body, its field, the list with its viewport, scroll bars and their corner, the panels.
    const int made = int(body->findChildren<QWidget*>().size()) + 1;
    const int cards = std::max(0, widgets - made) / 5;
    const int shownCards = std::clamp((shown - made) / 5, 0, cards);
    for (int n = 0; n < cards; ++n) {
        const int hidden = n >= shownCards ? 1 : 0;
        auto* card = new QFrame(panels[hidden]);
        card->setProperty("surface", QStringLiteral("card"));
        auto* inner = new QVBoxLayout(card);
        auto* title = new QLabel(QStringLiteral("第%1句").arg(n), card);
        title->setProperty("role", QStringLiteral("subtitle"));
        auto* note = new QLabel(QStringLiteral("说得很清楚"), card);
        note->setProperty("role", QStringLiteral("secondary"));
        auto* button = new QPushButton(QStringLiteral("下一句"), card);
        button->setProperty("variant", QStringLiteral("tonal"));
        auto* tool = new QToolButton(card);
        tool->setText(QStringLiteral("更多"));
        inner->addWidget(title);
        inner->addWidget(note);
        inner->addWidget(button);
        inner->addWidget(tool);
        const int at = hidden ? n - shownCards : n;
        grids[hidden]->addWidget(card, at / 8, at % 8);
    }
    return body;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 10)
        return 2;
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString sheets[2] = {readText(argv[1]), readText(argv[2])};
    const QString bodySheets[2] = {readText(argv[3]), QString()};
    const int widgets[2] = {std::atoi(argv[4]), std::atoi(argv[6])};
    const int shownWidgets[2] = {std::atoi(argv[5]), std::atoi(argv[7])};
    const int rows = std::atoi(argv[8]);
    const int rounds = std::atoi(argv[9]);

    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app.setStyleSheet(sheets[0]);
    QMainWindow window;
    auto* page = new QWidget(&window);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    window.setCentralWidget(page);
    window.resize(1200, 800);
    int shown = 0;
    QPointer<QWidget> body = makeBody(widgets[0], shownWidgets[0], rows, bodySheets[0], page);
    column->addWidget(body, 1);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    // The first paint of the shown body.
    struct PaintWatch : QObject {
        QWidget* target = nullptr;
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && target && watched->isWidgetType()
                && (watched == target || target->isAncestorOf(static_cast<QWidget*>(watched))))
                painted = true;
            return false;
        }
    } watch;
    app.installEventFilter(&watch);

    std::vector<double> blocked;
    std::vector<double> toFrame;
    for (int round = 0; round < rounds * 2; ++round) {
        const int next = 1 - shown;
        QElapsedTimer since;
        qint64 lastBeat = 0;
        qint64 longest = 0;
        QTimer beat;
        beat.setTimerType(Qt::PreciseTimer);
        beat.setInterval(1);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longest = std::max(longest, now - lastBeat);
            lastBeat = now;
        });
        beat.start();
        since.start();
        QTimer::singleShot(0, &window, [&] {
            QTimer::singleShot(0, &window, [&] {
                delete body.data();
                app.setStyleSheet(sheets[next]);
                body = makeBody(widgets[next], shownWidgets[next], rows, bodySheets[next], page);
                column->addWidget(body, 1);
                body->show();
                watch.painted = false;
                watch.target = body;
            });
        });
        qint64 frameNs = -1;
        while (frameNs < 0) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (watch.painted && watch.target)
                frameNs = since.nsecsElapsed();
            if (since.elapsed() > 60000)
                return 1;
        }
        const qint64 until = since.nsecsElapsed() + 300 * 1000000LL;
        while (since.nsecsElapsed() < until)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        beat.stop();
        longest = std::max(longest, since.nsecsElapsed() - lastBeat);
        watch.target = nullptr;
        blocked.push_back(longest / 1e6);
        toFrame.push_back(frameNs / 1e6);
        shown = next;
    }
    std::printf("plain_switch_blocked_max %.1f ms\n", *std::max_element(blocked.begin(), blocked.end()));
    std::printf("plain_switch_blocked_median %.1f ms\n", median(blocked));
    std::printf("plain_switch_to_frame %.1f ms\n", median(toFrame));
    return 0;
}
