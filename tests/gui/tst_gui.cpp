// voyanta-sim's screens, rendered offscreen by the demo tour: each screen
// shows content from the world, the window with the control panel renders,
// and a QML warning, a binding error or a failing tour makes the run fail.
#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Outcome of one voyanta-sim process. The code stays -1 unless the process ends normally, so a
// start failure, a timeout or a crash matches neither the 0 nor the 1 that the tests expect.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// Blocks until the demo ends. Screenshots and the demo's root both go under `dir`, so runs given
// different directories don't share files. An empty `tour` adds no variable to the environment.
Run runDemo(const QString& dir, const QString& tour = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!tour.isEmpty())
        env.insert(QStringLiteral("VOYANTA_DEMO_TOUR"), tour);
    env.remove(QStringLiteral("QT_QUICK_BACKEND")); // the demo picks its own
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VOYANTA_SIM_PATH),
            {QStringLiteral("--demo"), QStringLiteral("--shots"), dir + QStringLiteral("/shots"),
             QStringLiteral("--root"), dir + QStringLiteral("/root")});
    Run r;
    // Allows 10 s to start and 240 s to finish. On timeout the process is killed and given 5 s to
    // be reaped; the output so far is dropped and `err` carries a fixed text instead.
    if (!p.waitForStarted(10000) || !p.waitForFinished(240000)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = QStringLiteral("voyanta-sim did not finish");
        return r;
    }
    // exitCode() means something only after a normal exit, so a crash is mapped to -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // QProcess buffers both channels while it waits, so reading them only now cannot stall the
    // child on a full pipe.
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Share of the pixels of `area` that differ from its most common colour,
// and the number of colours in it: a screen that shows only its background
// has a share near 0 and few colours.
void measure(const QImage& image, const QRect& area, double* share, int* colours)
{
    // Takes every second pixel in both directions, a quarter of the area. For the 1148 x 668 area
    // used by screens() that is 574 x 334 = 191716 samples. `area` must lie inside the image,
    // which is why callers check the size first.
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            ++counts[image.pixel(x, y)];
    int total = 0;
    int most = 0;
    // The largest count is taken as the background. With 100 samples of which 90 share one colour,
    // the share is (100 - 90) / 100 = 0.1. No samples at all give 0 rather than a division by
    // zero.
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        total += it.value();
        most = qMax(most, it.value());
    }
    *share = total ? double(total - most) / total : 0;
    *colours = counts.size();
}

} // namespace

// Qt Test runs initTestCase() first and its one demo run feeds tourEnds(), screens() and window()
// through the members below. Only failures() starts further demos, one for each row.
class tst_gui : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tourEnds();
    void screens_data();
    void screens();
    void window();
    void failures_data();
    void failures();

private:
    QJsonObject entry(const QString& name) const;

    // Removed with its contents when the test object is destroyed, so the screenshots stay
    // readable for all the tests.
    QTemporaryDir m_dir;
    Run m_run;
    QJsonArray m_manifest;
};

// The outcome of the run is deliberately not checked here: a failure in initTestCase() would skip
// every test, while tourEnds() can report it and the screens still get their own results. An
// absent or unparsable manifest leaves the array empty.
void tst_gui::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo::exists(QStringLiteral(VOYANTA_SIM_PATH)), VOYANTA_SIM_PATH);
    m_run = runDemo(m_dir.path());
    QFile manifest(m_dir.path() + QStringLiteral("/shots/screens.json"));
    if (manifest.open(QIODevice::ReadOnly))
        m_manifest = QJsonDocument::fromJson(manifest.readAll()).array();
}

// The first entry with that name wins. An unknown name gives an empty object, which callers must
// test for.
QJsonObject tst_gui::entry(const QString& name) const
{
    for (const QJsonValue& v : m_manifest) {
        if (v.toObject().value(QStringLiteral("name")).toString() == name)
            return v.toObject();
    }
    return {};
}

void tst_gui::tourEnds()
{
    // The two outputs go into one arg() call so that a "%1" inside the demo's own text is not
    // taken for a placeholder.
    QVERIFY2(m_run.code == 0, qPrintable(QStringLiteral("exit %1\n%2\n%3").arg(m_run.code).arg(m_run.out, m_run.err)));
    QVERIFY2(m_run.out.contains(QStringLiteral("Demo finished.")), qPrintable(m_run.out));
    // QML reports its errors as "qrc:/gui/File.qml:line: ...".
    QVERIFY2(!m_run.err.contains(QStringLiteral("qrc:/")), qPrintable(m_run.err));
    QVERIFY2(!m_run.err.contains(QStringLiteral("QML warning")), qPrintable(m_run.err));
    // The transcript names what happened, with the world's data.
    for (const char* line : {"== Chat ==", "== Contacts and SMS ==", "== Notification centre ==", "== Settings ==",
                             "李娜", "Anna Schmidt", "zhangwei signs in"})
        QVERIFY2(m_run.out.contains(QString::fromUtf8(line)), line);
}

// Each row pairs a screenshot's name with the screen it must have been taken on; several shots
// share a screen in different states.
void tst_gui::screens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("screen");
    const QList<QPair<const char*, const char*>> rows{{"login", "login"},
                                                      {"login-locked", "login"},
                                                      {"login-auto-offer", "login"},
                                                      {"login-account-picker", "login"},
                                                      {"chat-list", "chat"},
                                                      {"chat-conversation", "chat"},
                                                      {"chat-paging", "chat"},
                                                      {"usb-picker", "chat"},
                                                      {"chat-send-state", "chat"},
                                                      {"chat-forward", "chat"},
                                                      {"directory", "directory"},
                                                      {"contacts", "contacts"},
                                                      {"contacts-search", "contacts"},
                                                      {"sms-dialog", "sms"},
                                                      {"sms-list", "sms"},
                                                      {"notices", "notices"},
                                                      {"settings-bind", "settings"},
                                                      {"settings", "settings"},
                                                      {"settings-clean", "settings"},
                                                      {"login-remembered", "login"}};
    for (const auto& row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << QString::fromLatin1(row.second);
}

void tst_gui::screens()
{
    QFETCH(QString, name);
    QFETCH(QString, screen);
    const QJsonObject e = entry(name);
    QVERIFY2(!e.isEmpty(),
             qPrintable(QStringLiteral("no screenshot \"%1\"; the tour said:\n%2%3").arg(name, m_run.out, m_run.err)));
    QCOMPARE(e.value(QStringLiteral("screen")).toString(), screen);
    QVERIFY2(e.value(QStringLiteral("items")).toInt() > 0, "the screen showed nothing");

    QImage image(m_dir.path() + QStringLiteral("/shots/") + e.value(QStringLiteral("file")).toString());
    QVERIFY(!image.isNull());
    // The rectangle measured below assumes exactly this size.
    QCOMPARE(image.size(), QSize(1280, 720));
    double share = 0;
    int colours = 0;
    // The screens' own area, right of the navigation rail and below the status bar.
    measure(image, QRect(132, 52, 1280 - 132, 720 - 52), &share, &colours);
    // Of the 191716 samples at least 7669 must differ from the background.
    QVERIFY2(share > 0.04,
             qPrintable(QStringLiteral("%1: only %2 of the screen differs from its background").arg(name).arg(share)));
    // Catches what the share alone lets through: a few large flat blocks differ from the
    // background but have few colours.
    QVERIFY2(colours > 40, qPrintable(QStringLiteral("%1: %2 colours, no text or picture").arg(name).arg(colours)));
}

// The "simulator" shot is wider than the screens, so it is checked here and not in the table of
// screens().
void tst_gui::window()
{
    const QJsonObject e = entry(QStringLiteral("simulator"));
    QVERIFY(!e.isEmpty());
    QImage image(m_dir.path() + QStringLiteral("/shots/") + e.value(QStringLiteral("file")).toString());
    QVERIFY(!image.isNull());
    QVERIFY2(image.width() > 1280 && image.height() == 720, "the window holds the screen and the panel");
    double share = 0;
    int colours = 0;
    // Measures only the columns from 1280 rightwards; the width check above keeps this area from
    // being empty.
    measure(image, QRect(1280, 0, image.width() - 1280, 720), &share, &colours);
    QVERIFY2(share > 0.04 && colours > 40, "the control panel shows its controls and the live view");
}

// Each row is a tour script and a text that must turn up on the demo's error output.
void tst_gui::failures_data()
{
    QTest::addColumn<QString>("tour");
    QTest::addColumn<QString>("expected");
    // A delegate reading a property of a deleted item: a binding error.
    QTest::newRow("binding error") << QStringLiteral(
        "gui.show(\"directory\");\n"
        "gui.screen(\"directory\").entries = [null];\n"
        "gui.shot(\"directory\", \"broken\");\n")
                                   << QStringLiteral("TypeError");
    QTest::newRow("console warning") << QStringLiteral("console.warn(\"the screen is unhappy\");\n")
                                     << QStringLiteral("the screen is unhappy");
    QTest::newRow("tour error") << QStringLiteral("sim.check(false, \"no such screen\");\n")
                                << QStringLiteral("no such screen");
}

void tst_gui::failures()
{
    QFETCH(QString, tour);
    QFETCH(QString, expected);
    // A directory of its own keeps this run from overwriting the shared screenshots.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.path() + QStringLiteral("/tour.js"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(tour.toUtf8());
    // Closing flushes the script to disk before the demo reads it.
    file.close();
    const Run r = runDemo(dir.path(), file.fileName());
    // Exactly 1, not just non-zero: a crash or timeout gives -1 and must not pass for a detected
    // failure.
    QVERIFY2(r.code == 1, qPrintable(QStringLiteral("exit %1\n%2%3").arg(r.code).arg(r.out, r.err)));
    QVERIFY2(r.err.contains(expected), qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("Demo FAILED.")), qPrintable(r.out));
}

// No GUI application is needed here, since the demo renders in its own process and QImage works
// without one.
QTEST_GUILESS_MAIN(tst_gui)
#include "tst_gui.moc"
