#include "FuzzHost.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "CVoyantaCtrl.h"
#include "sim/app_net_sim.h"
#include "sim/nettools_sim.h"
#include "sim/qor_sim.h"

namespace FuzzHost {

namespace {

std::string g_root;

void removeRoot()
{
    // The error_code overload reports failures without throwing, since an exception leaving an
    // exit handler would end in std::terminate.
    std::error_code ignored;
    if (!g_root.empty())
        std::filesystem::remove_all(g_root, ignored);
}

// Log lines are formatted (their formatting is part of what runs) but
// dropped: millions of inputs would fill any terminal.
void dropMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", message.toLocal8Bit().constData());
        std::abort();
    }
}

[[noreturn]] void refuse(const char* why)
{
    std::fprintf(stderr, "fuzz host: %s\n", why);
    std::abort();
}

// The network commands of the plug-in must reach the stand-in tools: the
// machine's own ifconfig and route would change its network.
void useStandInTools()
{
    VoyantaSim::NetTools::useStandIns();
    const QString dir = VoyantaSim::NetTools::toolsDir();
    for (const char* tool : {"route", "ifconfig"}) {
        const QString standIn = dir + QLatin1Char('/') + QLatin1String(tool);
        if (!QFileInfo(standIn).isExecutable())
            refuse("the stand-in network tools are missing; build them first");
        if (QFileInfo(QStandardPaths::findExecutable(QLatin1String(tool))).canonicalFilePath()
            != QFileInfo(standIn).canonicalFilePath())
            refuse("the search path does not lead to the stand-in network tools");
    }
}

CVoyantaCtrl* start()
{
    // A root of its own, in memory when the machine offers it: the services
    // sync every write, which a RAM file system makes free.
    QByteArray base = qgetenv("VOYANTA_FUZZ_ROOT");
    if (base.isEmpty())
        base = QDir(QStringLiteral("/dev/shm")).isReadable() ? QByteArray("/dev/shm")
                                                             : QFile::encodeName(QDir::tempPath());
    std::string pattern = base.toStdString() + "/voyanta-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data()))
        refuse("no temporary root");
    g_root = pattern;
    std::atexit(removeRoot);
    qputenv("VOYANTA_ROOT", QByteArray::fromStdString(g_root));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    useStandInTools();

    static int argc = 1;
    static char name[] = "voyanta-fuzz";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    qInstallMessageHandler(dropMessage);
    QLoggingCategory::setFilterRules(QStringLiteral("voyanta.*.debug=true"));

    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    VoyantaSim::Net::setLatencyMs(0);
    CreateAppControl(nullptr, QStringLiteral("voyantaCtrl"), nullptr, nullptr);
    VoyantaSim::Net::signIn(QStringLiteral("zhangwei"));
    CVoyantaCtrl* ctrl = CMultileton<CVoyantaCtrl>::instance();
    if (!ctrl)
        refuse("no controller");
    return ctrl;
}

} // namespace

CVoyantaCtrl* controller()
{
    static CVoyantaCtrl* ctrl = start();
    return ctrl;
}

void settle()
{
    // Bounds the wait to about 200 ms if requests stay pending; the sleep below is in
    // microseconds. Events are processed at least once, even with nothing pending.
    QDeadlineTimer deadline(200);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (VoyantaSim::Net::pendingCount() == 0)
            break;
        QThread::usleep(200);
    } while (!deadline.hasExpired());
    // processEvents() does not carry out deleteLater() requests made outside a running event loop,
    // so they are sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void* Arena::allocate(size_t size)
{
    // A zero size still gets one byte; the trailing parentheses zero the block.
    m_blocks.emplace_back(new char[size ? size : 1]());
    return m_blocks.back().get();
}

const char* Arena::text(const QByteArray& text)
{
    // The extra byte stays zero from allocate() and is the terminator.
    char* block = static_cast<char*>(allocate(size_t(text.size()) + 1));
    std::memcpy(block, text.constData(), size_t(text.size()));
    return block;
}

uint8_t Reader::byte()
{
    return m_pos < m_size ? m_data[m_pos++] : 0;
}

int32_t Reader::int32()
{
    // Little-endian: bytes 01 02 00 00 give 513. Bytes missing at the end count as zero, so a lone
    // FF gives 255.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= uint32_t(byte()) << (8 * i);
    return int32_t(value);
}

QByteArray Reader::text()
{
    // Adjacent NULs yield empty values: "ab", NUL, NUL, "c" reads as "ab", "" and "c".
    const size_t start = m_pos;
    while (m_pos < m_size && m_data[m_pos] != 0)
        ++m_pos;
    const QByteArray value(reinterpret_cast<const char*>(m_data + start), int(m_pos - start));
    if (m_pos < m_size)
        ++m_pos; // the NUL
    return value;
}

void Reader::fill(char* field, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        field[i] = char(byte());
}

QByteArray Reader::rest()
{
    const QByteArray value(reinterpret_cast<const char*>(m_data + m_pos), int(m_size - m_pos));
    m_pos = m_size;
    return value;
}

} // namespace FuzzHost
