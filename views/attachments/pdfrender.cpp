#include "pdfrender.h"

#include "cancellabledevice.h"
#include "helpers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QVector>

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const qint64 readChunk = 1 << 20;
// How often a running renderer looks at the stop flag.
const int stopCheckMs = 5;

// The whole file, read before the renderer starts: a slow disk or a held read then
// holds this page only, and the renderer never sees more than the bound.
QByteArray readWhole(const QString& fileName, const std::atomic<bool>& stop, const std::function<void()>& beforeRead,
    LoadFailure& failure)
{
    QFile file;
    if (!openRegularFile(file, fileName)) {
        failure = openFailure(errno);
        return QByteArray();
    }
    const qint64 size = file.size();
    if (size <= 0 || size > maxPdfBytes) {
        failure = size <= 0 ? LoadFailure::Empty : LoadFailure::TooLarge;
        return QByteArray();
    }
    CancellableDevice device(&file, stop, beforeRead);
    QByteArray data(int(size), Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 read = device.read(data.data() + done, qMin(readChunk, size - done));
        if (read <= 0) {
            // Cut shorter meanwhile, or a disk that fails.
            failure = read == 0 ? LoadFailure::DamagedPdf : LoadFailure::ReadError;
            return QByteArray();
        }
        done += read;
    }
    return data;
}

// Why a renderer that ended with the exit code gave no page.
LoadFailure renderFailure(int exitCode)
{
    switch (exitCode) {
    case PdfPageExit::TooLarge:
        return LoadFailure::TooLarge;
    case PdfPageExit::NotAPdf:
        return LoadFailure::NotPdf;
    case PdfPageExit::Locked:
        return LoadFailure::Encrypted;
    case PdfPageExit::NotAPage:
        return LoadFailure::DamagedPdf;
    default:
        return LoadFailure::NotRendered;
    }
}

// Read from /proc rather than through the application object, whose cached path is not
// for other threads.
QString besideTheProgram(const char* name)
{
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return QString();
    const QString program = QFile::decodeName(QByteArray(path, int(length)));
    return program.left(program.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(name);
}

const QString& rendererProgram()
{
    static const QString program = besideTheProgram("verdano-pdfpage");
    return program;
}

class Fd
{
public:
    Fd() = default;
    ~Fd() { reset(); }
    Q_DISABLE_COPY(Fd)
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// A write to a renderer that went away raises SIGPIPE, which would end the whole program:
// held back on this thread while it talks to one, and taken away should it have come.
class PipeSignalHeld
{
public:
    PipeSignalHeld()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_before);
    }
    ~PipeSignalHeld()
    {
        sigset_t pending;
        sigpending(&pending);
        if (sigismember(&pending, SIGPIPE)) {
            const timespec now { 0, 0 };
            while (sigtimedwait(&m_pipe, nullptr, &now) == -1 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_before, nullptr);
    }
    Q_DISABLE_COPY(PipeSignalHeld)

private:
    sigset_t m_pipe;
    sigset_t m_before;
};

// A thread that runs what it is handed, one at a time, at the priority it was started at.
class Launcher
{
public:
    static Launcher*& instance()
    {
        static Launcher* launcher = nullptr;
        return launcher;
    }
    Launcher()
    {
        // It lives as long as the program, whose renderers die with it.
        std::thread([this] { serve(); }).detach();
    }
    // Runs the work there and waits for it.
    void run(const std::function<void()>& work)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_work; });
        m_work = &work;
        m_done = false;
        m_ready.notify_all();
        m_ready.wait(lock, [this] { return m_done; });
        m_work = nullptr;
        m_ready.notify_all();
    }

private:
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_work && !m_done; });
            (*m_work)();
            m_done = true;
            m_ready.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    const std::function<void()>* m_work = nullptr;
    bool m_done = false;
};

// One renderer process; killed and reaped when it is left before it ended.
class Renderer
{
public:
    ~Renderer()
    {
        if (m_pid > 0) {
            ::kill(pid_t(m_pid), SIGKILL);
            while (::waitpid(pid_t(m_pid), nullptr, 0) < 0 && errno == EINTR) { }
        }
    }
    Q_DISABLE_COPY(Renderer)
    Renderer() = default;

    bool start(const QString& program, int dpi, const QSize& fitInto, RendererPriority priority)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            return false;
        m_input.reset(input[1]);
        Fd childInput;
        childInput.reset(input[0]);
        if (::pipe2(output, O_CLOEXEC) != 0)
            return false;
        m_output.reset(output[0]);
        Fd childOutput;
        childOutput.reset(output[1]);

        // The renderer gets the two pipes as its standard input and output and no other
        // descriptor of the program's: a hostile file may take the renderer over.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childInput.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, childOutput.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // Signals as a fresh program has them, whatever this thread holds back or ignores.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // In a group of its own: what is sent to the program's group (a terminal's keys, the
        // kernel's hang-up of a group whose parent left) is not for the renderer, which ends
        // with the program all the same.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

        const QByteArray path = QFile::encodeName(program);
        QList<QByteArray> words { path, QByteArray::number(qint64(::getpid())), QByteArray::number(dpi),
            QByteArray::number(fitInto.isValid() ? fitInto.width() : -1),
            QByteArray::number(fitInto.isValid() ? fitInto.height() : -1) };
        QVector<char*> argv;
        for (QByteArray& word : words)
            argv << word.data();
        argv << nullptr;
        // A new process made this way shares the nice value of the thread that makes it.
        pid_t pid = -1;
        int error = 0;
        const std::function<void()> spawn = [&] {
            error = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.data(), environ);
        };
        Launcher* launcher = Launcher::instance();
        if (priority == RendererPriority::OfLauncher && launcher)
            launcher->run(spawn);
        else
            spawn();
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0)
            return false;
        m_pid = pid;
        ::fcntl(m_input.get(), F_SETFL, O_NONBLOCK);
        ::fcntl(m_output.get(), F_SETFL, O_NONBLOCK);
        return true;
    }

    qint64 pid() const { return m_pid; }
    int input() const { return m_input.get(); }
    int output() const { return m_output.get(); }
    void closeInput() { m_input.reset(); }
    void closeOutput() { m_output.reset(); }

    // Whether it ended; when not, returns after looking for ms more.
    bool hasEnded(int ms)
    {
        int status = 0;
        pid_t done;
        while ((done = ::waitpid(pid_t(m_pid), &status, WNOHANG)) < 0 && errno == EINTR) { }
        if (done == 0) {
            ::poll(nullptr, 0, ms);
            return false;
        }
        m_exitCode = done == pid_t(m_pid) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        m_pid = -1;
        return true;
    }
    // -1 when it was killed.
    int exitCode() const { return m_exitCode; }

private:
    Fd m_input;
    Fd m_output;
    qint64 m_pid = -1;
    int m_exitCode = -1;
};

// Reads the renderer's answer into the page as it comes: the header first, checked against
// the geometry the program works out itself, then exactly the pixels it announced.
class Answer
{
public:
    Answer(int dpi, const QSize& fitInto)
        : m_dpi(dpi)
        , m_fitInto(fitInto)
    { }

    enum Step { More, Ended, Refused };

    Step read(int fd)
    {
        for (;;) {
            char* at;
            qint64 room;
            if (m_headerRead < qint64(sizeof m_header)) {
                at = reinterpret_cast<char*>(&m_header) + m_headerRead;
                room = qint64(sizeof m_header) - m_headerRead;
            } else if (m_pixelsRead < m_image.sizeInBytes()) {
                at = reinterpret_cast<char*>(m_image.bits()) + m_pixelsRead;
                room = m_image.sizeInBytes() - m_pixelsRead;
            } else {
                // Anything past the pixels announced is refused.
                at = m_beyond;
                room = sizeof m_beyond;
            }
            const ssize_t got = ::read(fd, at, size_t(qMin<qint64>(room, readChunk)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return errno == EAGAIN ? More : Refused;
            if (got == 0)
                return Ended;
            if (at == m_beyond)
                return Refused;
            if (m_headerRead < qint64(sizeof m_header)) {
                m_headerRead += got;
                if (m_headerRead == qint64(sizeof m_header) && !takeHeader())
                    return Refused;
            } else {
                m_pixelsRead += got;
            }
        }
    }

    bool hasHeader() const { return !m_image.isNull(); }
    bool complete() const { return hasHeader() && m_pixelsRead == m_image.sizeInBytes(); }
    const PdfPageGeometry& geometry() const { return m_geometry; }
    QImage& image() { return m_image; }

private:
    bool takeHeader()
    {
        if (std::memcmp(m_header.magic, pdfPageMagic, sizeof m_header.magic) != 0)
            return false;
        m_geometry = pdfPageGeometry(QSizeF(m_header.pointsWidth, m_header.pointsHeight), m_dpi, m_fitInto);
        if (m_geometry.size.isEmpty() || QSize(m_header.width, m_header.height) != m_geometry.target)
            return false;
        m_image = QImage(m_geometry.target, QImage::Format_RGB32);
        return !m_image.isNull();
    }

    int m_dpi;
    QSize m_fitInto;
    PdfPageHeader m_header {};
    qint64 m_headerRead = 0;
    PdfPageGeometry m_geometry;
    QImage m_image;
    qint64 m_pixelsRead = 0;
    char m_beyond[1];
};

PdfPage failedPage(LoadFailure failure)
{
    PdfPage page;
    page.failure = failure;
    return page;
}

PdfPage renderApart(const QByteArray& data, int dpi, const QSize& fitInto, const std::atomic<bool>& stopped,
    const PdfRenderHooks& hooks, RendererPriority priority)
{
    const PipeSignalHeld pipeSignal;
    Renderer renderer;
    if (!renderer.start(hooks.program.isEmpty() ? rendererProgram() : hooks.program, dpi, fitInto, priority))
        return failedPage(LoadFailure::NotRendered);
    QElapsedTimer clock;
    clock.start();
    Answer answer(dpi, fitInto);
    qint64 written = 0;
    for (;;) {
        if (stopped)
            return PdfPage();
        if (clock.elapsed() > hooks.ceilingMs)
            return failedPage(LoadFailure::NotRendered);
        pollfd fds[2];
        nfds_t count = 0;
        if (renderer.input() >= 0)
            fds[count++] = pollfd { renderer.input(), POLLOUT, 0 };
        if (renderer.output() >= 0)
            fds[count++] = pollfd { renderer.output(), POLLIN, 0 };
        if (count == 0) {
            if (renderer.hasEnded(stopCheckMs))
                break;
            continue;
        }
        if (::poll(fds, count, stopCheckMs) < 0 && errno != EINTR)
            return failedPage(LoadFailure::NotRendered);
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == renderer.input()) {
                const ssize_t sent = ::write(renderer.input(), data.constData() + written,
                    size_t(qMin<qint64>(data.size() - written, readChunk)));
                if (sent > 0)
                    written += sent;
                // A renderer that stopped reading says why in its exit code.
                if (written == data.size() || (sent < 0 && errno != EAGAIN && errno != EINTR))
                    renderer.closeInput();
                continue;
            }
            const bool hadHeader = answer.hasHeader();
            const Answer::Step step = answer.read(renderer.output());
            if (step == Answer::Refused)
                return failedPage(LoadFailure::NotRendered);
            if (!hadHeader && answer.hasHeader() && hooks.rendering)
                hooks.rendering(renderer.pid(), answer.geometry().target);
            if (step == Answer::Ended)
                renderer.closeOutput();
        }
    }
    if (renderer.exitCode() != PdfPageExit::Rendered || !answer.complete())
        return failedPage(renderFailure(renderer.exitCode()));
    PdfPage page;
    page.size = answer.geometry().size;
    page.dotsPerMetre = answer.geometry().dotsPerMetre;
    page.image = std::move(answer.image());
    // The physical size stays the page's at any size rendered.
    const int dotsPerMetre = int(std::lround(page.dotsPerMetre * double(page.image.width()) / page.size.width()));
    page.image.setDotsPerMeterX(dotsPerMetre);
    page.image.setDotsPerMeterY(dotsPerMetre);
    return page;
}

} // namespace

PdfPage renderPdfPage(const QString& fileName, int dpi, const QSize& fitInto, const std::atomic<bool>* stop,
    const PdfRenderHooks& hooks, RendererPriority priority)
{
    static const std::atomic<bool> never { false };
    const std::atomic<bool>& stopped = stop ? *stop : never;
    LoadFailure failure = LoadFailure::None;
    const QByteArray data = readWhole(fileName, stopped, hooks.beforeRead, failure);
    if (stopped)
        return PdfPage();
    if (data.isEmpty())
        return failedPage(failure);
    return renderApart(data, dpi, fitInto, stopped, hooks, priority);
}

void startRendererLauncher()
{
    static std::once_flag started;
    std::call_once(started, [] { Launcher::instance() = new Launcher; });
}
