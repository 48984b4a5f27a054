// voyanta-sim as the HMI developers use it, run as a program: a folder of
// screens that are not ours (--qml), edited while it runs; a recorded
// session (--record) replayed (--replay), as it was and against a changed
// world.
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include "VoyantaTestHost.h"

namespace {

// What one run of voyanta-sim left behind, as run() collects it. Tests compare code with the exit
// status they expect and hand the whole struct to report() when a check fails.
struct SimRun {
    // Stays -1 when the process crashed or had to be killed, so it cannot be mistaken for the exit
    // codes 0, 1 and 2 that the tests expect.
    int code = -1;
    QString out;
    QString err;
};

// The developer's screens: the conversations of the signed-in user (the
// open conversation's messages once one is open) and a send button.
const char kMainQml[] = R"(import QtQuick 2.15
import QtQuick.Controls 2.15
import "parts"

Item {
    id: screens
    property string version: "@VERSION@"
    property alias list: list
    property alias sendButton: send
    property var rows: voyantaCtrl.currentDialogName !== "" ? voyantaCtrl.getAutoGroupListforId()
                                                             : voyantaCtrl.getAutoGroupList()
    function firstRowLook() { var row = list.itemAtIndex(0); return row ? row.look : "" }
    Connections {
        target: voyantaCtrl
        function onSigAutoGrpMsgListForIdChanged() { screens.rows = voyantaCtrl.getAutoGroupListforId() }
        function onSigAutoGroupMsgListReceiveUpdate() { screens.rows = voyantaCtrl.getAutoGroupListForUpdate() }
    }
    ListView {
        id: list
        anchors.fill: parent
        anchors.bottomMargin: 60
        model: screens.rows
        delegate: Line { text: (modelData.Content || modelData.Name || "") }
    }
    Button {
        id: send
        anchors.bottom: parent.bottom
        text: voyantaCtrl.currentDialogName === "" ? "Send" : "Send to " + voyantaCtrl.currentDialogName
        onClicked: voyantaCtrl.appSendMsgText_Request("sent from the screens")
    }
}
)";

// The row type that kMainQml gets through its import of "parts". The look property paints nothing;
// it is a marker that firstRowLook() reads back, so a script can tell which version of this file
// the running screens were built from.
const char kLineQml[] = R"(import QtQuick 2.15
Text {
    property string look: "@LOOK@"
    color: "white"
    font.pixelSize: 22
    height: 40
}
)";

// Works on a fresh QString, so the template constant can be filled again with another value. Every
// occurrence of the key is replaced; a key that does not occur leaves the text as it is.
QString fill(const char* text, const QString& key, const QString& value)
{
    return QString::fromUtf8(text).replace(key, value);
}

// Returns true only when the open, the write and the final rename all succeeded. An empty text is
// fine, because write() then returns 0 and only a negative result counts as failure.
bool writeFile(const QString& path, const QString& text)
{
    // Creates missing parent folders too, which is how the screens' parts folder and the test's
    // own folders come into being. It does nothing when they exist.
    QDir().mkpath(QFileInfo(path).path());
    // As an editor saves: a new file renamed over the old one.
    QFile f(path + QStringLiteral(".new"));
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        return false;
    // Closing flushes the buffered bytes. It has to come before the rename, or a program watching
    // the folder could read a file that is still incomplete.
    f.close();
    // QFile::rename() refuses to overwrite, so the old file must go first. The result is not
    // looked at because on a first save there is nothing to remove.
    QFile::remove(path);
    return QFile::rename(path + QStringLiteral(".new"), path);
}

// Reads a JSON Lines file, one object per line in file order, which the tests rely on when they
// take first() as the header. A file that cannot be opened gives an empty list, so callers check
// the size before they use first().
QList<QJsonObject> readRecord(const QString& path)
{
    QList<QJsonObject> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Blank lines are skipped, so a trailing newline adds no entry. A line that does not parse
        // still adds one, as an empty object in which every key looked up is absent.
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

} // namespace

// Every test works inside one temporary folder and talks to the simulator only as a child process:
// arguments and files go in, exit code, output and written files come out. The usual path is
// script() or screensFolder() to prepare the input, run() to execute, report() to explain a
// failure.
class tst_SimDev : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Source of unique file names rather than a strict count of runs: script() and several tests
    // raise it whenever they need a new name, so data rows of one test do not overwrite each
    // other's files.
    int m_runs = 0;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString script(const QString& text)
    {
        // The number is raised before use, so the first script is script1.js. A caller that reads
        // m_runs afterwards gets the number of the latest file, not one reserved for itself.
        const QString file = path(QStringLiteral("script%1.js").arg(++m_runs));
        writeFile(file, text);
        return file;
    }

    // Lays out the folder that --qml expects, with main.qml at the top and Line.qml under parts,
    // where the import in kMainQml looks for it. The version ends up in a property of the root
    // item, so a script can ask which main.qml is loaded.
    QString screensFolder(const QString& name, const QString& version = QStringLiteral("one"))
    {
        const QString dir = path(name);
        writeFile(dir + QStringLiteral("/main.qml"), fill(kMainQml, QStringLiteral("@VERSION@"), version));
        writeFile(dir + QStringLiteral("/parts/Line.qml"),
                  fill(kLineQml, QStringLiteral("@LOOK@"), QStringLiteral("plain")));
        return dir;
    }

    // Runs voyanta-sim; `onLine` sees each line of its standard output as it comes.
    SimRun run(const QStringList& args, const std::function<void(const QString&)>& onLine = {})
    {
        // The process lives on the stack and the call blocks until it has ended, so by the time a
        // test looks at a record or a picture the simulator is done writing it.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Sends the child's temporary files into a folder of our own. cleanupTestCase() looks
        // there at the end, which would prove nothing if the runs used the system's temporary
        // folder.
        env.insert(QStringLiteral("TMPDIR"), path(QStringLiteral("tmp")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VOYANTA_SIM_PATH), args);
        SimRun r;
        QElapsedTimer timer;
        timer.start();
        QByteArray pending;
        // No event loop runs here, so waitForReadyRead() is what moves the process along: it
        // fetches output and notices the exit. Waiting in slices of 50 ms lets the loop look at
        // the deadline even when the child prints nothing.
        while (p.state() != QProcess::NotRunning && timer.elapsed() < VoyantaTestHost::scaledMs(90000)) {
            p.waitForReadyRead(50);
            pending += p.readAllStandardOutput();
            int end;
            // Output arrives in arbitrary pieces, so only complete lines are taken. If pending
            // holds "EDIT 1\nRELO", the line "EDIT 1" is handed on and "RELO" waits for the rest.
            while ((end = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(end));
                pending.remove(0, end + 1);
                r.out += line + QLatin1Char('\n');
                // Called from inside the read loop, while the simulator is still running. This is
                // what lets a test answer a line of the script, for example by editing a file that
                // the script then waits for.
                if (onLine)
                    onLine(line);
            }
        }
        if (p.state() != QProcess::NotRunning) {
            // The wait after the kill lets QProcess collect the exit status and the remaining
            // output that the lines below read. A killed process counts as a crash exit, so code
            // becomes -1.
            p.kill();
            p.waitForFinished(5000);
            r.err = QStringLiteral("voyanta-sim did not finish\n");
        }
        // Picks up text after the last newline and whatever came between the last read and the
        // exit. It goes into the result without passing through onLine.
        r.out += QString::fromUtf8(pending + p.readAllStandardOutput());
        // QProcess buffers the error channel during the loop, so one read at the end is enough.
        // Appending keeps the timeout message set above at the front.
        r.err += QString::fromUtf8(p.readAllStandardError());
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return r;
    }

    static QString report(const SimRun& r)
    {
        // The two texts go in through one arg() call on purpose. With chained calls, a "%3" that
        // happened to stand in the program's output would be taken for a placeholder and replaced.
        return QStringLiteral("exit %1\n--- out\n%2--- err\n%3").arg(r.code).arg(r.out, r.err);
    }

    // Signs zhangwei in, loads the directory and opens the talk with 李娜.
    static QString signInAndOpen()
    {
        // Each request is followed by a wait for its effect, since the answers come later and the
        // next step builds on them. The refused login comes first, so a recording holds two login
        // answers, and recordAndReplay() looks for the second. The message from 10002 is pushed
        // while 'ChatInteraction' is the current dialog; only then is the talk itself opened,
        // which leaves it with one message in it.
        return QStringLiteral(
            "voyantaCtrl.startVoyantaApp();\n"
            "sim.check(sim.wait(voyantaCtrl, 'voyantaAppReady', 5000), 'the client runs');\n"
            "voyantaCtrl.get_hmi_user_name_pswd('zhangwei', 'wrong-password');\n"
            "sim.check(sim.waitFor(function () { return !voyantaCtrl.isLogining; }, 5000), 'refused');\n"
            "voyantaCtrl.get_hmi_user_name_pswd('zhangwei', 'Zw-2024-road');\n"
            "sim.check(sim.waitFor(function () { return voyantaCtrl.isAlreadyLogin; }, 5000), 'signed in');\n"
            "voyantaCtrl.appOrganization_Request();\n"
            "sim.check(sim.waitFor(function () { return !voyantaCtrl.isMylistpopShow"
            " && voyantaCtrl.getMyList().length > 0; }, 5000), 'the directory');\n"
            "voyantaCtrl.setCurrentDialogId('ChatInteraction');\n"
            "world.push(0, ['10002', 'are you on your way?']);\n"
            "sim.check(sim.wait(voyantaCtrl, 'sigAutoGroupMsgListReceiveUpdate', 5000), 'the text came');\n"
            "voyantaCtrl.setCurrentUseId('10002');\n"
            "voyantaCtrl.currentDialogType = '1';\n"
            "voyantaCtrl.setCurrentDialogName('\u674e\u5a1c');\n"
            "voyantaCtrl.setCurrentDialogId('10002');\n"
            "voyantaCtrl.selAutoGroupListforId('10002');\n");
    }

private slots:
    // Qt Test calls this before the tests and skips them all if a check here fails. The tmp folder
    // has to exist before the first run(), which names it as the child's TMPDIR.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(path(QStringLiteral("tmp"))));
    }

    // Qt Test calls this once, after the last test. A root given with --root lies beside tmp, not
    // in it, and so does not count as a leftover.
    void cleanupTestCase()
    {
        // Every run removed its temporary root.
        QCOMPARE(QDir(path(QStringLiteral("tmp"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // Edited while running: the screens reload, the session stays.
    void reloadKeepsState()
    {
        // The test and the script take turns. The script prints "EDIT n" and blocks on a signal;
        // the handler given to run() sees the line and saves the file; the simulator's signal lets
        // the script go on to check the result.
        const QString dir = screensFolder(QStringLiteral("reload"));
        // The clock t0 is read before the EDIT line is printed, so the measured time also covers
        // the line's way to the test and the saving of the file. The talk is expected to hold two
        // messages: the one pushed during sign-in and the one the button sent.
        const QString s = script(
            signInAndOpen()
            + QStringLiteral(
                "gui.screens.sendButton.clicked();\n"
                "sim.check(sim.waitFor(function () { return world.requests().some(function (r) {"
                " return r.call === 'app_net_send_text_message'; }); }, 5000), 'the button sent');\n"
                "sim.check(gui.problems.length === 0, 'no problem: ' + gui.problems.join('; '));\n"
                "function reloaded(step) {\n"
                "  var t0 = Date.now();\n"
                "  sim.log('EDIT ' + step);\n"
                "  sim.check(sim.wait(gui, 'reloaded', 5000), 'reloaded after edit ' + step);\n"
                "  sim.log('RELOADED ' + step + ' ' + (Date.now() - t0));\n"
                "}\n"
                "reloaded(1);\n"
                "sim.check(gui.reloads === 1, 'one reload');\n"
                "sim.check(gui.screens.version === 'two', 'the new screens: ' + gui.screens.version);\n"
                "sim.check(voyantaCtrl.isAlreadyLogin && world.signedInAccount() === 'zhangwei', 'still signed in');\n"
                "sim.check(voyantaCtrl.currentDialogName === '\u674e\u5a1c', 'the talk is still open');\n"
                "var messages = voyantaCtrl.getAutoGroupListforId();\n"
                "sim.check(messages.length === 2 && gui.screens.list.count === messages.length,"
                " 'the new screens show the open talk: ' + gui.screens.list.count);\n"
                "reloaded(2);\n"
                "sim.check(gui.screens.firstRowLook() === 'bold', 'the edited import: ' + gui.screens.firstRowLook());\n"
                "sim.log('EDIT 3');\n"
                "sim.check(sim.wait(gui, 'problemsChanged', 5000), 'the broken edit is reported');\n"
                "sim.check(gui.screens.version === 'two', 'the screens before stay');\n"
                "sim.log('PROBLEM ' + gui.problems[0]);\n"));
        // The folder is captured by reference and edited on the test's side while the simulator
        // has it loaded; run() returns only after the last edit has been dealt with, so the
        // reference stays valid.
        const SimRun r = run({QStringLiteral("--headless"), QStringLiteral("--script"), s, QStringLiteral("--qml"),
                              dir},
                             [&](const QString& line) {
                                 // Edit 1 changes main.qml itself, edit 2 only the imported
                                 // Line.qml, which shows that files below the folder are followed
                                 // too. Edit 3 takes the target away from the list alias, which no
                                 // longer parses. It keeps version "two", so the script's check
                                 // for "two" shows that the screens from before are still up.
                                 if (line == QLatin1String("EDIT 1"))
                                     writeFile(dir + QStringLiteral("/main.qml"),
                                               fill(kMainQml, QStringLiteral("@VERSION@"), QStringLiteral("two")));
                                 else if (line == QLatin1String("EDIT 2"))
                                     writeFile(dir + QStringLiteral("/parts/Line.qml"),
                                               fill(kLineQml, QStringLiteral("@LOOK@"), QStringLiteral("bold")));
                                 else if (line == QLatin1String("EDIT 3"))
                                     writeFile(dir + QStringLiteral("/main.qml"),
                                               fill(kMainQml, QStringLiteral("@VERSION@"), QStringLiteral("two"))
                                                   .replace(QStringLiteral("property alias list: list"),
                                                            QStringLiteral("property alias list: ")));
                             });
        // The script's checks run inside the simulator, so the exit code is looked at first; the
        // output examined below means little if the script stopped halfway.
        QVERIFY2(r.code == 0, qPrintable(report(r)));
        // Within a second of the save.
        const QRegularExpression reload(QStringLiteral("^RELOADED (\\d) (\\d+)$"), QRegularExpression::MultilineOption);
        // With the multiline option ^ and $ match at each line of the output. A line "RELOADED 1
        // 240" gives the step 1 and the time 240, which is compared with 1000 ms after scaling for
        // the machine.
        auto it = reload.globalMatch(r.out);
        int reloads = 0;
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            ++reloads;
            QVERIFY2(m.captured(2).toInt() < VoyantaTestHost::scaledMs(1000), qPrintable(m.captured(0)));
        }
        // Guards the loop above, which would pass without a single match. Only steps 1 and 2 print
        // a RELOADED line; step 3 prints EDIT and PROBLEM.
        QCOMPARE(reloads, 2);
        // The error names its file and line, printed and in the window's list.
        const QString where = QDir(dir).absoluteFilePath(QStringLiteral("main.qml")) + QStringLiteral(":9:");
        QVERIFY2(r.err.contains(where), qPrintable(report(r)));
        QVERIFY2(r.out.contains(QStringLiteral("PROBLEM ") + where), qPrintable(report(r)));
    }

    // Two kinds of trouble that do not stop the screens from loading: a binding that throws,
    // because the length of an undefined property is read, and a warning the screen prints itself.
    // Both must carry file and line, and the run must still end with 0.
    void warningsNameTheirPlace()
    {
        const QString dir = path(QStringLiteral("warnings"));
        writeFile(dir + QStringLiteral("/main.qml"),
                  QStringLiteral("import QtQuick 2.15\n"
                                 "Item {\n"
                                 "    property int broken: voyantaCtrl.noSuchProperty.length\n"
                                 "    Component.onCompleted: console.warn(\"the screen is unhappy\")\n"
                                 "}\n"));
        const SimRun r = run({QStringLiteral("--headless"), QStringLiteral("--script"),
                              script(QStringLiteral("sim.log(gui.problems.length);\n")), QStringLiteral("--qml"), dir});
        QVERIFY2(r.code == 0, qPrintable(report(r)));
        const QString main = QDir(dir).absoluteFilePath(QStringLiteral("main.qml"));
        QVERIFY2(r.err.contains(main + QStringLiteral(":3:")) && r.err.contains(QStringLiteral("TypeError")),
                 qPrintable(report(r)));
        QVERIFY2(r.err.contains(main + QStringLiteral(":4: the screen is unhappy")), qPrintable(report(r)));
        // Compares the whole output, so it checks two things: both warnings are in gui.problems,
        // and neither was printed to standard output, where only the script's own line belongs.
        QCOMPARE(r.out, QStringLiteral("2\n"));
    }

    void badFolder_data()
    {
        QTest::addColumn<QString>("mainQml"); // "" no main.qml, "-" no folder
        QTest::addColumn<QString>("errHas");
        QTest::newRow("no folder") << "-"
                                   << "no such folder";
        QTest::newRow("no main.qml") << ""
                                     << "no readable main.qml";
        QTest::newRow("syntax error") << "import QtQuick 2.15\nItem {\n    width: \n}\n"
                                      << "main.qml:4:";
        QTest::newRow("unknown type") << "import QtQuick 2.15\nItem {\n    NoSuchThing {}\n}\n"
                                      << "main.qml:3:";
        QTest::newRow("a window") << "import QtQuick.Window 2.15\nWindow {}\n"
                                  << "the head unit shows an Item";
    }

    // Runs every row in both modes that take --qml, a script and the demo with shots, and wants
    // exit code 2 from each. That is the code for unusable input, as in unreadableRecord(); a
    // replay that differs ends with 1.
    void badFolder()
    {
        QFETCH(QString, mainQml);
        QFETCH(QString, errHas);
        const QString dir = path(QStringLiteral("bad%1").arg(++m_runs));
        // "-" leaves the folder out altogether, while an empty text still creates it and only
        // leaves out main.qml. The two cases must give different messages.
        if (mainQml != QLatin1String("-"))
            QVERIFY(QDir().mkpath(dir));
        if (!mainQml.isEmpty() && mainQml != QLatin1String("-"))
            QVERIFY(writeFile(dir + QStringLiteral("/main.qml"), mainQml));
        const QString s = script(QStringLiteral("sim.log('ran');\n"));
        for (const QStringList& mode :
             {QStringList{QStringLiteral("--headless"), QStringLiteral("--script"), s},
              QStringList{QStringLiteral("--demo"), QStringLiteral("--shots"), path(QStringLiteral("badshots"))}}) {
            const SimRun r = run(mode + QStringList{QStringLiteral("--qml"), dir});
            QVERIFY2(r.code == 2, qPrintable(report(r)));
            QVERIFY2(r.err.contains(errHas), qPrintable(report(r)));
            // The folder has to be refused before the script starts; a script that ran against no
            // screens would fail later with a message that hides the cause.
            QVERIFY2(!r.out.contains(QStringLiteral("ran")), "the script did not run");
        }
    }

    // The demo is driven by the simulator itself, so the test learns what was taken from
    // screens.json, which lists a name and a picture file for each shot.
    void demoShotsOfTheirScreens()
    {
        const QString dir = screensFolder(QStringLiteral("demo"));
        const QString shots = path(QStringLiteral("shots"));
        const SimRun r = run(
            {QStringLiteral("--demo"), QStringLiteral("--shots"), shots, QStringLiteral("--qml"), dir});
        QVERIFY2(r.code == 0, qPrintable(report(r)));
        QFile manifest(shots + QStringLiteral("/screens.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        const QJsonArray entries = QJsonDocument::fromJson(manifest.readAll()).array();
        QVERIFY2(entries.size() >= 4, qPrintable(report(r)));
        // After the reply, their list shows the talk: more than a background.
        for (const QJsonValue& v : entries) {
            // The shot is found by name, so shots added or moved in the demo do not matter. The
            // loop ends at the first match, and QFAIL below is reached only when no entry has that
            // name.
            if (v.toObject().value(QStringLiteral("name")).toString() != QLatin1String("sent"))
                continue;
            const QImage image(shots + QLatin1Char('/') + v.toObject().value(QStringLiteral("file")).toString());
            QCOMPARE(image.size(), QSize(1280, 720));
            // Looks at every third pixel in both directions, 427 by 240 samples of a 1280 by 720
            // picture. A bare background with a button has few colours; smoothed text adds many
            // shades, so more than 20 means that rows were drawn.
            QSet<QRgb> colours;
            for (int y = 0; y < image.height(); y += 3)
                for (int x = 0; x < image.width(); x += 3)
                    colours.insert(image.pixel(x, y));
            QVERIFY2(colours.size() > 20, qPrintable(QString::number(colours.size())));
            return;
        }
        QFAIL(qPrintable(QStringLiteral("no shot \"sent\"\n") + report(r)));
    }

    // A session on their screens, recorded, then replayed.
    void recordAndReplay()
    {
        const QString dir = screensFolder(QStringLiteral("recorded"));
        const QString record = path(QStringLiteral("session.jsonl"));
        const QString s = script(
            signInAndOpen()
            + QStringLiteral(
                "gui.screens.sendButton.clicked();\n"
                "sim.check(sim.wait(voyantaCtrl, 'sigAutoGroupMsgListChanged', 5000), 'the text was sent');\n"));
        // This one recording serves the whole test: it is inspected, replayed unchanged at two
        // speeds, replayed with altered message keys, and replayed against a world with another
        // password.
        SimRun r = run({QStringLiteral("--headless"), QStringLiteral("--script"), s, QStringLiteral("--qml"), dir,
                        QStringLiteral("--record"), record});
        QVERIFY2(r.code == 0, qPrintable(report(r)));

        const QList<QJsonObject> lines = readRecord(record);
        // Stops here if the record could not be read, since readRecord() then returns an empty
        // list and first() must not be called on it.
        QVERIFY(lines.size() > 20);
        QCOMPARE(lines.first().value(QStringLiteral("kind")).toString(), QStringLiteral("session"));
        QSet<QString> kinds;
        int nested = 0;
        for (const QJsonObject& o : lines) {
            kinds.insert(o.value(QStringLiteral("kind")).toString());
            // contains() gives a bool, so this adds one for each record that has an "in" field.
            nested += o.contains(QStringLiteral("in"));
        }
        // The script was chosen to bring about each of these kinds. Should one be absent, the
        // replays below would still pass but without having tested it.
        for (const char* kind : {"call", "set", "world", "answer", "push", "signal", "request", "command"})
            QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
        QVERIFY2(nested > 0, "the screens' own calls from their signal handlers");
        // Searches the raw bytes instead of the parsed objects, so a password would be found in
        // whatever field it stood. Both the accepted and the refused one are looked for.
        QFile raw(record);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray text = raw.readAll();
        QVERIFY2(!text.contains("Zw-2024-road") && !text.contains("wrong-password"), "no password in the record");

        // As it was: at full speed and at the recorded pace.
        for (const QString& speed : {QStringLiteral("full"), QStringLiteral("recorded")}) {
            QStringList args{QStringLiteral("--headless"), QStringLiteral("--replay"), record};
            // Without --speed a replay keeps the recorded pace, so the option is added only for
            // the full speed round.
            if (speed == QLatin1String("full"))
                args << QStringLiteral("--speed") << speed;
            r = run(args);
            QVERIFY2(r.code == 0, qPrintable(speed + QLatin1Char('\n') + report(r)));
            QVERIFY2(r.out.contains(QStringLiteral("no difference")), qPrintable(report(r)));
        }

        // A message key's "#n" counts the keys made before it in the same
        // second: a replay that meets another second differs there, not in
        // what the controller did.
        const QRegularExpression key(QStringLiteral("\"(20[0-9]{12}[0-9]+)(#[0-9]+)?\"\\]"));
        int keys = 0;
        QStringList out;
        // Goes through the raw lines, not the parsed objects, so everything but the key stays
        // exactly as recorded. Lines without a key are copied too, which keeps the line numbering.
        for (QString line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch m = key.match(line);
            if (line.contains(QLatin1String("\"call\":\"app_net_send_text_message\"")) && m.hasMatch()) {
                // Gives the key a counter the recording did not have: "200000000000001#1"] becomes
                // "200000000000001#7"], and a second key would get #8. A key without a counter
                // gets one in the same way.
                line.replace(m.capturedStart(0), m.capturedLength(0),
                             QStringLiteral("\"%1#%2\"]").arg(m.captured(1)).arg(7 + keys++));
            }
            out << line;
        }
        // If no key matched, the file would equal the original and the replay below would prove
        // nothing new.
        QVERIFY(keys > 0);
        const QString shiftedRecord = path(QStringLiteral("other-second.jsonl"));
        QVERIFY(writeFile(shiftedRecord, out.join(QLatin1Char('\n'))));
        r = run({QStringLiteral("--headless"), QStringLiteral("--replay"), shiftedRecord, QStringLiteral("--speed"),
                 QStringLiteral("full")});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("no difference")), qPrintable(report(r)));

        // The service now refuses that password: the second login's answer is
        // where the outputs part.
        QFile world(QStringLiteral(VOYANTA_DEFAULT_WORLD));
        QVERIFY(world.open(QIODevice::ReadOnly));
        QJsonObject w = QJsonDocument::fromJson(world.readAll()).object();
        QJsonArray accounts = w.value(QStringLiteral("accounts")).toArray();
        for (int i = 0; i < accounts.size(); ++i) {
            QJsonObject a = accounts.at(i).toObject();
            if (a.value(QStringLiteral("name")).toString() == QLatin1String("zhangwei"))
                a.insert(QStringLiteral("password"), QStringLiteral("changed-since"));
            // accounts.at(i) returned a copy, so the changed account has to be put back into the
            // array, and the array into w further down. Without either step the world would be
            // written unchanged.
            accounts.replace(i, a);
        }
        w.insert(QStringLiteral("accounts"), accounts);
        const QString changed = path(QStringLiteral("changed-world.json"));
        QVERIFY(writeFile(changed, QString::fromUtf8(QJsonDocument(w).toJson())));
        int answer = 0;
        int logins = 0;
        // Finds the second answer with id 3. The counter stands last in the condition, so it is
        // raised only for such answers. The first one refuses the wrong password and does so in
        // the changed world too; the second accepted a password which that world no longer takes,
        // so the difference must show there.
        for (const QJsonObject& o : lines) {
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("answer")
                && o.value(QStringLiteral("id")).toInt() == 3 && ++logins == 2)
                answer = o.value(QStringLiteral("n")).toInt();
        }
        // Stays 0 if the record has no second login answer, and the message checked below would
        // then be searched for with a wrong line number.
        QVERIFY(answer > 0);
        r = run({QStringLiteral("--headless"), QStringLiteral("--replay"), record, QStringLiteral("--speed"),
                 QStringLiteral("full"), QStringLiteral("--world"), changed});
        // Exit code 1 means that the replay ran and found a difference, as opposed to 2 for a
        // record or folder that cannot be used.
        QVERIFY2(r.code == 1, qPrintable(report(r)));
        QVERIFY2(r.err.contains(QStringLiteral("after input line %1 (").arg(answer))
                     && r.err.contains(QStringLiteral("answer 3 of the account client")),
                 qPrintable(QStringLiteral("want the answer at line %1\n").arg(answer) + report(r)));
        QVERIFY2(r.err.contains(QStringLiteral("recorded: ")) && r.err.contains(QStringLiteral("replayed: ")),
                 qPrintable(report(r)));
    }

    // A driver who acts while answers and platform events are on their way:
    // each input stands where the HMI thread handled it, each platform
    // thread's delivery is released at its place, on a fresh root and on one
    // that an earlier run used (the record carries what that run left).
    void replayOfDriverActingDuringAnswers_data()
    {
        // The same test body runs twice; the flag decides whether an unrecorded run uses the root
        // first.
        QTest::addColumn<bool>("usedRoot");
        QTest::newRow("fresh root") << false;
        QTest::newRow("used root") << true;
    }

    void replayOfDriverActingDuringAnswers()
    {
        QFETCH(bool, usedRoot);
        // The latency of 15 ms is longer than the 4 ms between rounds, so new requests go out
        // while earlier answers are still on their way. Attach falls on rounds 0, 3, 6 and 9,
        // detach on 1, 5 and 9, so round 9 has both back to back. settle() at the end lets what is
        // still pending arrive before the recording closes.
        const QString s = script(
            QStringLiteral("world.setLatencyMs(15);\n"
                           "voyantaCtrl.startVoyantaApp();\n"
                           "sim.check(sim.wait(voyantaCtrl, 'voyantaAppReady', 5000), 'the client runs');\n"
                           "voyantaCtrl.get_hmi_user_name_pswd('zhangwei', 'Zw-2024-road');\n"
                           "for (var i = 0; i < 12; ++i) {\n"
                           "    sim.sleep(4);\n"
                           "    voyantaCtrl.appOrganization_Request();\n"
                           "    if (i % 3 == 0) world.tboxAttach();\n"
                           "    if (i % 4 == 1) world.tboxDetach();\n"
                           "    if (i == 5) world.naviRead();\n"
                           "    if (i == 6) world.sourceInterrupt(26, 1);\n"
                           "    voyantaCtrl.setCurrentDialogId('ChatInteraction');\n"
                           "}\n"
                           "world.push(0, ['10002', 'are you on your way?']);\n"
                           "sim.sleep(3);\n"
                           "voyantaCtrl.setCurrentUseId('10002');\n"
                           "voyantaCtrl.appSendMsgText_Request('on my way');\n"
                           "sim.settle(8000);\n"));
        const QString root = path(QStringLiteral("driver-root-%1").arg(++m_runs));
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--script"), s, QStringLiteral("--root"), root};
        // Runs the same script on the same root without recording it, only to leave files behind
        // for the recorded run to start from.
        if (usedRoot) {
            const SimRun before = run(args);
            QVERIFY2(before.code == 0, qPrintable(report(before)));
        }
        const QString record = path(QStringLiteral("driver-%1.jsonl").arg(m_runs));
        SimRun r = run(args << QStringLiteral("--record") << record);
        QVERIFY2(r.code == 0, qPrintable(report(r)));
        const QList<QJsonObject> lines = readRecord(record);
        QVERIFY(!lines.isEmpty());
        // The header must carry the root's files exactly when there were some: present after an
        // earlier run, absent for a fresh root.
        QCOMPARE(lines.first().contains(QStringLiteral("rootFiles")), usedRoot);
        QSet<QString> sources;
        for (const QJsonObject& o : lines) {
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("event"))
                sources.insert(o.value(QStringLiteral("source")).toString());
        }
        // Each of these sources has to have delivered at least one event, or the replays below
        // would not exercise the ordering between that platform thread and the HMI thread.
        for (const char* source : {"hal", "navi", "audio", "supervisor"})
            QVERIFY2(sources.contains(QLatin1String(source)), source);
        // Thread timing varies from run to run, so one matching replay could be luck. The replays
        // get no --root, and what they need of the earlier state comes from the record.
        for (int i = 0; i < 3; ++i) {
            r = run({QStringLiteral("--headless"), QStringLiteral("--replay"), record});
            QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("no difference")),
                     qPrintable(QStringLiteral("replay %1\n").arg(i + 1) + report(r)));
        }
    }

    // Our own demo tour through every screen, recorded and replayed at its pace.
    void tourReplays()
    {
        // No --qml here, so the demo runs on the built-in screens. The demo's closing line is
        // checked as well as the exit code, so a tour that broke off early is not taken for a full
        // recording.
        const QString record = path(QStringLiteral("tour.jsonl"));
        SimRun r = run({QStringLiteral("--demo"), QStringLiteral("--shots"), path(QStringLiteral("tourshots")),
                        QStringLiteral("--record"), record});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("Demo finished.")), qPrintable(report(r)));
        // The account client's start is reported on the supervisor's thread,
        // whenever it gets there: that signal is compared in an order of its
        // own, the screens' signals in the HMI thread's.
        QSet<QString> platform;
        // Names of the signals whose thread field is anything but "platform". The loop puts each
        // signal record into one of the two sets, and a name can be in both if it came from both
        // sides.
        QSet<QString> hmi;
        for (const QJsonObject& o : readRecord(record)) {
            if (o.value(QStringLiteral("kind")).toString() == QLatin1String("signal"))
                (o.value(QStringLiteral("thread")).toString() == QLatin1String("platform") ? platform : hmi)
                    .insert(o.value(QStringLiteral("signal")).toString());
        }
        QVERIFY2(platform.contains(QStringLiteral("voyantaAppReady")), qPrintable(platform.values().join(' ')));
        // Checks both directions: a signal of the screens must be recorded for the HMI thread and
        // must not also turn up among the platform's, where its order would be compared
        // separately.
        QVERIFY(hmi.contains(QStringLiteral("nameListChanged"))
                && !platform.contains(QStringLiteral("nameListChanged")));
        r = run({QStringLiteral("--headless"), QStringLiteral("--replay"), record});
        QVERIFY2(r.code == 0 && r.out.contains(QStringLiteral("no difference")), qPrintable(report(r)));
    }

    void unreadableRecord_data()
    {
        // The rows fail at successive depths: no file, a line that is not JSON, no header, a
        // record of an unknown kind, and a well-formed call to a method the controller does not
        // have. The ":2:" in the second row is the line of the record at fault.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errHas");
        QTest::newRow("missing") << "-"
                                 << "cannot read the record";
        QTest::newRow("not JSON") << "{\"kind\":\"session\",\"version\":1}\nnot json\n"
                                  << ":2: no JSON object";
        QTest::newRow("no session line") << "{\"kind\":\"signal\",\"signal\":\"x\"}\n"
                                         << "no session record";
        QTest::newRow("unknown kind") << "{\"kind\":\"session\",\"version\":1}\n{\"kind\":\"dance\"}\n"
                                      << "unknown kind \"dance\"";
        QTest::newRow("unknown method")
            << "{\"kind\":\"session\",\"version\":1}\n{\"n\":1,\"t\":0,\"kind\":\"call\",\"method\":\"noSuch()\",\"args\":[]}\n"
            << "the controller has no method noSuch()";
    }

    void unreadableRecord()
    {
        QFETCH(QString, text);
        QFETCH(QString, errHas);
        const QString file = path(QStringLiteral("bad%1.jsonl").arg(++m_runs));
        // "-" stands for a file that is not there, so nothing is written and the path is passed on
        // as it is.
        if (text != QLatin1String("-"))
            QVERIFY(writeFile(file, text));
        const SimRun r = run({QStringLiteral("--headless"), QStringLiteral("--replay"), file});
        QVERIFY2(r.code == 2, qPrintable(report(r)));
        QVERIFY2(r.err.contains(errHas), qPrintable(report(r)));
    }

    // The world a replay runs against: the record's own, refused when it is
    // gone and named when it changed, unless --world gives one in its place.
    void recordedWorld_data()
    {
        // Three switches describe the situation, and the rest is the expected result. A changed
        // world only draws a message and the replay goes on with 0, whereas a missing one ends it
        // with 2. With --world the recorded path may be gone without a complaint.
        QTest::addColumn<bool>("worldThere");
        QTest::addColumn<bool>("digestMatches");
        QTest::addColumn<bool>("worldOption");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errHas"); // "%1" is the recorded world
        QTest::addColumn<QString>("errLacks");
        QTest::newRow("gone") << false << false << false << 2
                              << "voyanta-sim: the recorded world %1 is missing; name one with --world"
                              << "";
        QTest::newRow("changed") << true << false << false << 0
                                 << "voyanta-sim: the world %1 changed since the recording"
                                 << "";
        QTest::newRow("as recorded") << true << true << false << 0 << ""
                                     << "changed since the recording";
        QTest::newRow("gone, --world in its place") << false << false << true << 0 << ""
                                                    << "is missing";
    }

    void recordedWorld()
    {
        QFETCH(bool, worldThere);
        QFETCH(bool, digestMatches);
        QFETCH(bool, worldOption);
        QFETCH(int, code);
        QFETCH(QString, errHas);
        QFETCH(QString, errLacks);
        QFile source(QStringLiteral(VOYANTA_DEFAULT_WORLD));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray worldText = source.readAll();
        const QString world = path(QStringLiteral("recorded-world%1.json").arg(++m_runs));
        if (worldThere)
            QVERIFY(writeFile(world, QString::fromUtf8(worldText)));
        // The digest is taken from the default world's text, the same text the copy was written
        // from. For a mismatch "0" is enough, since a SHA-256 in hex has 64 digits.
        const QByteArray digest = digestMatches
                                      ? QCryptographicHash::hash(worldText, QCryptographicHash::Sha256).toHex()
                                      : QByteArray("0");
        // The record consists of this header alone. With no inputs to replay there is nothing that
        // could differ, so the exit code depends only on how the world was found.
        const QJsonObject header{{QStringLiteral("kind"), QStringLiteral("session")},
                                 {QStringLiteral("version"), 1},
                                 {QStringLiteral("world"), world},
                                 {QStringLiteral("worldSha256"), QString::fromLatin1(digest)}};
        const QString record = path(QStringLiteral("world-record%1.jsonl").arg(m_runs));
        QVERIFY(writeFile(record, QString::fromUtf8(QJsonDocument(header).toJson(QJsonDocument::Compact)) + '\n'));
        QStringList args{QStringLiteral("--headless"), QStringLiteral("--replay"), record};
        if (worldOption)
            args << QStringLiteral("--world") << QStringLiteral(VOYANTA_DEFAULT_WORLD);
        const SimRun r = run(args);
        QVERIFY2(r.code == code, qPrintable(report(r)));
        // An empty text means that the row expects no message. The others hold "%1", filled in
        // here because the path of the world is not known when the rows are set up.
        if (!errHas.isEmpty())
            QVERIFY2(r.err.contains(errHas.arg(world)), qPrintable(report(r)));
        // The emptiness test is needed: every string contains the empty string, so without it the
        // rows that forbid nothing would fail.
        if (!errLacks.isEmpty())
            QVERIFY2(!r.err.contains(errLacks), qPrintable(report(r)));
    }
};

// A QCoreApplication is enough, because the windows belong to the child process and QImage loads
// pictures without a display. The moc include after it is required since the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_SimDev)
#include "tst_simdev.moc"
