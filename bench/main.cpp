// voyanta-bench: measures the plug-in against references for the same rows
// (the best plain-SQLite or file-system way), in one run, and prints
//   BENCH <name> <value> <unit>
//   TARGET <name> <ratio> <goal> PASS|FAIL
// Usage: voyanta-bench [--keep] [--only name,name] [--pushes N]
// Exit status: 0 when every target passes, 1 otherwise.
#include "Bench.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include "BenchSqlite.h"
#include "sim/nettools_sim.h"

namespace Bench {

// Keeps the arguments of the form key=value and drops one that has no '=' or nothing before it.
// The split is at the first '=', so "a=b=c" gives the key a and the value "b=c".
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

// The fallback stands in when the key is absent or its value is not a whole integer, such as
// "12x". An explicit 0 is a value and comes back as 0.
int Args::number(const QString& key, int fallback) const
{
    bool ok = false;
    const int value = m_values.value(key).toInt(&ok);
    return ok ? value : fallback;
}

// The child's side of the pipe to Driver, one line such as "RESULT bare_ms 12.500000". Driver
// splits the line at spaces and accepts exactly three parts, so a key must not contain a space.
void result(const char* key, double value)
{
    std::printf("RESULT %s %.6f\n", key, value);
    std::fflush(stdout);
}

// Follows VOYANTA_ROOT, which Driver sets for each process it starts. Without it the root "/"
// gives "//var/database/voyanta.db", and cleanPath folds the double slash. Driver::build spells
// out the same path below its roots, so the two must change together.
QString databasePath()
{
    return QDir::cleanPath(qEnvironmentVariable("VOYANTA_ROOT", QStringLiteral("/"))
                           + QStringLiteral("/var/database/voyanta.db"));
}

namespace {

using Results = QMap<QString, double>;

// Bumped whenever BenchData.cpp generates other rows.
const char kGeneratorVersion[] = "2";

// The parent's side of a run: build lays out one database per root, child runs a scenario against
// a root and collects its figures, and bench and target print them. Two flags gather the outcome:
// m_failed for work that did not complete, m_allPass for targets that were missed. The exit status
// needs both to be good.
class Driver
{
public:
    Driver(const QString& work, const QString& cache) : m_work(work), m_cache(cache) {}

    // Runs this program as a child for `scenario` under root `root`.
    bool child(const QString& scenario, const QString& root, const QStringList& args, Results* out)
    {
        // A process per scenario gives each one its own root, since the root travels in the
        // environment, and keeps the memory and caches of one measurement out of the next.
        QProcess process;
        // Errors go straight to the caller's stderr, which leaves stdout to the RESULT lines
        // parsed below.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOYANTA_ROOT"), m_work + QLatin1Char('/') + root);
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child"), scenario} + args);
        // The limit is 30 minutes. A program that could not be started also ends up here, because
        // waitForFinished then returns false.
        if (!process.waitForFinished(30 * 60 * 1000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            std::printf("# %s on %s failed (exit %d)\n", qPrintable(scenario), qPrintable(root), process.exitCode());
            m_failed = true;
            return false;
        }
        // Lines of any other shape are skipped, so a scenario may print other text as well. The
        // values are added to what `out` already holds; after a failure it is left untouched.
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "RESULT")
                out->insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
        }
        return true;
    }

    // Gives each named root its database: built once per set of parameters
    // (several at once, separate files) and kept in the cache folder under a
    // name that also covers the plug-in's schema, then copied.
    bool build(const QList<QPair<QString, QStringList>>& databases)
    {
        // The schema hash is part of each cache name, so it has to be known before any file can be
        // looked up.
        Results schema;
        if (!child(QStringLiteral("schema"), QStringLiteral("schema"), {}, &schema))
            return false;
        QDir().mkpath(m_cache);
        auto cacheFile = [&](const QStringList& params) {
            // For an empty database the key starts "messages=0 conversations=200 unread=20
            // generator=2 schema=" and ends with the hash. A change to any part gives another file
            // name, so an outdated database is not picked up; it stays in the cache folder, as
            // nothing here deletes it.
            const QString key = params.join(QLatin1Char(' ')) + QStringLiteral(" generator=")
                                + QLatin1String(kGeneratorVersion) + QStringLiteral(" schema=")
                                + QString::number(schema.value(QStringLiteral("schema_hash")), 'f', 0);
            return m_cache + QStringLiteral("/db-")
                   + QString::fromLatin1(
                       QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Md5).toHex().left(16))
                   + QStringLiteral(".db");
        };

        QMap<QString, QProcess*> running; // cache file -> builder
        QMap<QString, QStringList> paramsOf;
        for (const auto& database : databases) {
            const QString file = cacheFile(database.second);
            // Roots with equal parameters share one build. "empty", "dir" and "usb" all ask for
            // messageDb(0): the first starts a builder, the other two find it in `running`, and
            // each gets its own copy further down.
            if (QFile::exists(file) || running.contains(file))
                continue;
            // The builder works in a folder beside the final name, and the finished file is
            // renamed into place only after success. An interrupted build therefore leaves a
            // ".building" folder, cleared here next time, but no half-filled file that a later run
            // would take for a cached one.
            const QString root = file + QStringLiteral(".building");
            QDir(root).removeRecursively();
            QDir().mkpath(root);
            auto* process = new QProcess;
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VOYANTA_ROOT"), root);
            process->setProcessEnvironment(env);
            // Not waited for here: the builders run side by side, and the next loop collects them.
            process->start(QCoreApplication::applicationFilePath(),
                           QStringList{QStringLiteral("--child"), QStringLiteral("build")} + database.second);
            running.insert(file, process);
            paramsOf.insert(file, database.second);
        }
        bool ok = true;
        // Waits in the order of the file names, not of completion; the other builders keep running
        // meanwhile. One failure does not end the loop, so that every builder is still collected
        // and its folder removed.
        for (auto it = running.begin(); it != running.end(); ++it) {
            QProcess* process = it.value();
            const QString root = it.key() + QStringLiteral(".building");
            Results built;
            if (!process->waitForFinished(30 * 60 * 1000) || process->exitCode() != 0) {
                std::printf("# building %s failed\n", qPrintable(paramsOf.value(it.key()).join(QLatin1Char(' '))));
                ok = false;
            } else {
                // Same line format as in child, but gathered per builder, as these figures only
                // feed the message below.
                for (const QByteArray& line : process->readAllStandardOutput().split('\n')) {
                    const QList<QByteArray> parts = line.trimmed().split(' ');
                    if (parts.size() == 3 && parts[0] == "RESULT")
                        built.insert(QString::fromLatin1(parts[1]), parts[2].toDouble());
                }
                // The builder left a checkpointed file: the log is not needed.
                ok = QFile::rename(root + QStringLiteral("/var/database/voyanta.db"), it.key()) && ok;
                std::printf("# database %s: %.0f messages, built in %.0f ms\n",
                            qPrintable(paramsOf.value(it.key()).join(QLatin1Char(' '))),
                            built.value(QStringLiteral("build_rows")), built.value(QStringLiteral("build_ms")));
            }
            QDir(root).removeRecursively();
            // The processes have no parent object, so the map's pointers are released here.
            // Deleting one that is still running after the time limit kills it.
            delete process;
        }
        // Each root gets a copy of its own, so that what a scenario writes reaches neither the
        // cache nor another root. After a failed build the cached file does not exist, and the
        // copy reports that root as well.
        for (const auto& database : databases) {
            const QString dir = m_work + QLatin1Char('/') + database.first + QStringLiteral("/var/database");
            QDir().mkpath(dir);
            if (!QFile::copy(cacheFile(database.second), dir + QStringLiteral("/voyanta.db"))) {
                std::printf("# cannot copy the database for %s\n", qPrintable(database.first));
                ok = false;
            }
        }
        // On the disk before any measurement: the write-back of a fresh copy
        // would otherwise meet the first syncs of a scenario.
        ::sync();
        // Added to the flag rather than assigned, so that an earlier failure is not lost.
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
        // The comparison uses the unrounded ratio, the line below prints it with two decimals.
        // With a goal of 1.5, a ratio of 1.503 is printed as 1.50 and still fails. A ratio equal
        // to the goal passes unless strictlyBelow is set.
        const bool pass = checked && (strictlyBelow ? ratio < goal : ratio <= goal);
        std::printf("TARGET %s %.2f %.1f %s\n", qPrintable(name), ratio, goal, pass ? "PASS" : "FAIL");
        std::fflush(stdout);
        m_allPass = m_allPass && pass;
    }

    // Prints only on failure and hands the condition back. It does not touch the outcome itself:
    // the result has to reach target() as `checked` to have an effect.
    bool check(bool condition, const char* what)
    {
        if (!condition)
            std::printf("# check failed: %s\n", what);
        return condition;
    }

    // m_failed is needed beside m_allPass because a scenario that failed prints no TARGET line at
    // all, and would otherwise go unnoticed in the exit status.
    bool allPass() const { return m_allPass && !m_failed; }

    // The kernel's pressure-stall figures for the disk (Linux PSI), when available.
    void ioPressure(const char* when)
    {
        QFile pressure(QStringLiteral("/proc/pressure/io"));
        // A kernel without these figures has no such file; the line is then simply left out.
        if (!pressure.open(QIODevice::ReadOnly))
            return;
        // The kernel reports several lines; simplified() joins them into one, so that the output
        // stays a single comment line.
        const QByteArray text = pressure.readAll().simplified();
        std::printf("# io pressure %s: %s\n", when, text.constData());
        std::fflush(stdout);
    }

private:
    QString m_work;
    QString m_cache;
    bool m_failed = false;
    bool m_allPass = true;
};

// Messages over 200 conversations (a tenth in the busiest, 20 with unread
// messages), as the measurements of the chat paths were taken.
QStringList messageDb(int messages)
{
    // These strings serve twice, as the builder's arguments and as part of the cache key.
    // Rewording or reordering them gives a new key and so a new build.
    return {QStringLiteral("messages=%1").arg(messages), QStringLiteral("conversations=200"),
            QStringLiteral("unread=20")};
}

// A reference of zero, which is also what an absent key reads as, gives 0.0 instead of a division
// by zero. Such a ratio meets any positive goal, and the target then rests on its `checked`
// argument.
double ratio(double value, double reference)
{
    return reference > 0 ? value / reference : 0.0;
}

// Reads the options, prepares the databases that the wanted scenarios need, then runs the
// scenarios one after another. A scenario whose child fails is skipped, and the rest still run.
// Returns the program's exit status.
int drive(const QStringList& arguments)
{
    bool keep = false;
    QStringList only;
    int pushes = 100000;
    // An option that needs a value takes the next argument and steps over it. Unknown arguments,
    // and such an option in last place, are ignored without a message.
    for (int i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--keep"))
            keep = true;
        else if (arguments[i] == QLatin1String("--only") && i + 1 < arguments.size())
            only = arguments[++i].split(QLatin1Char(','));
        else if (arguments[i] == QLatin1String("--pushes") && i + 1 < arguments.size())
            pushes = arguments[++i].toInt();
    }
    // An empty list means that no --only was given, and everything runs. The names are those
    // tested below, such as "open_conv", not the scenario names that the children take.
    auto wanted = [&only](const char* name) { return only.isEmpty() || only.contains(QLatin1String(name)); };

    const QString base = qEnvironmentVariable("VOYANTA_BENCH_DIR", QDir::tempPath());
    QDir().mkpath(base);
    // A fresh folder for each run, so the copies made by build do not meet older files, which
    // QFile::copy would refuse to overwrite.
    QTemporaryDir work(base + QStringLiteral("/voyanta-bench-XXXXXX"));
    if (!work.isValid()) {
        std::printf("# cannot create a working folder under %s\n", qPrintable(base));
        return 1;
    }
    work.setAutoRemove(!keep);
    // Kept outside the working folder, which is removed at the end unless --keep is given, so that
    // the generated databases outlast the run.
    const QString cache = qEnvironmentVariable("VOYANTA_BENCH_CACHE",
                                               QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                               + QStringLiteral("/../bench-cache")));
    std::printf(
        "# voyanta-bench in %s (generated databases cached in %s); SQLite %s, journal_mode=%s "
        "synchronous=%s on every connection (the database service's settings); QT_LOGGING_RULES=%s; TZ=%s\n",
        qPrintable(work.path()), qPrintable(cache), sqlite3_libversion(), kJournalMode, kSynchronous,
        qPrintable(qEnvironmentVariable("QT_LOGGING_RULES")),
        qEnvironmentVariableIsSet("TZ") ? qPrintable(qEnvironmentVariable("TZ")) : "(unset)");
    std::fflush(stdout);
    Driver d(work.path(), cache);

    QList<QPair<QString, QStringList>> databases;
    // All three chat measurements use the database of a million messages; conv_list adds the two
    // smaller sizes to it.
    const bool chat = wanted("conv_list") || wanted("open_conv") || wanted("load_more");
    if (wanted("startup"))
        databases << qMakePair(QStringLiteral("empty"), messageDb(0));
    if (wanted("conv_list"))
        databases << qMakePair(QStringLiteral("m10k"), messageDb(10000))
                  << qMakePair(QStringLiteral("m100k"), messageDb(100000));
    if (chat || wanted("startup"))
        databases << qMakePair(QStringLiteral("m1m"), messageDb(1000000));
    if (wanted("dir_build") || wanted("contacts_model"))
        databases << qMakePair(QStringLiteral("dir"), messageDb(0));
    // The same parameters as "m1m", hence the same cached file, but under another root: whatever
    // the pushes store stays out of the database the other scenarios open.
    if (wanted("push"))
        databases << qMakePair(QStringLiteral("push"), messageDb(1000000));
    if (wanted("usb_list"))
        databases << qMakePair(QStringLiteral("usb"), messageDb(0));
    if (!d.build(databases))
        return 1;

    if (wanted("conv_list")) {
        // The sizes in turns, each a fresh process on the same processor, so
        // that neither a busy phase of the machine nor a process that runs
        // slower as a whole falls on one size only (the growth target
        // compares two processes).
        const QStringList pin{QStringLiteral("cpu=%1").arg(qMax(0, sched_getcpu()))};
        const QStringList sizes{QStringLiteral("10k"), QStringLiteral("100k"), QStringLiteral("1m")};
        QMap<QString, QMap<QString, std::vector<double>>> runs; // size -> key -> values
        bool ran = true;
        bool ok = true;
        for (int turn = 0; turn < 5 && ran; ++turn) {
            for (const QString& size : sizes) {
                Results one;
                // Once a child has failed, `ran` stays false and the short circuit starts no
                // further ones. The block below is then skipped, and the failure counts through
                // Driver's own flag.
                ran = ran && d.child(QStringLiteral("convlist"), QStringLiteral("m") + size, pin, &one);
                // One turn with other rows than the reference spoils the whole measurement: `ok`
                // never returns to true.
                ok = ok && one.value(QStringLiteral("same_rows")) == 1 && one.value(QStringLiteral("entries")) == 200
                     && one.value(QStringLiteral("unread_entries")) == 20;
                for (auto it = one.constBegin(); it != one.constEnd(); ++it)
                    runs[size][it.key()].push_back(it.value());
            }
        }
        if (ran) {
            ok = d.check(ok, "200 conversations, 20 unread, same rows as the reference");
            // The median over the turns, so that a single slow process does not decide a figure.
            auto m = [&runs](const QString& size, const char* key) {
                return median(runs[size].value(QString::fromLatin1(key)));
            };
            for (const QString& size : sizes) {
                const QString name = QStringLiteral("conv_list_") + size;
                d.bench(name, m(size, "plugin_ms"), "ms");
                d.bench(name + QStringLiteral("_ref"), m(size, "bare_ms"), "ms");
                d.bench(name + QStringLiteral("_summary_ref"), m(size, "summary_ms"), "ms");
                d.bench(name + QStringLiteral("_objects"), m(size, "objects_ms"), "ms");
            }
            const QString big = QStringLiteral("1m");
            // Compares the plug-in with itself at a hundred times the messages and the same 200
            // conversations. With 8 ms at 10k and 10 ms at 1m the ratio is 1.25, which passes.
            d.target(QStringLiteral("conv_list_growth"),
                     ratio(m(big, "plugin_ms"), m(QStringLiteral("10k"), "plugin_ms")), 1.5, false, ok);
            // The reference is the sum of two figures. With 30 ms for the plug-in, 10 ms bare and
            // 8 ms for the objects, the ratio is 30 / 18 = 1.67, below the goal of 2.0.
            d.target(QStringLiteral("conv_list"), ratio(m(big, "plugin_ms"), m(big, "bare_ms") + m(big, "objects_ms")),
                     2.0, false, ok);
        }
    }

    if (wanted("open_conv")) {
        Results r;
        if (d.child(QStringLiteral("openconv"), QStringLiteral("m1m"), {}, &r)) {
            // The second check runs only if the first holds, so at most one of the two messages is
            // printed.
            const bool ok = d.check(r.value(QStringLiteral("same_rows")) == 1, "same rows as the reference")
                            && d.check(r.value(QStringLiteral("shown")) == 5, "five newest shown");
            d.bench(QStringLiteral("open_conv_1m"), r.value(QStringLiteral("plugin_ms")), "ms");
            d.bench(QStringLiteral("open_conv_1m_ref"), r.value(QStringLiteral("bare_ms")), "ms");
            d.bench(QStringLiteral("mark_read_touched_rows"), r.value(QStringLiteral("touched")), "rows");
            d.bench(QStringLiteral("mark_read_unread_rows"), r.value(QStringLiteral("unread")), "rows");
            // Not ratios: the time in ms against 16 ms, the rows touched per unread row.
            d.target(QStringLiteral("open_conv"), r.value(QStringLiteral("plugin_ms")), 16.0, false, ok);
            // A goal of 1.0 leaves no room for extra rows: 20 touched for 20 unread gives 1.0 and
            // passes, 21 gives 1.05 and fails. The check ties the unread count to what the
            // reference marked.
            d.target(QStringLiteral("mark_read_rows"),
                     ratio(r.value(QStringLiteral("touched")), r.value(QStringLiteral("unread"))), 1.0, false,
                     d.check(r.value(QStringLiteral("reference_marked")) == r.value(QStringLiteral("unread")),
                             "the reference marked the unread rows"));
        }
    }

    if (wanted("load_more")) {
        Results r;
        if (d.child(QStringLiteral("loadmore"), QStringLiteral("m1m"), {}, &r)) {
            for (const char* page : {"1", "6", "12"}) {
                const QString key = QStringLiteral("p") + QLatin1String(page) + QLatin1Char('_');
                // The expected rows double with every page, starting from 5: page 1 gives 5 * 2 =
                // 10, page 6 gives 5 * 64 = 320 and page 12 gives 5 * 4096 = 20480.
                const double expected = 5.0 * double(1 << QString::fromLatin1(page).toInt());
                const bool ok = d.check(r.value(key + QStringLiteral("same_rows")) == 1, "same rows as the reference")
                                && d.check(r.value(key + QStringLiteral("rows")) == expected, "a full page");
                const QString name = QStringLiteral("load_more_p") + QLatin1String(page);
                d.bench(name + QStringLiteral("_rows"), r.value(key + QStringLiteral("rows")), "rows");
                d.bench(name, r.value(key + QStringLiteral("plugin_ms")), "ms");
                d.bench(name + QStringLiteral("_ref"), r.value(key + QStringLiteral("bare_ms")), "ms");
                d.target(name,
                         ratio(r.value(key + QStringLiteral("plugin_ms")), r.value(key + QStringLiteral("bare_ms"))),
                         2.0, false, ok);
            }
        }
    }

    if (wanted("dir_build") || wanted("contacts_model")) {
        Results r;
        const QStringList sizes{QStringLiteral("1250"), QStringLiteral("2500"), QStringLiteral("5000"),
                                QStringLiteral("10000"), QStringLiteral("20000")};
        // One child measures both kinds at every size, even when only one of them is wanted; the
        // loop below leaves out the other.
        if (d.child(QStringLiteral("directory"), QStringLiteral("dir"),
                    {QStringLiteral("sizes=") + sizes.join(QLatin1Char(','))}, &r)) {
            for (const char* what : {"dir", "contacts"}) {
                const QString kind = QLatin1String(what);
                const QString name = kind == QLatin1String("dir") ? QStringLiteral("dir_build")
                                                                  : QStringLiteral("contacts_model");
                if (!wanted(qPrintable(name)))
                    continue;
                bool ok = true;
                for (const QString& size : sizes) {
                    // Builds keys such as "s5000_dir_plugin_ms", which must match what the child
                    // prints. A key that differs reads as 0 and fails the same_rows check.
                    const QString key = QLatin1Char('s') + size + QLatin1Char('_') + kind + QLatin1Char('_');
                    // The check stands before `ok`, so that it runs, and reports, for each size
                    // even after an earlier one failed.
                    ok = d.check(r.value(key + QStringLiteral("same_rows")) == 1, "same rows as the reference") && ok;
                    d.bench(name + QLatin1Char('_') + size, r.value(key + QStringLiteral("plugin_ms")), "ms");
                    d.bench(name + QLatin1Char('_') + size + QStringLiteral("_ref"),
                            r.value(key + QStringLiteral("bare_ms")), "ms");
                }
                auto at = [&](const QString& size, const char* side) {
                    return r.value(QLatin1Char('s') + size + QLatin1Char('_') + kind + QLatin1Char('_')
                                   + QLatin1String(side) + QStringLiteral("_ms"));
                };
                // Judged at the middle size only; the smallest and the largest serve the growth
                // target below.
                d.target(name, ratio(at(QStringLiteral("5000"), "plugin"), at(QStringLiteral("5000"), "bare")), 2.0,
                         false, ok);
                // Linear: from 1,250 to 20,000 entries the plug-in's time grows
                // at most 1.5 times as much as the one-scan reference's (which
                // is linear by construction; on a real machine neither is
                // exactly, caches being what they are).
                d.target(name + QStringLiteral("_growth"),
                         ratio(ratio(at(QStringLiteral("20000"), "plugin"), at(QStringLiteral("1250"), "plugin")),
                               ratio(at(QStringLiteral("20000"), "bare"), at(QStringLiteral("1250"), "bare"))),
                         1.5, false, ok);
            }
        }
    }

    if (wanted("usb_list")) {
        Results r;
        const QStringList sizes{QStringLiteral("100"), QStringLiteral("1000"), QStringLiteral("2500"),
                                QStringLiteral("10000")};
        if (d.child(QStringLiteral("usb"), QStringLiteral("usb"),
                    {QStringLiteral("sizes=") + sizes.join(QLatin1Char(','))}, &r)) {
            bool ok = true;
            for (const QString& size : sizes) {
                const QString key = QLatin1Char('n') + size + QLatin1Char('_');
                ok = d.check(r.value(key + QStringLiteral("same_rows")) == 1, "same entries as readdir") && ok;
                // Exactly one read is expected at every size; a second read of the same list fails
                // the target even if the time is good.
                ok = d.check(r.value(key + QStringLiteral("reads")) == 1, "the listener read the list once") && ok;
                d.bench(QStringLiteral("usb_list_") + size, r.value(key + QStringLiteral("plugin_ms")), "ms");
                d.bench(QStringLiteral("usb_list_") + size + QStringLiteral("_floor"),
                        r.value(key + QStringLiteral("floor_ms")), "ms");
            }
            // Only the largest size, 10,000 entries, is held against the goal; the others are
            // printed for comparison.
            d.target(QStringLiteral("usb_list"),
                     ratio(r.value(QStringLiteral("n10000_plugin_ms")), r.value(QStringLiteral("n10000_floor_ms"))),
                     2.0, false, ok);
        }
    }

    if (wanted("startup")) {
        std::vector<double> empty, full;
        bool ok = true;
        // Up to 7 rounds of two processes each. The first failure ends the loop, and `ok` then
        // keeps the incomplete values from being used.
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
            // There are no rows to compare here, so `checked` is simply true; a child that fails
            // has already cleared `ok`.
            d.target(QStringLiteral("startup"), ratio(median(full), median(empty)), 1.5, false, true);
        }
    }

    if (wanted("push")) {
        // The HMI time of a push is mostly its own sync: the disk's pressure
        // from other processes during the run is shown beside the figures.
        d.ioPressure("before the pushes");
        Results r;
        if (d.child(QStringLiteral("push"), QStringLiteral("push"),
                    {QStringLiteral("count=%1").arg(pushes), QStringLiteral("rounds=2")}, &r)) {
            // Three separate counts must agree. With the default of 100000 pushes, each of the two
            // rounds has to announce exactly 100000; a single lost one fails all four targets
            // below, however good the times are.
            const bool ok = d.check(r.value(QStringLiteral("failed")) == 0, "every push delivered")
                            && d.check(r.value(QStringLiteral("stored")) == r.value(QStringLiteral("pushed")),
                                       "every push stored")
                            && d.check(r.value(QStringLiteral("r1_announced")) == pushes
                                           && r.value(QStringLiteral("r2_announced")) == pushes,
                                       "every push announced");
            // The limits apply to the worse of the two rounds, so a good round cannot hide a bad
            // one: maxima of 9 ms and 17 ms give 17, which is over 16.
            double worstMax = 0, worstP99 = 0;
            for (const char* round : {"r1", "r2"}) {
                const QString key = QLatin1String(round) + QLatin1Char('_');
                const QString name = QStringLiteral("push_") + QLatin1String(round);
                d.bench(name + QStringLiteral("_cost"), r.value(key + QStringLiteral("push_ms")), "ms");
                d.bench(name + QStringLiteral("_hmi_p50"), r.value(key + QStringLiteral("hmi_p50_ms")), "ms");
                d.bench(name + QStringLiteral("_hmi_p99"), r.value(key + QStringLiteral("hmi_p99_ms")), "ms");
                d.bench(name + QStringLiteral("_hmi_max"), r.value(key + QStringLiteral("hmi_max_ms")), "ms");
                d.bench(name + QStringLiteral("_growth"), r.value(key + QStringLiteral("growth_mb")), "MB");
                worstMax = qMax(worstMax, r.value(key + QStringLiteral("hmi_max_ms")));
                worstP99 = qMax(worstP99, r.value(key + QStringLiteral("hmi_p99_ms")));
            }
            // Not ratios: ms against the limits, MB against the limits.
            d.target(QStringLiteral("push_hmi_max"), worstMax, 16.0, false, ok);
            d.target(QStringLiteral("push_hmi_p99"), worstP99, 2.0, false, ok);
            // The first round may grow by up to 5 MB, while the second has a tighter limit of its
            // own. Growth that goes on at the pace of the first round thus shows up in the second.
            d.target(QStringLiteral("push_memory"), r.value(QStringLiteral("r1_growth_mb")), 5.0, false, ok);
            // Levelling off: the second 100,000 grow the process by at most 1 MB.
            d.target(QStringLiteral("push_memory_level"), r.value(QStringLiteral("r2_growth_mb")), 1.0, false, ok);
        }
        d.ioPressure("after the pushes");
    }
    return d.allPass() ? 0 : 1;
}

// Runs one scenario inside a process started by Driver. The return value becomes the exit status,
// where anything but 0 makes Driver drop the figures and count the run as failed.
int runChild(const QString& scenario, const QStringList& arguments)
{
    const Args args(arguments);
    // Pinned before any thread starts, so that every thread stays there.
    const int cpu = args.number(QStringLiteral("cpu"), -1);
    if (cpu >= 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        // Process id 0 means the calling thread, and threads created later inherit its mask. A
        // refusal is only reported: the scenario still runs, unpinned.
        if (sched_setaffinity(0, sizeof set, &set) != 0)
            std::fprintf(stderr, "bench: cannot pin to cpu %d\n", cpu);
    }
    // These names are the other half of the strings given to Driver::child and to the builder's
    // command line; a new scenario needs an entry here as well as a call there.
    static const QMap<QString, std::function<int(const Args&)>> children{
        {QStringLiteral("build"), &buildDatabase},      {QStringLiteral("convlist"), &measureConversationList},
        {QStringLiteral("schema"), &printSchema},       {QStringLiteral("openconv"), &measureOpenConversation},
        {QStringLiteral("loadmore"), &measureLoadMore}, {QStringLiteral("directory"), &measureDirectory},
        {QStringLiteral("usb"), &measureUsb},           {QStringLiteral("startup"), &measureStartup},
        {QStringLiteral("push"), &measurePushes},
    };
    const auto found = children.find(scenario);
    // Status 2 tells an unknown name apart from the status 1 of a missed target. Driver treats
    // both as a failure.
    if (found == children.end()) {
        std::fprintf(stderr, "bench: no scenario %s\n", qPrintable(scenario));
        return 2;
    }
    return found.value()(args);
}

} // namespace

} // namespace Bench

// One program in two roles: called by a user it drives the whole run, and with --child as its
// first argument it carries out a single scenario. Everything before that choice therefore applies
// to both.
int main(int argc, char** argv)
{
    // The start-up brings the TBox link up: its commands must reach the
    // stand-in network tools, never the machine's. Before any thread starts.
    VoyantaSim::NetTools::useStandIns();
    // The plug-in logs every step at debug level; the figures are for the
    // work, not for a terminal, unless the caller chose otherwise.
    if (!qEnvironmentVariableIsSet("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "voyanta.*.debug=false");
    // Has to exist before drive runs, because the paths of the program and of its folder are asked
    // from it.
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    // value() returns an empty string for a missing position, so a call without arguments goes on
    // to drive, and a bare --child ends as an unknown scenario.
    if (arguments.value(0) == QLatin1String("--child"))
        return Bench::runChild(arguments.value(1), arguments.mid(2));
    return Bench::drive(arguments);
}
