#include "externalqueryexecutor.h"

#include "fileerrorcause.h"
#include "fileguards.h"
#include "heldmove.h"
#include "helpers.h"
#include "privateworkfolder.h"
#include "processorgroup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextCodec>
#include <QXmlName>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString g_xmlCommand;
QString g_textCommand;
QString g_searchPath;
QString g_varOption;
// Generous: a large transform through a JVM-based processor takes minutes.
int g_timeLimit = 10 * 60 * 1000;

void reportStartFailure()
{
    showStatus(QStringLiteral(
        "Ошибка! Не удалось запустить внешний обработчик запросов. Возможно внешний обработчик не установлен."));
}

void reportRunFailure(const QString& detail)
{
    showStatus(QStringLiteral("Ошибка выполнения внешнего обработчика запросов:"));
    showStatus(detail);
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The current folder is the open package's, whose files come from outside:
// a program is only ever taken from the configured absolute folders, or from
// an absolute path written in the command itself.
QString locateProgram(const QString& word)
{
    if (word.isEmpty())
        return QString();
    if (QDir::isAbsolutePath(word))
        return isExecutableFile(word) ? QDir::cleanPath(word) : QString();
    const QStringList folders = g_searchPath.split(QLatin1Char(';'));
    for (const QString& folder : folders) {
        if (folder.isEmpty() || QDir::isRelativePath(folder))
            continue;
        const QString candidate = QDir::cleanPath(concatPath(folder, word));
        if (isExecutableFile(candidate))
            return candidate;
    }
    return QString();
}

// One pass, so a value that itself holds "%2" is left as it is.
QString fillPlaceholders(const QString& word, const QStringList& values)
{
    QString result;
    result.reserve(word.size());
    for (int i = 0; i < word.size(); ++i) {
        if (word.at(i) == QLatin1Char('%') && i + 1 < word.size()) {
            const int n = word.at(i + 1).digitValue();
            if (n >= 1 && n <= values.size()) {
                result += values.at(n - 1);
                ++i;
                continue;
            }
        }
        result += word.at(i);
    }
    return result;
}

// Absolute, so that a path never reads as an option of the processor.
QString absolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

bool looksLikeEncoding(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._:+-]*$"));
    return pattern.match(name).hasMatch();
}

QString decodeErrorOutput(const QByteArray& bytes)
{
    // The processors of the target platform print in the DOS code page.
    const QTextCodec* codec = QTextCodec::codecForName("IBM866");
    return (codec ? codec->toUnicode(bytes) : QString::fromLocal8Bit(bytes)).trimmed();
}

// The processor leads a process group of its own, which ends with the run, and dies with the
// program: a killed run leaves nothing of it writing on. Where its path goes through a
// descriptor of the work folder, it inherits that descriptor.
class ProcessorProcess : public QProcess
{
public:
    explicit ProcessorProcess(const PrivateWorkFolder& work)
        : m_inherited(work.childDescriptor())
        , m_record(work.recordDescriptor())
        , m_starter(::getpid())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QByteArray mark = work.markEntry();
        const int equals = mark.indexOf('=');
        environment.insert(QString::fromLatin1(mark.left(equals)), QString::fromLatin1(mark.mid(equals + 1)));
        setProcessEnvironment(environment);
    }

protected:
    void setupChildProcess() override
    {
        enterOwnProcessGroup(m_starter, m_record);
        if (m_inherited >= 0) {
            const int flags = ::fcntl(m_inherited, F_GETFD);
            if (flags >= 0)
                ::fcntl(m_inherited, F_SETFD, flags & ~FD_CLOEXEC);
        }
    }

private:
    int m_inherited;
    int m_record;
    pid_t m_starter;
};

// Puts the file made (open as fd) at its name in the output's folder, copied beneath it
// where the two folders lie on different file systems: a link at that name is replaced,
// never followed. Returns 0 or the errno of the failure.
int bringResult(int workFd, int fd, int folderFd, const QByteArray& leaf)
{
    if (syncFile(fd) != 0)
        return errno;
    return moveHeldFile(workFd, leaf.constData(), fd, folderFd, leaf.constData());
}

// One run with the output's folder held (or -1 and why it could not be opened): the
// checks, the processor, and the result put in that folder.
bool runProcessor(const QString& source, const QString& query, int folderFd, int folderError, const QString& outputPath,
    const QString& extra, const ExternalQueryExecutor::Variables& variables)
{
    warnBadUrlPath(source);

    // The template is cut into words first and the values go inside their
    // words, so no value can add an argument or reach a shell.
    QStringList words = QProcess::splitCommand(g_xmlCommand);
    const QString program = words.isEmpty() ? QString() : locateProgram(words.takeFirst());
    if (program.isEmpty()) {
        reportStartFailure();
        return false;
    }
    if (!looksLikeEncoding(extra)) {
        showStatus(QStringLiteral("Ошибка! Недопустимое имя кодировки: \"%1\"").arg(extra));
        return false;
    }

    if (folderFd < 0) {
        showStatus(outputOpenFailedLine(outputPath, folderError));
        return false;
    }
    const QFileInfo outputInfo(outputPath);
    // The processor writes in a folder nobody else may enter, under the output's name:
    // the package folder may be shared, and what lies there can be swapped or linked
    // while the processor runs. The earlier output stays whole until the new one is made.
    const PrivateWorkFolder work;
    if (!work.isValid()) {
        showStatus(work.errorText());
        return false;
    }
    const QByteArray leaf = QFile::encodeName(outputInfo.fileName());
    const QString pending = work.childPath() + QLatin1Char('/') + outputInfo.fileName();

    const QStringList values = { absolutePath(query), absolutePath(source), pending, extra };
    QStringList arguments;
    for (const QString& word : qAsConst(words))
        arguments << fillPlaceholders(word, values);
    const QStringList option = QProcess::splitCommand(g_varOption);
    for (const auto& variable : qAsConst(variables)) {
        if (!QXmlName::isNCName(variable.first))
            continue;
        arguments << option << variable.first + QLatin1Char('=') + variable.second.toString();
    }

    ProcessorProcess process(work);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    const bool finished = process.waitForFinished(g_timeLimit);
    // Whatever the processor started goes with the run, before its result is taken: a worker
    // left behind would write on into the folder.
    if (!work.endProcesses() && finished) {
        reportRunFailure(QStringLiteral("Процессы внешнего обработчика запросов не удалось остановить."));
        return false;
    }
    if (!finished) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
            showStatus(
                QStringLiteral("Ошибка! Внешний обработчик запросов не завершил работу за %1 с и был остановлен.")
                    .arg(g_timeLimit / 1000.0));
            return false;
        }
        if (process.error() == QProcess::FailedToStart) {
            reportStartFailure();
            return false;
        }
    }

    const QString errorText = decodeErrorOutput(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const bool crashed = process.exitStatus() != QProcess::NormalExit;
        reportRunFailure(crashed && errorText.isEmpty()
                ? QStringLiteral("Внешний обработчик запросов завершился аварийно.")
                : errorText);
        return false;
    }
    const int madeFd = keepRegularFile(
        ::openat(work.descriptor(), leaf.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (madeFd < 0) {
        reportRunFailure(QStringLiteral("Конечный файл не создан: %1").arg(QDir::toNativeSeparators(outputPath)));
        return false;
    }
    const int error = bringResult(work.descriptor(), madeFd, folderFd, leaf);
    ::close(madeFd);
    if (error) {
        showStatus(QStringLiteral("Ошибка записи конечного файла: %1 - %2")
                       .arg(QDir::toNativeSeparators(outputPath), fileErrorCause(error)));
        return false;
    }
    return true;
}

} // namespace

void ExternalQueryExecutor::setXmlCommand(QString command)
{
    g_xmlCommand = command;
}

void ExternalQueryExecutor::setTextCommand(QString command)
{
    g_textCommand = command;
}

void ExternalQueryExecutor::setSearchPath(QString path)
{
    g_searchPath = path;
}

void ExternalQueryExecutor::setVarOption(QString option)
{
    g_varOption = option;
}

void ExternalQueryExecutor::setTimeLimit(int msecs)
{
    g_timeLimit = msecs;
}

bool ExternalQueryExecutor::executeQuery(
    const QString& source, const QString& query, const QString& output, const QString& extra, Variables variables)
{
    // The output's folder is held from here on: the result is put there, whatever its
    // path leads to by then.
    const QString outputPath = absolutePath(output);
    errno = 0;
    const int folderFd = outputPath.isEmpty()
        ? -1
        : ::open(
            QFile::encodeName(QFileInfo(outputPath).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int folderError = errno;
    const auto closeFolder = qScopeGuard([folderFd] {
        if (folderFd >= 0)
            ::close(folderFd);
    });
    return runProcessor(
        source, query, folderFd, folderError, outputPath.isEmpty() ? output : outputPath, extra, variables);
}

bool ExternalQueryExecutor::executeQuery(const QString& source, const QString& query, int outputFolderFd,
    const QString& output, const QString& extra, Variables variables)
{
    return runProcessor(source, query, outputFolderFd, EBADF, output, extra, variables);
}
