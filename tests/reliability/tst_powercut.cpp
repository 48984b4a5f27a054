// Power-cut harness: the plug-in runs in a child process under a flood of
// chat pushes, sends and configuration writes and is killed with SIGKILL at a
// random moment, round after round, on the same root. Every other round is a
// power cut as well: what was written but not synced is taken back before the
// restart, in the database (PowerCutVfs.h) and in the configuration files
// (PowerCutFiles.h). After every restart:
//   - every push whose delivery had returned to its thread is stored, once;
//   - the database passes "PRAGMA integrity_check";
//   - both configuration files parse and hold every key of their templates,
//     with AccountList and LoginFailInfo as their first two sections.
//
// Settings: VOYANTA_POWERCUT_ROUNDS (default 24), VOYANTA_POWERCUT_SEED.
#include <QtTest>

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <glib.h>

#include <signal.h>

#include "PowerCutFiles.h"
#include "PowerCutVfs.h"
#include "SqliteReader.h"
#include "VoyantaCfgTemplate.h"

namespace {

const char kVin[] = "LSVAU2180N2183749";

struct Template {
    const char* file;
    QVector<QPair<QString, QStringList>> groups;
};

// The keys of the two templates, in their order.
const QVector<Template>& templates()
{
    static const QVector<Template> all{
        {"voyanta.cfg", VoyantaCfgTemplate::groupsAndKeys(VoyantaCfgTemplate::kVoyantaCfg)},
        {"vincode.cfg", VoyantaCfgTemplate::groupsAndKeys(VoyantaCfgTemplate::kVincodeCfg)},
    };
    return all;
}

// Empty when the file parses and holds every group and key of its template,
// in the template's group order; else what is wrong.
QString checkConfig(const QString& path, const Template& t)
{
    GKeyFile* file = g_key_file_new();
    GError* error = nullptr;
    QString problem;
    if (!g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        problem = QStringLiteral("%1 does not parse: %2").arg(path, QString::fromUtf8(error->message));
        g_error_free(error);
        g_key_file_free(file);
        return problem;
    }
    gsize count = 0;
    gchar** groups = g_key_file_get_groups(file, &count);
    for (int g = 0; g < t.groups.size() && problem.isEmpty(); ++g) {
        const QByteArray group = t.groups.at(g).first.toUtf8();
        if (gsize(g) >= count || group != groups[g])
            problem = QStringLiteral("%1: section %2 is not %3").arg(path).arg(g).arg(t.groups.at(g).first);
        for (const QString& key : t.groups.at(g).second) {
            if (problem.isEmpty() && !g_key_file_has_key(file, group.constData(), key.toUtf8().constData(), nullptr))
                problem = QStringLiteral("%1: [%2] %3 missing").arg(path, t.groups.at(g).first, key);
        }
    }
    g_strfreev(groups);
    g_key_file_free(file);
    return problem;
}

int setting(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// One run of the child process; collects its acknowledgements.
class Child
{
public:
    Child(const QString& root, const QString& undoDir) : m_root(root), m_undoDir(undoDir) {}

    bool start(int round, const QStringList& extra)
    {
        // What the configuration folder holds before the start is on the disk.
        if (!PowerCutFiles::begin(m_undoDir + QStringLiteral("/files"), m_root + QStringLiteral("/etc/voyanta")))
            return false;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VOYANTA_ROOT"), m_root);
        env.insert(QStringLiteral("VOYANTA_CAR_PASSWORD_PREFIX"), QStringLiteral("Q"));
        env.insert(QStringLiteral("VOYANTA_POWERCUT_VIN"), QString::fromLatin1(kVin));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/voyanta_powercut_child"),
                        QStringList{QStringLiteral("--round"), QString::number(round), QStringLiteral("--undo"),
                                    m_undoDir}
                            + extra);
        return m_process.waitForStarted(10000);
    }

    // Reads what the child wrote so far.
    void collect()
    {
        m_buffer += m_process.readAllStandardOutput();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            if (line.startsWith("ack "))
                acked.append(QString::fromUtf8(line.mid(4)));
            else if (line.startsWith("ready "))
                readyLine = QString::fromUtf8(line);
            else
                other.append(QString::fromUtf8(line));
        }
    }

    bool waitReady(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (readyLine.isEmpty() && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(50);
            collect();
        }
        return !readyLine.isEmpty();
    }

    void runFor(int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 20)));
            collect();
        }
    }

    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(10000);
        }
        // What it wrote before it died is still in the pipe.
        collect();
    }

    bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }

    QStringList acked;
    QStringList other;
    QString readyLine;

private:
    QString m_root;
    QString m_undoDir;
    QProcess m_process;
    QByteArray m_buffer;
};

} // namespace

class tst_PowerCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedUnderLoad();
    void lostWithoutSyncs();

private:
    // Empty when the root holds every acknowledged push once and its files
    // are sound. "vincode.cfg" is written first by the car's background login,
    // so it may be missing until `vincodeSeen` (then it must stay).
    QString verify(const QString& root, const QSet<QString>& acked, bool* vincodeSeen = nullptr);

    quint32 m_seed = 0;
};

void tst_PowerCut::initTestCase()
{
    m_seed = quint32(setting("VOYANTA_POWERCUT_SEED", int(QRandomGenerator::system()->bounded(1, 1 << 30))));
    qInfo("seed %u (VOYANTA_POWERCUT_SEED repeats this run)", m_seed);
    QVERIFY(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/voyanta_powercut_child")));
}

QString tst_PowerCut::verify(const QString& root, const QSet<QString>& acked, bool* vincodeSeen)
{
    SqliteReader db(root + QStringLiteral("/var/database/voyanta.db"));
    if (!db.isOpen())
        return QStringLiteral("database: ") + db.error();
    const QString integrity = db.value(QStringLiteral("pragma integrity_check"));
    if (integrity != QLatin1String("ok"))
        return QStringLiteral("integrity_check: ") + integrity;
    QVector<QStringList> rows;
    if (!db.query(QStringLiteral("select content, count(*) from msgListTable where flag='1' group by content"), {},
                  &rows))
        return QStringLiteral("reading pushes: ") + db.error();
    QHash<QString, int> stored;
    for (const QStringList& row : qAsConst(rows))
        stored.insert(row.value(0), row.value(1).toInt());
    int missing = 0;
    int doubled = 0;
    QString example;
    for (const QString& text : acked) {
        const int n = stored.value(text);
        if (n == 0)
            ++missing;
        else if (n > 1)
            ++doubled;
        if (n != 1 && example.isEmpty())
            example = text;
    }
    if (missing || doubled)
        return QStringLiteral("%1 acknowledged pushes missing, %2 stored twice (e.g. %3)")
            .arg(missing)
            .arg(doubled)
            .arg(example);
    // The conversation summary is written in the same transactions as the
    // history: after any cut it says what the history says (a cut before
    // the first start made it leaves none; the next start makes it).
    const QString summaries = db.value(
        QStringLiteral("select count(*) from sqlite_master where name='msgListSummary'"));
    if (summaries == QLatin1String("1")) {
        const QString differing = db.value(QStringLiteral(
            "select count(*) from (select id, lastrow, unread from ("
            "select id, lastrow, unread from msgListSummary union all "
            "select d.id, (select m.rowid from msgListTable m where m.id=d.id order by m.msgdate desc, m.rowid desc "
            "limit 1), (select count(*) from msgListTable u where u.id=d.id and u.unread='1') "
            "from (select distinct id from msgListTable where id is not null) d) "
            "group by id, lastrow, unread having count(*) <> 2)"));
        if (differing != QLatin1String("0"))
            return QStringLiteral("conversation summary differs from the history in %1 rows").arg(differing);
    }
    for (const Template& t : templates()) {
        const QString path = root + QStringLiteral("/etc/voyanta/") + QLatin1String(t.file);
        const bool vincode = QLatin1String(t.file) == QLatin1String("vincode.cfg");
        if (vincode && vincodeSeen && !*vincodeSeen && !QFileInfo::exists(path))
            continue;
        const QString problem = checkConfig(path, t);
        if (!problem.isEmpty())
            return problem;
        if (vincode && vincodeSeen)
            *vincodeSeen = true;
    }
    return QString();
}

void tst_PowerCut::killedUnderLoad()
{
    const int rounds = setting("VOYANTA_POWERCUT_ROUNDS", 24);
    QRandomGenerator random(m_seed);
    QTemporaryDir rootDir(QDir::tempPath() + QStringLiteral("/voyanta-powercut-XXXXXX"));
    QVERIFY(rootDir.isValid());
    const QString root = rootDir.path();
    const QString undoDir = root + QStringLiteral("/powercut-undo");
    const QString dataDir = root + QStringLiteral("/var/database");
    const QString confDir = root + QStringLiteral("/etc/voyanta");

    QSet<QString> acked;
    bool vincodeSeen = false;
    int cuts = 0;
    int earlyKills = 0;
    int undone = 0;
    int filesUndone = 0;
    for (int round = 0; round <= rounds; ++round) {
        const bool last = round == rounds; // the restart after the last cut only checks
        // Every fifth round is killed while the plug-in is still starting.
        const bool early = !last && round % 5 == 0;
        const bool powerCut = round % 2 == 1;
        Child child(root, undoDir);
        QVERIFY(child.start(round, last ? QStringList{QStringLiteral("--idle")} : QStringList()));
        if (early) {
            ++earlyKills;
            child.runFor(int(random.bounded(5, 150)));
        } else {
            QVERIFY2(child.waitReady(60000),
                     qPrintable(
                         QStringLiteral("round %1: no start; %2").arg(round).arg(child.other.join(QLatin1Char('|')))));
            // The restarted plug-in reads its files: a status is there.
            QVERIFY2(!child.readyLine.endsWith(QLatin1Char(' ')), qPrintable(child.readyLine));
            const QString problem = verify(root, acked, &vincodeSeen);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after restart %1: %2").arg(round).arg(problem)));
            if (last) {
                child.kill();
                break;
            }
            child.runFor(int(random.bounded(100, 1500)));
        }
        child.kill();
        QVERIFY2(child.crashed(), "the child ended by itself");
        QVERIFY2(child.other.isEmpty(), qPrintable(child.other.join(QLatin1Char('|'))));
        for (const QString& text : qAsConst(child.acked))
            acked.insert(text);
        if (powerCut) {
            QString error;
            const int n = PowerCutVfs::rollBack(undoDir, dataDir, &error);
            QVERIFY2(n >= 0, qPrintable(error));
            const int files = PowerCutFiles::rollBack(undoDir + QStringLiteral("/files"), confDir, &error);
            QVERIFY2(files >= 0, qPrintable(error));
            undone += n;
            filesUndone += files;
            ++cuts;
        } else {
            PowerCutVfs::discard(undoDir);
            PowerCutFiles::discard(undoDir + QStringLiteral("/files"));
        }
    }
    qInfo(
        "%d rounds (%d power cuts undoing %d unsynced database writes and %d unsynced configuration files, %d "
        "kills during start), %d acknowledged pushes checked after every restart",
        rounds, cuts, undone, filesUndone, earlyKills, int(acked.size()));
    QVERIFY(acked.size() > rounds * 10);
    QVERIFY(vincodeSeen);
}

void tst_PowerCut::lostWithoutSyncs()
{
    // The same harness on a storage that ignores syncs loses acknowledged
    // pushes: the check above can fail, and the syncs are what it rests on.
    QTemporaryDir rootDir(QDir::tempPath() + QStringLiteral("/voyanta-powercut-XXXXXX"));
    QVERIFY(rootDir.isValid());
    const QString root = rootDir.path();
    const QString undoDir = root + QStringLiteral("/powercut-undo");
    {
        // A first, honest run creates the files.
        Child child(root, undoDir);
        QVERIFY(child.start(0, {QStringLiteral("--idle")}));
        QVERIFY(child.waitReady(60000));
        child.kill();
        PowerCutVfs::discard(undoDir);
    }
    Child child(root, undoDir);
    QVERIFY(child.start(1, {QStringLiteral("--drop-syncs")}));
    QVERIFY(child.waitReady(60000));
    child.runFor(800);
    child.kill();
    QVERIFY(!child.acked.isEmpty());
    QString error;
    QVERIFY2(PowerCutVfs::rollBack(undoDir, root + QStringLiteral("/var/database"), &error) > 0, qPrintable(error));
    const QSet<QString> acked(child.acked.begin(), child.acked.end());
    Child restarted(root, undoDir);
    QVERIFY(restarted.start(2, {QStringLiteral("--idle")}));
    QVERIFY(restarted.waitReady(60000));
    const QString problem = verify(root, acked);
    restarted.kill();
    QVERIFY2(problem.contains(QLatin1String("acknowledged pushes missing")), qPrintable(problem));
}

QTEST_GUILESS_MAIN(tst_PowerCut)
#include "tst_powercut.moc"
