// voyanta-bench: measures the plug-in against the bare SQLite work of the
// same operations, in one run, and prints
//   BENCH <name> <value> <unit>
//   TARGET <name> <ratio> <goal> PASS|FAIL
// Usage: voyanta-bench [--keep] [--only name,name] [--memory-pushes N]
// Exit status: 0 when every target passes, 1 otherwise.
#include "Bench.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sched.h>

#include <cstdio>
#include <functional>

#include "BenchSqlite.h"
#include "sim/nettools_sim.h"

namespace Bench {

Args::Args(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        const int eq = argument.indexOf(QLatin1Char('='));
        if (eq > 0)
            m_values.insert(argument.left(eq), argument.mid(eq + 1));
    }
}

QString Args::text(const QString& key, const QString& fallback) const
{
    return m_values.value(key, fallback);
}

int Args::number(const QString& key, int fallback) const
{
    bool ok = false;
    const int value = m_values.value(key).toInt(&ok);
    return ok ? value : fallback;
}

void result(const char* key, double value)
{
    std::printf("RESULT %s %.6f\n", key, value);
    std::fflush(stdout);
}

QString databasePath()
{
    return QDir::cleanPath(qEnvironmentVariable("VOYANTA_ROOT", QStringLiteral("/"))
                           + QStringLiteral("/var/database/voyanta.db"));
}

namespace {

using Results = QMap<QString, double>;

class Driver
{
public:
    explicit Driver(const QString& work) : m_work(work) {}

    // Runs this program as a child for `scenario` under root `root`.
    bool child(const QString& scenario, const QString& root, const QStringList& args, Results* out)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOYANTA_ROOT"), m_work + QLatin1Char('/') + root);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(),
                      QStringList{QStringLiteral("--child"), scenario} + args);
        if (!process.waitForFinished(30 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::printf("# %s on %s failed (exit %d)\n", qPrintable(scenario), qPrintable(root), process.exitCode());
            m_failed = true;
            return false;
        }
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "RESULT")
                out->insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
        }
        return true;
    }

    // Builds several databases at once (separate files).
    bool build(const QList<QPair<QString, QStringList>>& databases)
    {
        QList<QProcess*> running;
        for (const auto& database : databases) {
            QDir().mkpath(m_work + QLatin1Char('/') + database.first);
            auto* process = new QProcess;
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VOYANTA_ROOT"), m_work + QLatin1Char('/') + database.first);
            process->setProcessEnvironment(env);
            process->start(QCoreApplication::applicationFilePath(),
                           QStringList{QStringLiteral("--child"), QStringLiteral("build")} + database.second);
            running << process;
        }
        bool ok = true;
        for (int i = 0; i < running.size(); ++i) {
            QProcess* process = running[i];
            Results built;
            if (!process->waitForFinished(30 * 60 * 1000) || process->exitCode() != 0) {
                std::printf("# building %s failed\n", qPrintable(databases[i].first));
                ok = false;
            } else {
                for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> parts = line.trimmed().split(' ');
                    if (parts.size() == 3 && parts[0] == "RESULT")
                        built.insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
                }
                std::printf("# database %s: %.0f messages, built in %.0f ms\n", qPrintable(databases[i].first),
                            built.value(QStringLiteral("build_rows")), built.value(QStringLiteral("build_ms")));
            }
            delete process;
        }
        m_failed = m_failed || !ok;
        return ok;
    }

    void bench(const QString& name, double value, const char* unit)
    {
        std::printf("BENCH %s %.3f %s\n", qPrintable(name), value, unit);
        std::fflush(stdout);
    }

    // A target whose sanity checks failed does not pass, whatever its ratio.
    void target(const QString& name, double ratio, double goal, bool strictlyBelow, bool checked)
    {
        const bool pass = checked && (strictlyBelow ? ratio < goal : ratio <= goal);
        std::printf("TARGET %s %.2f %.1f %s\n", qPrintable(name), ratio, goal, pass ? "PASS" : "FAIL");
        std::fflush(stdout);
        m_allPass = m_allPass && pass;
    }

    bool check(bool condition, const char* what)
    {
        if (!condition)
            std::printf("# check failed: %s\n", what);
        return condition;
    }

    bool allPass() const { return m_allPass && !m_failed; }

private:
    QString m_work;
    bool m_failed = false;
    bool m_allPass = true;
};

QStringList messageDb(int messages)
{
    return {QStringLiteral("messages=%1").arg(messages), QStringLiteral("conversations=1000"),
            QStringLiteral("unread=100")};
}

double ratio(double value, double reference)
{
    return reference > 0 ? value / reference : 0.0;
}

int drive(const QStringList& arguments)
{
    bool keep = false;
    QStringList only;
    int memoryPushes = 100000;
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--keep"))
            keep = true;
        else if (arguments[i] == QLatin1String("--only") && i + 1 < arguments.size())
            only = arguments[++i].split(QLatin1Char(','));
        else if (arguments[i] == QLatin1String("--memory-pushes") && i + 1 < arguments.size())
            memoryPushes = arguments[++i].toInt();
    }
    auto wanted = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };

    const QString base = qEnvironmentVariable("VOYANTA_BENCH_DIR", QDir::tempPath());
    QDir().mkpath(base);
    QTemporaryDir work(base + QStringLiteral("/voyanta-bench-XXXXXX"));
    if (!work.isValid()) {
        std::printf("# cannot create a working folder under %s\n", qPrintable(base));
        return 1;
    }
    work.setAutoRemove(!keep);
    std::printf("# voyanta-bench in %s; SQLite %s, journal_mode=%s synchronous=%s on every connection "
                "(the database service's settings); QT_LOGGING_RULES=%s\n",
                qPrintable(work.path()), sqlite3_libversion(), kJournalMode, kSynchronous,
                qPrintable(qEnvironmentVariable("QT_LOGGING_RULES")));
    std::fflush(stdout);
    Driver d(work.path());

    QList<QPair<QString, QStringList>> databases;
    if (wanted("startup"))
        databases << qMakePair(QStringLiteral("empty"), messageDb(0));
    if (wanted("conv_list") || wanted("open_conv") || wanted("load_more"))
        databases << qMakePair(QStringLiteral("m10k"), messageDb(10000));
    if (wanted("conv_list"))
        databases << qMakePair(QStringLiteral("m100k"), messageDb(100000));
    if (wanted("conv_list") || wanted("open_conv") || wanted("load_more") || wanted("startup"))
        databases << qMakePair(QStringLiteral("m1m"), messageDb(1000000));
    if (wanted("dir_build") || wanted("contacts_model"))
        databases << qMakePair(QStringLiteral("dir"), QStringList{QStringLiteral("friends=5000"),
                                                              QStringLiteral("groups=50"),
                                                              QStringLiteral("contacts=5000")});
    if (wanted("push_e2e"))
        databases << qMakePair(QStringLiteral("push"), messageDb(100000));
    if (wanted("memory"))
        databases << qMakePair(QStringLiteral("memory"), messageDb(10000));
    if (!d.build(databases))
        return 1;

    if (wanted("push_e2e")) {
        Results r;
        if (d.child(QStringLiteral("push"), QStringLiteral("push"), {}, &r)) {
            const double pushes = r.value(QStringLiteral("pushes"));
            const bool ok = d.check(pushes > 0 && r.value(QStringLiteral("announced")) == pushes,
                                    "every push announced")
                && d.check(r.value(QStringLiteral("stored")) == pushes, "every push stored");
            d.bench(QStringLiteral("push_e2e_plugin"), r.value(QStringLiteral("plugin_ms")), "ms");
            d.bench(QStringLiteral("push_e2e_hmi"), r.value(QStringLiteral("hmi_ms")), "ms");
            d.bench(QStringLiteral("push_e2e_bare"), r.value(QStringLiteral("bare_ms")), "ms");
            d.target(QStringLiteral("push_e2e"),
                     ratio(r.value(QStringLiteral("plugin_ms")), r.value(QStringLiteral("bare_ms"))), 2.0, false, ok);
        }
    }

    if (wanted("conv_list")) {
        Results r10k, r100k, r1m;
        const bool ran = d.child(QStringLiteral("convlist"), QStringLiteral("m10k"), {QStringLiteral("reference=0")}, &r10k)
            && d.child(QStringLiteral("convlist"), QStringLiteral("m100k"), {}, &r100k)
            && d.child(QStringLiteral("convlist"), QStringLiteral("m1m"), {QStringLiteral("runs=5")}, &r1m);
        if (ran) {
            bool ok = true;
            for (const Results* r : {&r10k, &r100k, &r1m}) {
                ok = d.check(r->value(QStringLiteral("entries")) == 1000, "1000 conversations listed") && ok;
                ok = d.check(r->value(QStringLiteral("unread_entries")) == 100, "100 conversations unread") && ok;
            }
            d.bench(QStringLiteral("conv_list_10k"), r10k.value(QStringLiteral("plugin_ms")), "ms");
            d.bench(QStringLiteral("conv_list_100k"), r100k.value(QStringLiteral("plugin_ms")), "ms");
            d.bench(QStringLiteral("conv_list_100k_bare"), r100k.value(QStringLiteral("bare_ms")), "ms");
            d.bench(QStringLiteral("conv_list_1m"), r1m.value(QStringLiteral("plugin_ms")), "ms");
            d.bench(QStringLiteral("conv_list_1m_bare"), r1m.value(QStringLiteral("bare_ms")), "ms");
            d.target(QStringLiteral("conv_list"),
                     ratio(r100k.value(QStringLiteral("plugin_ms")), r100k.value(QStringLiteral("bare_ms"))), 2.0,
                     false, ok);
        }
    }

    if (wanted("open_conv") || wanted("load_more")) {
        // Small and large history in turns, each a fresh process on the same
        // processor, so that neither a busy phase of the machine nor a
        // crowded processor falls on one size only.
        QMap<QString, std::vector<double>> small, large;
        const QStringList pin{QStringLiteral("cpu=%1").arg(qMax(0, sched_getcpu()))};
        bool ran = true;
        bool ok = true;
        for (int pair = 0; pair < 9 && ran; ++pair) {
            Results a, b;
            ran = d.child(QStringLiteral("openconv"), QStringLiteral("m10k"), pin, &a)
                && d.child(QStringLiteral("openconv"), QStringLiteral("m1m"), pin, &b);
            ok = ok && a.value(QStringLiteral("shown")) == 35 && b.value(QStringLiteral("shown")) == 35;
            for (const QString& key : a.keys())
                small[key].push_back(a.value(key));
            for (const QString& key : b.keys())
                large[key].push_back(b.value(key));
        }
        if (ran) {
            ok = d.check(ok, "five newest and two pages (35 messages) shown");
            auto m = [](const QMap<QString, std::vector<double>>& r, const char* key) {
                return median(r.value(QString::fromLatin1(key)));
            };
            d.bench(QStringLiteral("open_conv_10k"), m(small, "open_ms"), "ms");
            d.bench(QStringLiteral("open_conv_1m"), m(large, "open_ms"), "ms");
            d.bench(QStringLiteral("open_conv_1m_bare"), m(large, "bare_open_ms"), "ms");
            d.bench(QStringLiteral("load_more_10k"), m(small, "pages_ms"), "ms");
            d.bench(QStringLiteral("load_more_1m"), m(large, "pages_ms"), "ms");
            d.bench(QStringLiteral("load_more_1m_bare"), m(large, "bare_pages_ms"), "ms");
            if (wanted("open_conv"))
                d.target(QStringLiteral("open_conv"), ratio(m(large, "open_ms"), m(small, "open_ms")), 2.0, false, ok);
            if (wanted("load_more"))
                d.target(QStringLiteral("load_more"), ratio(m(large, "pages_ms"), m(small, "pages_ms")), 2.0, false,
                         ok);
        }
    }

    if (wanted("dir_build") || wanted("contacts_model")) {
        Results r;
        if (d.child(QStringLiteral("directory"), QStringLiteral("dir"), {}, &r)) {
            // 5,050 entries and a header per section (Group, A-Z, #).
            const bool dirOk = d.check(r.value(QStringLiteral("dir_entries")) == 5050 + 28, "directory entries");
            const bool contactsOk = d.check(r.value(QStringLiteral("contact_rows")) == 5000, "5000 contacts");
            d.bench(QStringLiteral("dir_build_plugin"), r.value(QStringLiteral("dir_plugin_ms")), "ms");
            d.bench(QStringLiteral("dir_build_bare"), r.value(QStringLiteral("dir_bare_ms")), "ms");
            d.bench(QStringLiteral("contacts_model_plugin"), r.value(QStringLiteral("contacts_plugin_ms")), "ms");
            d.bench(QStringLiteral("contacts_model_bare"), r.value(QStringLiteral("contacts_bare_ms")), "ms");
            if (wanted("dir_build"))
                d.target(QStringLiteral("dir_build"),
                         ratio(r.value(QStringLiteral("dir_plugin_ms")), r.value(QStringLiteral("dir_bare_ms"))), 2.0,
                         false, dirOk);
            if (wanted("contacts_model"))
                d.target(QStringLiteral("contacts_model"),
                         ratio(r.value(QStringLiteral("contacts_plugin_ms")),
                               r.value(QStringLiteral("contacts_bare_ms"))),
                         2.0, false, contactsOk);
        }
    }

    if (wanted("startup")) {
        std::vector<double> empty, full;
        bool ok = true;
        for (int run = 0; run < 7 && ok; ++run) { // alternating, each a fresh process
            Results a, b;
            ok = d.child(QStringLiteral("startup"), QStringLiteral("empty"), {}, &a)
                && d.child(QStringLiteral("startup"), QStringLiteral("m1m"), {}, &b);
            empty.push_back(a.value(QStringLiteral("ready_ms")));
            full.push_back(b.value(QStringLiteral("ready_ms")));
        }
        if (ok) {
            d.bench(QStringLiteral("startup_empty"), median(empty), "ms");
            d.bench(QStringLiteral("startup_1m"), median(full), "ms");
            d.target(QStringLiteral("startup"), ratio(median(full), median(empty)), 1.5, false, true);
        }
    }

    if (wanted("memory")) {
        Results r;
        if (d.child(QStringLiteral("memory"), QStringLiteral("memory"),
                    {QStringLiteral("count=%1").arg(memoryPushes)}, &r)) {
            d.bench(QStringLiteral("memory_pushes"), memoryPushes, "pushes");
            d.bench(QStringLiteral("memory_push_cost"), r.value(QStringLiteral("push_ms")), "ms");
            d.bench(QStringLiteral("memory_growth"), r.value(QStringLiteral("growth_mb")), "MB");
            // Not a ratio: the growth in MB against the 5 MB limit.
            d.target(QStringLiteral("memory"), r.value(QStringLiteral("growth_mb")), 5.0, true,
                     d.check(r.value(QStringLiteral("rss_before_kb")) > 0, "resident size readable"));
        }
    }
    return d.allPass() ? 0 : 1;
}

int runChild(const QString& scenario, const QStringList& arguments)
{
    const Args args(arguments);
    // Pinned before any thread starts, so that every thread stays there.
    const int cpu = args.number(QStringLiteral("cpu"), -1);
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        if (sched_setaffinity(0, sizeof set, &set) != 0)
            std::fprintf(stderr, "bench: cannot pin to cpu %d\n", cpu);
    }
    static const QMap<QString, std::function<int(const Args&)>> children{
        {QStringLiteral("build"), &buildDatabase},
        {QStringLiteral("convlist"), &measureConversationList},
        {QStringLiteral("openconv"), &measureOpenConversation},
        {QStringLiteral("directory"), &measureDirectory},
        {QStringLiteral("startup"), &measureStartup},
        {QStringLiteral("push"), &measurePushes},
        {QStringLiteral("memory"), &measureMemory},
    };
    const auto found = children.find(scenario);
    if (found == children.end()) {
        std::fprintf(stderr, "bench: no scenario %s\n", qPrintable(scenario));
        return 2;
    }
    return found.value()(args);
}

} // namespace

} // namespace Bench

int main(int argc, char** argv)
{
    // The start-up brings the TBox link up: its commands must reach the
    // stand-in network tools, never the machine's. Before any thread starts.
    VoyantaSim::NetTools::useStandIns();
    // The plug-in logs every step at debug level; the figures are for the
    // work, not for a terminal, unless the caller chose otherwise.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "voyanta.*.debug=false");
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("--child"))
        return Bench::runChild(arguments.value(1), arguments.mid(2));
    return Bench::drive(arguments);
}
