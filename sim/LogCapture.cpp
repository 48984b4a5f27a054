#include "LogCapture.h"

#include <QHash>
#include <QLoggingCategory>
#include <cstdio>
#include <mutex>

namespace {

struct PrintLevels {
    bool debug = true;
    bool info = true;
    bool warning = true;
    bool critical = true;
};

struct State {
    bool verbose = false;
    QLoggingCategory::CategoryFilter previousFilter = nullptr;
    // Guards the three members below; taken by the filter and the handler on
    // any thread. std::mutex rather than QMutex: ThreadSanitizer sees its order
    // (the system's Qt is not built with it).
    std::mutex mutex;
    QHash<QString, PrintLevels> printLevels;
    QVector<LogCapture::Line> lines;
    // VOYANTA_SIM_LOG_KEEP: only about the last so many lines are kept (long
    // runs); 0, the default, keeps every line.
    int keep = 0;
    LogCapture::Observer observer;
};

State& state()
{
    static State s;
    return s;
}

// Qt's own categories keep the state the rules give them: their debug output
// is of no use to a script and would swamp the capture.
bool isQtInternal(const char* name)
{
    return qstrncmp(name, "qt.", 3) == 0;
}

void captureFilter(QLoggingCategory* category)
{
    State& s = state();
    if (s.previousFilter)
        s.previousFilter(category); // applies the logging rules
    PrintLevels levels;
    levels.debug = category->isDebugEnabled();
    levels.info = category->isInfoEnabled();
    levels.warning = category->isWarningEnabled();
    levels.critical = category->isCriticalEnabled();
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.printLevels.insert(QString::fromLatin1(category->categoryName()), levels);
    }
    if (!isQtInternal(category->categoryName())) {
        category->setEnabled(QtDebugMsg, true);
        category->setEnabled(QtInfoMsg, true);
        category->setEnabled(QtWarningMsg, true);
        category->setEnabled(QtCriticalMsg, true);
    }
}

bool printable(const PrintLevels& l, QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return l.debug;
    case QtInfoMsg: return l.info;
    case QtWarningMsg: return l.warning;
    case QtCriticalMsg: return l.critical;
    case QtFatalMsg: return true;
    }
    return true;
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    State& s = state();
    const QString category = QString::fromLatin1(context.category ? context.category : "default");
    bool print = true;
    LogCapture::Observer observer;
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        observer = s.observer;
        s.lines.append({type, category, message});
        if (s.keep > 0 && s.lines.size() >= 2 * s.keep)
            s.lines.remove(0, s.lines.size() - s.keep);
        const auto it = s.printLevels.constFind(category);
        if (it != s.printLevels.constEnd())
            print = printable(*it, type) || (s.verbose && !category.startsWith(QLatin1String("qt.")));
        else
            print = s.verbose || type != QtDebugMsg;
    }
    if (observer && observer(type, context, message))
        print = false;
    if (print) {
        const QByteArray text = qFormatLogMessage(type, context, message).toLocal8Bit();
        std::fprintf(stderr, "%s\n", text.constData());
        std::fflush(stderr);
    }
    if (type == QtFatalMsg)
        std::abort();
}

} // namespace

void LogCapture::install(bool verbose)
{
    State& s = state();
    s.verbose = verbose;
    s.keep = qMax(0, qEnvironmentVariableIntValue("VOYANTA_SIM_LOG_KEEP"));
    // Quiet by default; QT_LOGGING_RULES and the configuration files still
    // take precedence over these rules.
    if (!verbose)
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    qInstallMessageHandler(messageHandler);
    // installFilter() runs the new filter over the existing categories at once,
    // so the rule-applying filter has to be known before ours goes in.
    s.previousFilter = QLoggingCategory::installFilter(nullptr);
    QLoggingCategory::installFilter(captureFilter);
}

QVector<LogCapture::Line> LogCapture::lines(const QString& category)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    // A vector of its own, never one that shares the capture's buffer: the
    // next line may be appended to that on another thread (the texts
    // themselves are never changed, sharing them is safe).
    QVector<Line> out;
    const QString below = category + QLatin1Char('.');
    for (const Line& l : qAsConst(s.lines)) {
        if (category.isEmpty() || l.category == category || l.category.startsWith(below))
            out.append(l);
    }
    return out;
}

void LogCapture::setObserver(Observer observer)
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    s.observer = std::move(observer);
}

int LogCapture::count()
{
    State& s = state();
    const std::lock_guard<std::mutex> lock(s.mutex);
    return s.lines.size();
}
