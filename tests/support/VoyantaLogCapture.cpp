#include "VoyantaLogCapture.h"

#include <QLoggingCategory>
#include <QTest>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "VoyantaSecrets.h"

namespace {

// Captures may nest (a suite-wide one and a local one in a test): every
// active capture records every line; the handler and the filter are
// installed by the first and removed with the last.
std::mutex s_activeMutex;
QList<VoyantaLogCapture*> s_active;
QtMessageHandler s_previousHandler = nullptr;
// Read by the filter on whatever thread creates a category.
std::atomic<QLoggingCategory::CategoryFilter> s_previousFilter{nullptr};

bool isVoyantaCategory(const char* name)
{
    return name && std::strncmp(name, "voyanta.", 8) == 0;
}

// A secret in a captured line fails the test that runs, or the process when
// no test runs any more (a capture owned by the test object).
void reportSecrets(const QStringList& leaked)
{
    if (leaked.isEmpty())
        return;
    const QByteArray message = VoyantaSecrets::describe(leaked).toUtf8();
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return;
    }
    std::fprintf(stderr, "FAIL!  : %s\n", message.constData());
    std::fflush(stderr);
    std::_Exit(1);
}
} // namespace

struct VoyantaLogCaptureHooks {
    static void filter(QLoggingCategory* category)
    {
        if (const QLoggingCategory::CategoryFilter previous = s_previousFilter.load())
            previous(category);
        if (isVoyantaCategory(category->categoryName()))
            category->setEnabled(QtDebugMsg, true);
    }

    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        QtMessageHandler previous = nullptr;
        {
            std::lock_guard<std::mutex> lock(s_activeMutex);
            for (VoyantaLogCapture* capture : qAsConst(s_active))
                capture->record(type, context.category, message);
            previous = s_previousHandler;
        }
        const bool forcedOn = type == QtDebugMsg && isVoyantaCategory(context.category);
        if (previous && (!forcedOn || qEnvironmentVariableIsSet("VOYANTA_TEST_VERBOSE")))
            previous(type, context, message);
    }
};

VoyantaLogCapture::VoyantaLogCapture()
{
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        first = s_active.isEmpty();
        s_active.append(this);
        if (first)
            s_previousHandler = qInstallMessageHandler(&VoyantaLogCaptureHooks::handler);
    }
    // Outside the lock: installing a filter re-evaluates every category.
    if (first)
        s_previousFilter = QLoggingCategory::installFilter(&VoyantaLogCaptureHooks::filter);
}

VoyantaLogCapture::~VoyantaLogCapture()
{
    // Every capture is also the secrets check of what it saw (VoyantaSecrets.h).
    const QStringList leaked = VoyantaSecrets::leaks(*this);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(s_activeMutex);
        s_active.removeAll(this);
        last = s_active.isEmpty();
    }
    if (last) {
        QLoggingCategory::installFilter(s_previousFilter.load());
        std::lock_guard<std::mutex> lock(s_activeMutex);
        qInstallMessageHandler(s_previousHandler);
        s_previousHandler = nullptr;
        s_previousFilter = nullptr;
    }
    reportSecrets(leaked);
}

VoyantaLogCapture* VoyantaLogCapture::current()
{
    std::lock_guard<std::mutex> lock(s_activeMutex);
    return s_active.isEmpty() ? nullptr : s_active.last();
}

void VoyantaLogCapture::record(QtMsgType type, const char* category, const QString& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.append({type, QString::fromLatin1(category ? category : "default"), message, QThread::currentThread()});
}

QList<VoyantaLogLine> VoyantaLogCapture::lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines;
}

QStringList VoyantaLogCapture::logs(const QString& categoryPrefix) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (const VoyantaLogLine& line : m_lines) {
        if (categoryPrefix.isEmpty() || line.category.startsWith(categoryPrefix))
            out.append(line.message);
    }
    return out;
}

QStringList VoyantaLogCapture::logsSince(int mark) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList out;
    for (int i = qMax(0, mark); i < m_lines.size(); ++i)
        out.append(m_lines.at(i).message);
    return out;
}

bool VoyantaLogCapture::contains(const QString& text) const
{
    return count(text) > 0;
}

int VoyantaLogCapture::count(const QString& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const VoyantaLogLine& line : m_lines) {
        if (line.message.contains(text))
            ++n;
    }
    return n;
}

int VoyantaLogCapture::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lines.size();
}

void VoyantaLogCapture::clear()
{
    // The lines are checked for secrets before they go.
    reportSecrets(VoyantaSecrets::leaks(*this));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.clear();
}
