// Start-up: the time from starting the program (veldmark_app, as the learner starts it) to its
// first frame with content on the X server, against the same for a plain Qt program of the
// benchmark's own (bench_plain_window: only Qt Widgets, the same 1200x800 window, the sign-in
// page's Chinese heading and a line of its body in the same font families). The end point is the
// same for both and seen from outside: the first image of the program's window, read back from
// the X server, that shows drawn text (many distinct colours; a window filled with its background
// has one or two).
// Both start in turns (program, plain, program, plain, ...) after one unmeasured start of each,
// in a desktop session of the benchmark's own: a session bus with an unlocked keyring, so the
// program's key-store reads at start meet a key store, and standard directories in one private
// folder without a signed-in account. Each side's figure is its best start: the floor is the
// plain program's best, the figure to hold against it the program's best of as many turns.
// usage: xvfb-run -a -s "-screen 0 1600x1200x24" bench_startup [turns 7]
// Needs an X display of its own (24-bit, at least 1200x800, no other window showing); exits
// non-zero without a figure when a start does not show its window with content.
#include "gui/ui/theme.h"
#include "host/desktop_session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;

class XServer {
public:
    XServer() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        // Screens are read back as 32-bit pixels, and the windows must fit on them.
        if (screen->root_depth < 24 || screen->width_in_pixels < 1200 || screen->height_in_pixels < 800)
            return;
        m_root = screen->root;
        m_width = screen->width_in_pixels;
        m_height = screen->height_in_pixels;
        // A plain root: a window the program has not drawn yet shows it, and it has one colour.
        const uint32_t values[] = {0, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_clear_area(m_connection, 0, m_root, 0, 0, 0, 0);
        xcb_flush(m_connection);
        m_ok = true;
    }
    ~XServer() { xcb_disconnect(m_connection); }
    bool ok() const { return m_ok; }

    // Drops the events of earlier starts.
    void drain()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // A top-level window mapped since the last call, none when none was.
    std::optional<xcb_window_t> mappedWindow()
    {
        std::optional<xcb_window_t> found;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
                if (!map->override_redirect && !found)
                    found = map->window;
            }
            std::free(event);
        }
        return found;
    }

    // Whether no window shows on the screen, waiting up to `ms` for the last start's to go: a
    // window left there (another program's, a desktop prompt) would be read as the next start's
    // content wherever the two overlap.
    bool screenClear(int ms)
    {
        QElapsedTimer waited;
        waited.start();
        do {
            if (!viewableWindow())
                return true;
            QThread::msleep(5);
        } while (waited.elapsed() < ms);
        return false;
    }

    // Whether the window shows drawn text: the part of the screen it covers holds many distinct
    // colours. Read from the root window, so a window partly off the screen reads too.
    bool showsContent(xcb_window_t window)
    {
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr), &std::free);
        XcbReply<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0),
                                            nullptr),
            &std::free);
        if (!geometry || !origin)
            return false;
        const int left = std::max<int>(0, origin->dst_x);
        const int top = std::max<int>(0, origin->dst_y);
        const int right = std::min<int>(m_width, origin->dst_x + geometry->width);
        const int bottom = std::min<int>(m_height, origin->dst_y + geometry->height);
        if (right <= left || bottom <= top)
            return false;
        XcbReply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(m_connection,
                                xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, int16_t(left), int16_t(top),
                                              uint16_t(right - left), uint16_t(bottom - top), ~0u),
                                nullptr),
            &std::free);
        if (!image)
            return false;
        const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
        const int count = xcb_get_image_data_length(image.get()) / 4;
        // Looked at while the program starts, on the cores it runs on: a pixel like the last one
        // costs one comparison, so reading a blank window takes little from the program.
        std::array<uint32_t, kContentColours> colours{};
        size_t found = 0;
        uint32_t last = 0;
        for (int i = 0; i < count && found < kContentColours; ++i) {
            const uint32_t colour = pixels[i] & 0xffffff;
            if (i > 0 && colour == last)
                continue;
            last = colour;
            if (std::find(colours.begin(), colours.begin() + found, colour) == colours.begin() + found)
                colours[found++] = colour;
        }
        return found >= kContentColours;
    }

private:
    bool viewableWindow()
    {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr),
                                              &std::free);
        if (!tree)
            return true;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, children[i]), nullptr),
                &std::free);
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                return true;
        }
        return false;
    }

    // Anti-aliased text brings dozens of shades; a filled window or a frame of panels a few.
    static constexpr size_t kContentColours = 24;
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_ok = false;
};

void stop(QProcess& child)
{
    child.terminate();
    if (!child.waitForFinished(10000)) {
        child.kill();
        child.waitForFinished();
    }
}

// Milliseconds from starting `program` to its window's first frame with content; none when it
// shows none within the limit.
std::optional<double> timeStart(XServer& x, const QString& program, const QStringList& arguments,
                                const QProcessEnvironment& environment)
{
    if (!x.screenClear(5000)) {
        std::fprintf(stderr, "another window shows on the screen: bench_startup needs a display of its own\n");
        return std::nullopt;
    }
    x.drain();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    child.start(program, arguments);
    std::optional<xcb_window_t> window;
    std::optional<double> ms;
    while (t.elapsed() < 30000 && child.state() != QProcess::NotRunning) {
        if (!window)
            window = x.mappedWindow();
        if (window && x.showsContent(*window)) {
            ms = t.nsecsElapsed() / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    stop(child);
    if (!ms)
        std::fprintf(stderr, "%s showed no window with content\n", qPrintable(program));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int turns = std::max(1, argc > 1 ? QByteArray(argv[1]).toInt() : 7);
    XServer x;
    if (!x.ok()) {
        std::fprintf(stderr, "bench_startup needs a 24-bit X display of at least 1200x800"
                             " (xvfb-run -a -s \"-screen 0 1600x1200x24\" bench_startup)\n");
        return 1;
    }
    host_test::DesktopSession session;
    for (const QString& failure : {session.startBus(), session.startKeyring()}) {
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "no desktop session: %s\n", qPrintable(failure));
            return 1;
        }
    }
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.insert(QString::fromLatin1(name), home.path() + u'/' + QString::fromLatin1(name).toLower());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const QString program = QStringLiteral(VELDMARK_APP_PATH);
    const QString plain = QStringLiteral(VELDMARK_PLAIN_WINDOW_PATH);
    const QStringList families = KorrinTheme::fontFamilies();

    // One unmeasured start of each: the first start reads the libraries from disk.
    if (!timeStart(x, program, {}, environment) || !timeStart(x, plain, families, environment))
        return 1;
    std::vector<double> appTimes, plainTimes;
    for (int i = 0; i < turns; ++i) {
        const auto appMs = timeStart(x, program, {}, environment);
        const auto plainMs = timeStart(x, plain, families, environment);
        if (!appMs || !plainMs)
            return 1;
        appTimes.push_back(*appMs);
        plainTimes.push_back(*plainMs);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            std::fprintf(stderr, "  turn %d: program %.1f ms, plain %.1f ms\n", i + 1, *appMs, *plainMs);
    }
    const double best = *std::min_element(appTimes.begin(), appTimes.end());
    const double floor = *std::min_element(plainTimes.begin(), plainTimes.end());
    std::printf("startup_first_frame %.1f ms\n", best);
    std::printf("startup_plain_qt_floor %.1f ms\n", floor);
    std::printf("startup_to_floor %.2f x\n", best / floor);
    return 0;
}
