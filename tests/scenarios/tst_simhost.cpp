// voyanta-sim's script host, driven as a user drives it: as a program with a
// command line, a script file and an exit code.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The defaults describe a run that gave no result: a time-out or a program that could not be
// started leaves finished false, and -1 is no code a program can return itself, so it cannot be
// mistaken for an expected exit code.
struct SimRun {
    bool finished = false;
    int code = -1;
    QString out;
    QString err;
};

// Turns any text into source that can be pasted into a script, quotation marks included, so
// callers add none of their own. The text is wrapped in a one-element array because a
// QJsonDocument holds an array or an object at its top, not a bare string.
QString jsString(const QString& text)
{
    // A JSON string literal is a JavaScript string literal.
    const QByteArray doc = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Takes the array's brackets off again: the text sub becomes ["sub"], 7 bytes, and the 5 bytes
    // from index 1 are "sub" with its quotes. This rests on the compact format, since the indented
    // one puts line breaks and spaces inside the brackets.
    return QString::fromUtf8(doc.mid(1, doc.size() - 2));
}

} // namespace

// Qt Test runs the private slots as tests and feeds X() with the rows of X_data(), one call per
// row. The helpers stay outside the slots section so that they are not run as tests themselves.
class tst_SimHost : public QObject
{
    Q_OBJECT

private:
    // Holds what the tests create: scripts, root folders, world files and the folder for temporary
    // roots. It is deleted with the test object, so a root handed to a run with --root does not
    // have to be removed by the test.
    QTemporaryDir m_dir;
    // Shared by writeScript() and freshRoot(), so a number is used once across both: script1.js
    // may be followed by root2 and then script3.js. A row therefore never meets files left in a
    // root by an earlier row.
    int m_scripts = 0;

    // Kept apart from the scripts and the given roots, because cleanupTestCase() demands that this
    // folder is empty at the end. Nothing the tests write themselves may go here.
    QString tmpPath() const { return m_dir.filePath(QStringLiteral("tmp")); }

    // Returns the path of a new file, or an empty string when it cannot be opened. The file is
    // closed, and so flushed, when the function returns, which has to happen before another
    // process reads it.
    QString writeScript(const QString& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("script%1.js").arg(++m_scripts));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return {};
        f.write(text.toUtf8());
        return path;
    }

    // The folder is made first because canonicalFilePath() gives an empty string for a path that
    // does not exist. The resolved form matters where the temporary directory is itself reached
    // through a link: paths built from it then agree with what a program sees after resolving
    // links.
    QString freshRoot()
    {
        const QString path = m_dir.filePath(QStringLiteral("root%1").arg(++m_scripts));
        QDir().mkpath(path);
        return QFileInfo(path).canonicalFilePath();
    }

    // True when the file could be opened and took the whole content. Empty content counts as
    // success, as 0 bytes written equals a size of 0; the ".hidden" file is made that way. An
    // existing file is replaced.
    static bool writeFile(const QString& file, const QByteArray& content)
    {
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    }

    // Files for the rules of the paths a script names: two inside the root
    // (one in a folder "sub"), one beside it, and a link "link.txt" to that.
    bool writeFilesInAndOut(const QString& root)
    {
        // The roots of freshRoot() lie directly in m_dir, so this file is m_dir's own outside.txt,
        // shared by all of them and written anew with the same content on each call.
        const QString outside = QFileInfo(root + QStringLiteral("/../outside.txt")).absoluteFilePath();
        // The chain stops at the first step that fails, and "sub" has to exist before a file can
        // go into it. The link is tested for first because QFile::link() fails when the name is
        // taken. The contents matter to rootPaths(): "odd" gives the size 3 in a listing, and
        // "secret" is the word that must not turn up in the output.
        return QDir().mkpath(root + QStringLiteral("/sub"))
               && writeFile(root + QStringLiteral("/inside.txt"), QStringLiteral("inside ✓ 'q'").toUtf8())
               && writeFile(root + QStringLiteral("/sub/it's \"odd\" $(x).txt"), "odd") && writeFile(outside, "secret")
               && (QFileInfo(root + QStringLiteral("/link.txt")).isSymLink()
                   || QFile::link(outside, root + QStringLiteral("/link.txt")));
    }

    // Runs voyanta-sim with `args`; temporary roots land in our own folder.
    SimRun run(const QStringList& args, const QProcessEnvironment& extraEnv = {}, const QStringList& unsetEnv = {})
    {
        QProcess p;
        // Starts from the test's own environment, then removes names, then adds the extra ones.
        // With this order a name that is both in unsetEnv and in extraEnv ends up set, and an
        // extra value replaces an inherited one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmpPath());
        for (const QString& name : unsetEnv)
            env.remove(name);
        for (const QString& key : extraEnv.keys())
            env.insert(key, extraEnv.value(key));
        p.setProcessEnvironment(env);
        // The arguments go to the program as a list with no shell between, so spaces and quotes in
        // paths need no escaping. VOYANTA_SIM_PATH must be a string literal, because
        // QStringLiteral does not take an expression.
        p.start(QStringLiteral(VOYANTA_SIM_PATH), args);
        SimRun r;
        // Waits up to a minute and meanwhile takes in what the program writes, so a long output
        // does not block it on a full pipe. It is also false when the program could not be
        // started.
        r.finished = p.waitForFinished(60000);
        // After the kill the process has to be waited for as well; only then are its exit status
        // and the rest of its output there to be read below.
        if (!r.finished)
            p.kill(), p.waitForFinished(5000);
        // A process ended by a signal has no exit code of its own. It is reported as -1, so a
        // crash fails the comparison even in rows that expect an error code such as 1 or 2.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // Runs the text as a script file of its own, without a window. The extra arguments come after
    // the script's path, which is how callers add --root, --world or --verbose.
    SimRun runScript(const QString& script, QStringList extraArgs = {}, const QProcessEnvironment& extraEnv = {},
                     const QStringList& unsetEnv = {})
    {
        const QString path = writeScript(script);
        return run(QStringList{QStringLiteral("--headless"), QStringLiteral("--script"), path} + extraArgs, extraEnv,
                   unsetEnv);
    }

private slots:
    // When a check fails here, Qt Test skips the test functions, so a missing program is reported
    // once instead of once per row. The folder for temporary roots must exist before the first
    // run, since run() hands it out as TMPDIR.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(tmpPath()));
        QVERIFY2(QFileInfo::exists(QStringLiteral(VOYANTA_SIM_PATH)), VOYANTA_SIM_PATH);
    }

    void cleanupTestCase()
    {
        // Every run without --root removed its temporary root.
        QCOMPARE(QDir(tmpPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }

    // The codes separate three ends: 0 for a script that finishes or returns, the script's own
    // number for sim.exit(), and 1 for an error nobody caught. Output written before the end must
    // still arrive, and nothing written after it.
    void exitCodes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");    // expected standard output, whole
        QTest::addColumn<QString>("errHas"); // on standard error (empty: nothing checked)

        QTest::newRow("ends normally") << "sim.log('done')" << 0 << "done\n"
                                       << "";
        QTest::newRow("empty script") << "" << 0 << ""
                                      << "";
        // A return outside a function is a syntax error in plain JavaScript, so the host has to
        // run the text in a way that allows it. The error rows below show that this must not shift
        // the reported positions.
        QTest::newRow("return ends it early") << "sim.log('a');\nreturn;\nsim.log('b')" << 0 << "a\n"
                                              << "";
        QTest::newRow("sim.exit(3) stops the script") << "sim.log('a');\nsim.exit(3);\nsim.log('b')" << 3 << "a\n"
                                                      << "";
        // The throw would turn the code into 1, so a 0 here proves that nothing after sim.exit()
        // was run.
        QTest::newRow("sim.exit(0) before an error") << "sim.exit(0);\nthrow new Error('not reached')" << 0 << ""
                                                     << "";
        // If sim.exit() were an ordinary exception, the catch would swallow it, 'after' would be
        // printed and the run would end with 0. Expected are the code 4 and no output.
        QTest::newRow("sim.exit caught by the script still ends it")
            << "try { sim.exit(4) } catch (e) {}\nsim.log('after')" << 4 << ""
            << "";
        // The expected text starts at the colon because exitCodes() puts the script's path in
        // front of it, giving ".../script7.js:2: Error: boom" for a script that was the seventh to
        // be numbered.
        QTest::newRow("uncaught error") << "sim.log('a');\nthrow new Error('boom')" << 1 << "a\n"
                                        << ":2: Error: boom";
        QTest::newRow("failed check") << "sim.check(1 === 2, 'numbers differ')" << 1 << ""
                                      << ":1: Error: check failed: numbers differ";
        QTest::newRow("syntax error") << "var ok = 1;\nvar x = ;" << 1 << ""
                                      << ":2: SyntaxError";
        // The two empty lines count: the error belongs to the third line of the file as the user
        // sees it in an editor.
        QTest::newRow("reference error") << "\n\nundefinedThing.call()" << 1 << ""
                                         << ":3: ReferenceError";
        QTest::newRow("no object for sim.wait") << "sim.wait(null, 'x', 1)" << 1 << ""
                                                << ":1: TypeError";
        // A misspelled signal has to be an error. If it merely ran into the time-out, the call
        // would return false, which a script reads as "the signal did not come".
        QTest::newRow("unknown signal") << "sim.wait(voyantaCtrl, 'noSuchSignal', 10)" << 1 << ""
                                        << ":1: Error: sim.wait: CVoyantaCtrl has no signal \"noSuchSignal\"";
        // The position wanted is that of the failing expression on the second line, not that of
        // the call f() on the fourth.
        QTest::newRow("error inside a function names its line")
            << "function f() {\n  return nothing.here;\n}\nf();" << 1 << ""
            << ":2: ReferenceError";
    }

    void exitCodes()
    {
        QFETCH(QString, script);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, errHas);
        // The path is kept here, where runScript() would hide it, because the error message is
        // compared together with the script's file name.
        const QString path = writeScript(script);
        const SimRun r = run({QStringLiteral("--headless"), QStringLiteral("--script"), path});
        QVERIFY(r.finished);
        // The standard error goes into the failure message, as the code alone would not tell why
        // the script ended differently.
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(r.code).arg(r.err)));
        QCOMPARE(r.out, out);
        if (!errHas.isEmpty()) {
            // The message names the script's own file and line.
            const QString where = QFileInfo(path).absoluteFilePath() + errHas;
            QVERIFY2(r.err.contains(where), qPrintable(QStringLiteral("want %1 in: %2").arg(where, r.err)));
        }
    }

    // Mistakes on the command line end with 2, which keeps them apart from the 1 of a failing
    // script. Arguments that begin with "@" are replaced by real paths in commandLine().
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("errHas");

        QTest::newRow("headless without a script") << QStringList{"--headless"} << 2 << "--headless needs --script";
        QTest::newRow("unknown option") << QStringList{"--headless", "--bogus"} << 2 << "bogus";
        QTest::newRow("missing script") << QStringList{"--headless", "--script", "/nonexistent/x.js"} << 2
                                        << "cannot read script /nonexistent/x.js";
        QTest::newRow("missing plug-in") << QStringList{"--headless", "--script", "@empty", "--plugin",
                                                        "/nonexistent/libvoyantaCtrl.so"}
                                         << 2 << "no plug-in at /nonexistent/libvoyantaCtrl.so";
        // "@script" is the same empty text file as "@empty"; the other name says that it is used
        // here as a file that exists but is no library, unlike the missing one in the row above.
        QTest::newRow("not a plug-in") << QStringList{"--headless", "--script", "@empty", "--plugin", "@script"} << 2
                                       << "cannot load";
        QTest::newRow("broken world") << QStringList{"--headless", "--script", "@empty", "--world", "@badworld"} << 2
                                      << "is no valid JSON";
        // The value full is a valid one, so the complaint must be about the absent --replay. The
        // next row turns this round: --replay is given and the value is wrong.
        QTest::newRow("speed without a replay")
            << QStringList{"--headless", "--script", "@empty", "--speed", "full"} << 2 << "--speed belongs to --replay";
        QTest::newRow("unknown speed") << QStringList{"--replay", "@empty", "--speed", "fast"} << 2
                                       << "--speed takes full or recorded";
        QTest::newRow("replay with a script")
            << QStringList{"--replay", "@empty", "--script", "@empty"} << 2 << "--replay plays a session alone";
        // An empty expectation is contained in any text, so this row checks the exit code alone;
        // what the help says is checked in help().
        QTest::newRow("help") << QStringList{"--help"} << 0 << "";
    }

    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, errHas);
        const QString script = writeScript(QString());
        const QString badWorld = m_dir.filePath(QStringLiteral("bad-world.json"));
        {
            // The inner block closes the file before the program is started. The text breaks off
            // inside an array, so it cannot be parsed as JSON.
            QFile f(badWorld);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{ \"accounts\": [ ");
        }
        // QFETCH made a copy for this row, so replacing the names in place leaves the table as it
        // is.
        for (QString& a : args) {
            if (a == QLatin1String("@empty") || a == QLatin1String("@script"))
                a = script;
            else if (a == QLatin1String("@badworld"))
                a = badWorld;
        }
        const SimRun r = run(args);
        QVERIFY(r.finished);
        QVERIFY2(r.code == code, qPrintable(QStringLiteral("exit %1, stderr: %2").arg(r.code).arg(r.err)));
        QVERIFY2(r.err.contains(errHas), qPrintable(r.err));
    }

    // Asked-for help belongs on standard output, so the options are looked for there and not on
    // standard error. Each is searched for with the name of its argument, for example "--root
    // DIR".
    void help()
    {
        const SimRun r = run({QStringLiteral("--help")});
        QVERIFY(r.finished);
        QCOMPARE(r.code, 0);
        for (const char* option : {"--headless", "--script FILE.js", "--qml DIR", "--record FILE", "--replay FILE",
                                   "--speed full", "--demo", "--shots DIR", "--world FILE.json", "--root DIR"})
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
    }

    void rootGiven()
    {
        // Neither "given" nor "root" exists at this point, so the program has to create the whole
        // path itself.
        const QString root = m_dir.filePath(QStringLiteral("given/root"));
        const SimRun r = runScript(QStringLiteral("sim.log(sim.root);\nsim.log(sim.env('VOYANTA_ROOT'));\n"
                                                  "voyantaCtrl.getConfValue(5);"),
                                   {QStringLiteral("--root"), root});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Taken after the run because the canonical path of a folder that does not exist yet is
        // empty. Both output lines must show this form: the root as the script sees it and the one
        // in the environment.
        const QString canonical = QFileInfo(root).canonicalFilePath();
        QCOMPARE(r.out, canonical + "\n" + canonical + "\n");
        // The folder is kept, with what the plug-in wrote under it.
        QVERIFY(QFileInfo::exists(root + QStringLiteral("/etc/voyanta/voyanta.cfg")));
    }

    void rootTemporary()
    {
        // Whether the configuration file was written has to be asked inside the script, because
        // the temporary root is gone by the time the process has ended.
        const SimRun r = runScript(
            QStringLiteral("sim.log(sim.root);\nsim.log(sim.env('VOYANTA_ROOT'));\n"
                           "voyantaCtrl.getConfValue(5);\n"
                           "sim.check(sim.fileExists('etc/voyanta/voyanta.cfg'));"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(1), lines.at(0));
        // Both spellings of the folder are accepted, since the program may or may not resolve
        // links in TMPDIR. The slash at the end keeps a neighbour whose name merely begins with
        // "tmp" from passing.
        QVERIFY2(lines.at(0).startsWith(QFileInfo(tmpPath()).canonicalFilePath() + QLatin1Char('/'))
                     || lines.at(0).startsWith(tmpPath() + QLatin1Char('/')),
                 qPrintable(lines.at(0)));
        QVERIFY2(!QFileInfo::exists(lines.at(0)), "the temporary root is removed at exit");
    }

    // Two refusals are told apart: "is outside" when the path itself leaves the root, and "leads
    // outside" when the path stays inside but a link on it points out. Results with "OK:" are
    // compared whole, those with "ERR:" by a part of the message.
    void rootPaths_data()
    {
        QTest::addColumn<QString>("call");   // the member of sim
        QTest::addColumn<QString>("path");   // "@root" stands for the root folder
        QTest::addColumn<QString>("result"); // "OK:<content, or entries as JSON>" or "ERR:<part of the message>"

        QTest::newRow("readFile: relative")
            << QStringLiteral("readFile") << "inside.txt" << QStringLiteral("OK:inside ✓ 'q'");
        QTest::newRow("readFile: absolute inside")
            << QStringLiteral("readFile") << "@root/inside.txt" << QStringLiteral("OK:inside ✓ 'q'");
        // Dot-dot is not refused as such: sub/../inside.txt comes to inside.txt, which is still
        // below the root.
        QTest::newRow("readFile: dot-dot staying inside")
            << QStringLiteral("readFile") << "sub/../inside.txt" << QStringLiteral("OK:inside ✓ 'q'");
        QTest::newRow("readFile: odd file name")
            << QStringLiteral("readFile") << "sub/it's \"odd\" $(x).txt" << QStringLiteral("OK:odd");
        // The file exists one level up, so the refusal cannot be confused with "does not exist".
        QTest::newRow("readFile: dot-dot leaving") << QStringLiteral("readFile") << "../outside.txt"
                                                   << "ERR:is outside the root folder";
        QTest::newRow("readFile: absolute outside") << QStringLiteral("readFile") << "@root/../outside.txt"
                                                    << "ERR:is outside the root folder";
        QTest::newRow("readFile: system file") << QStringLiteral("readFile") << "/etc/hostname"
                                               << "ERR:is outside the root folder";
        QTest::newRow("readFile: link leading out") << QStringLiteral("readFile") << "link.txt"
                                                    << "ERR:leads outside the root folder";
        QTest::newRow("readFile: missing") << QStringLiteral("readFile") << "missing.txt"
                                           << "ERR:does not exist";
        QTest::newRow("readFile: empty") << QStringLiteral("readFile") << ""
                                         << "ERR:empty path";

        QTest::newRow("listDir: relative")
            << QStringLiteral("listDir") << "sub"
            << QStringLiteral("OK:[{\"name\":\"it's \\\"odd\\\" $(x).txt\",\"type\":\"file\",\"size\":3}]");
        // Links are listed as links even when their target is a folder, and with the size 0, so a
        // listing tells nothing about the target. The entries come in the order of their names,
        // with files, folders and links mixed, and without "." and "..".
        QTest::newRow("listDir: hidden entries and links as they are")
            << QStringLiteral("listDir") << "@root/shown"
            << QStringLiteral(
                   "OK:[{\"name\":\".hidden\",\"type\":\"file\",\"size\":0},"
                   "{\"name\":\"away\",\"type\":\"link\",\"size\":0},"
                   "{\"name\":\"file.txt\",\"type\":\"file\",\"size\":3},"
                   "{\"name\":\"inner\",\"type\":\"folder\",\"size\":0},"
                   "{\"name\":\"link.txt\",\"type\":\"link\",\"size\":0}]");
        // The first dot-dot undoes "sub" and arrives at the root, the second goes one level above
        // it.
        QTest::newRow("listDir: dot-dot leaving") << QStringLiteral("listDir") << "sub/../.."
                                                  << "ERR:is outside the root folder";
        QTest::newRow("listDir: system folder") << QStringLiteral("listDir") << "/etc"
                                                << "ERR:is outside the root folder";
        QTest::newRow("listDir: folder link leading out") << QStringLiteral("listDir") << "shown/away"
                                                          << "ERR:leads outside the root folder";
        QTest::newRow("listDir: a file") << QStringLiteral("listDir") << "inside.txt"
                                         << "ERR:is no folder";
        QTest::newRow("listDir: missing") << QStringLiteral("listDir") << "missing"
                                          << "ERR:does not exist";
    }

    void rootPaths()
    {
        QFETCH(QString, call);
        QFETCH(QString, path);
        QFETCH(QString, result);
        // Each row gets a root of its own, so the links created below never meet an existing name,
        // which would make QFile::link() fail.
        const QString root = freshRoot();
        QVERIFY(writeFilesInAndOut(root));
        const QString shown = root + QStringLiteral("/shown");
        QVERIFY(QDir().mkpath(shown + QStringLiteral("/inner")));
        QVERIFY(writeFile(shown + QStringLiteral("/.hidden"), ""));
        QVERIFY(writeFile(shown + QStringLiteral("/file.txt"), "abc"));
        QVERIFY(
            QFile::link(QFileInfo(root + QStringLiteral("/..")).absoluteFilePath(), shown + QStringLiteral("/away")));
        // A link to a link: shown/link.txt points to link.txt in the root, which points to the
        // file outside.
        QVERIFY(QFile::link(root + QStringLiteral("/link.txt"), shown + QStringLiteral("/link.txt")));
        // Has to come before jsString(), which quotes the finished path.
        path.replace(QLatin1String("@root"), root);

        // The script catches the error and prints its message, so a refused path still ends with
        // code 0 and any other code means that something else went wrong. Passing both values to
        // one arg() call inserts them in a single pass, so a percent sign in the path would not be
        // taken for a marker.
        const SimRun r = runScript(QStringLiteral(
                                       "try { var v = sim.%1(%2); sim.log('OK:' + (typeof v === 'string' ? v "
                                       ": JSON.stringify(v))); } catch (e) { sim.log('ERR:' + e.message); }")
                                       .arg(call, jsString(path)),
                                   {QStringLiteral("--root"), root});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QString out = r.out.trimmed();
        if (result.startsWith(QLatin1String("OK:")))
            QCOMPARE(out, result);
        else
            QVERIFY2(out.startsWith(QLatin1String("ERR:")) && out.contains(result.mid(4)), qPrintable(out));
        // Nothing of what lies outside: its content, or its name as an entry.
        QVERIFY(!out.contains(QLatin1String("secret")) && !out.contains(QLatin1String("\"outside.txt\"")));
    }

    // The rows rely on the four records that sql() inserts. Results are arrays of rows, each an
    // array of columns, in the JSON text that the script prints.
    void sql_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("params");   // a JavaScript array, or "" for none
        QTest::addColumn<QString>("expected"); // JSON of the rows, or "ERR:<part of the message>"

        QTest::newRow("quote in a literal") << "SELECT v FROM t WHERE k = 'O''Brien'"
                                            << ""
                                            << "[[\"it's\"]]";
        QTest::newRow("quote as a parameter") << "SELECT v FROM t WHERE k = ?"
                                              << "[\"O'Brien\"]"
                                              << "[[\"it's\"]]";
        // The parameter is exactly the key of a stored record, so the answer "x" shows that it was
        // compared as plain text and not read as part of the statement.
        QTest::newRow("SQL text as a parameter") << "SELECT v FROM t WHERE k = ?"
                                                 << "[\"'); DROP TABLE t; --\"]"
                                                 << "[[\"x\"]]";
        // An SQL NULL must arrive as null and not as an empty string, which would be a different
        // value.
        QTest::newRow("double quote and NULL") << "SELECT v, k FROM t WHERE k = ?"
                                               << "[\"q\\\"uote\"]"
                                               << "[[null,\"q\\\"uote\"]]";
        QTest::newRow("Chinese text") << "SELECT k FROM t WHERE v = ?"
                                      << "[\"张三\"]"
                                      << "[[\"zh\"]]";
        QTest::newRow("numbers come as text") << "SELECT count(*), 1.5 FROM t"
                                              << ""
                                              << "[[\"4\",\"1.5\"]]";
        // In SQL, v = NULL matches nothing, whereas v IS NULL finds the one record without a
        // value. The row therefore succeeds only if the script's null is bound as NULL and not as
        // the text "null".
        QTest::newRow("null parameter") << "SELECT k FROM t WHERE v IS ?"
                                        << "[null]"
                                        << "[[\"q\\\"uote\"]]";
        QTest::newRow("no rows") << "SELECT v FROM t WHERE k = ?"
                                 << "[\"nobody\"]"
                                 << "[]";
        QTest::newRow("writes are refused") << "DELETE FROM t"
                                            << ""
                                            << "ERR:readonly";
        // The first statement alone would be fine. The call must be refused as a whole, not
        // answered with the first result while the rest is dropped silently.
        QTest::newRow("one statement at a time") << "SELECT 1; DROP TABLE t"
                                                 << ""
                                                 << "ERR:one statement at a time";
        // SQLite treats a parameter without a value as NULL, so the query would quietly find
        // nothing. The count is expected to be compared beforehand and reported.
        QTest::newRow("parameter count") << "SELECT v FROM t WHERE k = ?"
                                         << ""
                                         << "ERR:takes 1 parameters, 0 given";
        QTest::newRow("bad SQL") << "SELEKT 1"
                                 << ""
                                 << "ERR:syntax error";
    }

    void sql()
    {
        QFETCH(QString, statement);
        QFETCH(QString, params);
        QFETCH(QString, expected);
        const QString root = freshRoot();
        // SQLite creates the database file but not the folders above it.
        QVERIFY(QDir().mkpath(root + QStringLiteral("/var/database")));
        {
            sqlite3* db = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(root + QStringLiteral("/var/database/voyanta.db")).constData(),
                                  &db),
                     SQLITE_OK);
            // The WAL mode is kept in the database file, so the program meets it as well when it
            // opens the file. Doubled quotes are SQL's way to write one: the last key is stored as
            // '); DROP TABLE t; -- with a single quote in front.
            const char* setup =
                "PRAGMA journal_mode=WAL;"
                "CREATE TABLE t (k TEXT, v TEXT);"
                "INSERT INTO t VALUES ('O''Brien', 'it''s');"
                "INSERT INTO t VALUES ('q\"uote', NULL);"
                "INSERT INTO t VALUES ('zh', '张三');"
                "INSERT INTO t VALUES ('''); DROP TABLE t; --', 'x');";
            char* error = nullptr;
            const int rc = sqlite3_exec(db, setup, nullptr, nullptr, &error);
            // The message is copied before its memory is released, and the database is closed
            // before the check, because a failing QVERIFY2 leaves the function at once.
            const QString message = QString::fromUtf8(error ? error : "");
            sqlite3_free(error);
            sqlite3_close(db);
            QVERIFY2(rc == SQLITE_OK, qPrintable(message));
        }
        // The statement is plain text and has to be quoted for the script, while params already is
        // JavaScript source and goes in unchanged.
        const QString call = params.isEmpty() ? QStringLiteral("sim.sql(%1)").arg(jsString(statement))
                                              : QStringLiteral("sim.sql(%1, %2)").arg(jsString(statement), params);
        // The second query stands outside the try block, so it runs whether or not the first one
        // threw. Its count is the proof that the table still exists and still has its four
        // records.
        const SimRun r =
            runScript(QStringLiteral("try { sim.log(JSON.stringify(%1)); } catch (e) { sim.log('ERR:' + e.message); }\n"
                                     "sim.log(JSON.stringify(sim.sql('SELECT count(*) FROM t')));")
                          .arg(call),
                      {QStringLiteral("--root"), root});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        if (expected.startsWith(QLatin1String("ERR:")))
            QVERIFY2(lines.at(0).startsWith(QLatin1String("ERR:")) && lines.at(0).contains(expected.mid(4)),
                     qPrintable(lines.at(0)));
        else
            QCOMPARE(lines.at(0), expected);
        // Nothing a statement did changed the table.
        QCOMPARE(lines.at(1), QStringLiteral("[[\"4\"]]"));
    }

    // What varies is whether log lines are printed. The option --verbose must win over rules in
    // the environment, and without either the program stays quiet.
    void logs_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<QString>("rules"); // QT_LOGGING_RULES, "-" for unset
        QTest::addColumn<bool>("printed");

        QTest::newRow("quiet by default") << false << "-" << false;
        QTest::newRow("rules silence the area") << false << "voyanta.*.debug=false" << false;
        QTest::newRow("rules enable the area") << false << "voyanta.ctrl.debug=true" << true;
        QTest::newRow("verbose") << true << "-" << true;
        QTest::newRow("verbose beats silencing rules") << true << "voyanta.*.debug=false" << true;
    }

    void logs()
    {
        QFETCH(bool, verbose);
        QFETCH(QString, rules);
        QFETCH(bool, printed);
        QProcessEnvironment env;
        QStringList unset;
        // Leaving the variable out of env would not be enough: run() starts from the test's own
        // environment, which may have rules set, so it is removed explicitly.
        if (rules == QLatin1String("-"))
            unset << QStringLiteral("QT_LOGGING_RULES");
        else
            env.insert(QStringLiteral("QT_LOGGING_RULES"), rules);
        // sim.logs() must return the line in each row, including those where printing is switched
        // off, so capturing may not depend on the logging rules. A category nobody uses gives an
        // empty list and no error.
        const SimRun r = runScript(
            QStringLiteral("voyantaCtrl.showPromptInfo('prompt-7f3a', true);\n"
                           "var all = sim.logs();\n"
                           "var ctrl = sim.logs('voyanta.ctrl');\n"
                           "var line = 'CVoyantaCtrl::showPromptInfo-->>promptInfo prompt-7f3a';\n"
                           "sim.log(all.indexOf(line) >= 0 ? 'captured' : 'missing: ' + JSON.stringify(all));\n"
                           "sim.log(ctrl.indexOf(line) >= 0 ? 'by category' : 'not by category');\n"
                           "sim.log(sim.logs('voyanta.nosuch').length);"),
            verbose ? QStringList{QStringLiteral("--verbose")} : QStringList{}, env, unset);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(QLatin1String("captured\nby category\n0\n")), qPrintable(r.out));
        // The odd text in the prompt makes the line recognisable among others on standard error;
        // it is looked for there alone, because the script prints just its own verdicts on
        // standard output.
        QCOMPARE(r.err.contains(QLatin1String("prompt-7f3a")), printed);
    }

    void signalsAndSpies()
    {
        // A spy takes a signal by its name or by its full signature. The spy for voyantaAppReady
        // is made before the start so that no emission is missed, and its count must still be 0
        // right after the call. The lower limits leave room for coarse timers: 250 of 300 ms and
        // 100 of 120 ms. The waitFor() condition becomes true at its third call, when n reaches 3.
        const SimRun r = runScript(
            QStringLiteral("var prompt = sim.spy(voyantaCtrl, 'sigShowPromptInfo');\n"
                           "var bySignature = sim.spy(voyantaCtrl, 'sigShowPromptInfo()');\n"
                           "sim.check(prompt.count === 0, 'no emission yet');\n"
                           "voyantaCtrl.showPromptInfo('a', false);\n"
                           "voyantaCtrl.showPromptInfo('b', false);\n"
                           "sim.check(prompt.count === 2 && bySignature.count === 2, 'direct emissions counted');\n"
                           // A signal that never comes: false, after the time-out and not long before.
                           "var t0 = Date.now();\n"
                           "sim.check(sim.wait(voyantaCtrl, 'sig_passwordError', 300) === false, 'no emission');\n"
                           "sim.check(Date.now() - t0 >= 250, 'waited ' + (Date.now() - t0));\n"
                           "sim.check(prompt.wait(100) === false, 'spy wait without emission');\n"
                           // One from another thread (the supervisor's completion of the start).
                           "var ready = sim.spy(voyantaCtrl, 'voyantaAppReady');\n"
                           "voyantaCtrl.startVoyantaApp();\n"
                           "sim.check(ready.count === 0, 'the start completes later');\n"
                           "sim.check(ready.wait(3000) === true, 'emission from another thread');\n"
                           "sim.check(ready.count === 1, 'counted once');\n"
                           "t0 = Date.now();\n"
                           "sim.sleep(120);\n"
                           "sim.check(Date.now() - t0 >= 100, 'slept ' + (Date.now() - t0));\n"
                           "var n = 0;\n"
                           "sim.check(sim.waitFor(function () { return ++n >= 3; }, 2000), 'waitFor true');\n"
                           "sim.check(sim.waitFor(function () { return false; }, 50) === false, 'waitFor false');\n"
                           "sim.log('ok');"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("ok\n"));
    }

    // What a script's own calls released with deleteLater() (here QML's
    // destroy()) goes at the script's next wait, as it would when the HMI
    // returns to its event loop, not only when the script ends.
    void deferredDeletesAtWaits_data()
    {
        QTest::addColumn<QString>("wait");

        QTest::newRow("settle") << "sim.settle()";
        // A wait of no length must release the objects too, so the waits here use 0 where they
        // take a time.
        QTest::newRow("sleep") << "sim.sleep(0)";
        QTest::newRow("wait") << "sim.wait(voyantaCtrl, 'sig_passwordError', 0)";
        QTest::newRow("spy wait") << "sim.spy(voyantaCtrl, 'sig_passwordError').wait(0)";
        // The condition is false at the first call and true at the second, which makes waitFor()
        // wait at least once in between. A condition that is true at once would not test this.
        QTest::newRow("waitFor") << "var n = 0; sim.waitFor(function () { return ++n > 1; }, 1000)";
    }

    void deferredDeletesAtWaits()
    {
        QFETCH(QString, wait);
        // Twenty objects are marked for deletion, and a spy on each counts its destroyed signal.
        // The count must be 0 before the wait, as destroy() only schedules the deletion, and 20
        // right after it. The statement of the row is pasted between these two checks.
        const SimRun r = runScript(
            QStringLiteral(
                "var gone = [];\n"
                "for (var i = 0; i < 20; ++i) {\n"
                "    var o = Qt.createQmlObject('import QtQml 2.15; QtObject {}', sim, 'inline');\n"
                "    gone.push(sim.spy(o, 'destroyed'));\n"
                "    o.destroy();\n"
                "}\n"
                "function destroyed() { return gone.filter(function (s) { return s.count === 1; }).length; }\n"
                "sim.check(destroyed() === 0, 'destroyed before the wait: ' + destroyed());\n")
            + wait
            + QStringLiteral(";\n"
                             "sim.check(destroyed() === 20, 'destroyed at the wait: ' + destroyed());\n"
                             "sim.log('ok');"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("ok\n"));
    }

    void rows()
    {
        // Each row of the model becomes an array with one text per role, here just the name; an
        // empty name stays "" and a cleared model gives []. The second name passes through two
        // levels of quoting: the script receives b\'q inside a single-quoted string and hands b'q
        // to QML.
        const SimRun r = runScript(QStringLiteral(
            "var m = Qt.createQmlObject('import QtQml.Models 2.15; ListModel {"
            " ListElement { name: \"张三\" } ListElement { name: \"b\\'q\" } ListElement { name: \"\" } }',"
            " sim, 'inline');\n"
            "sim.log(JSON.stringify(sim.rows(m)));\n"
            "m.clear();\n"
            "sim.log(JSON.stringify(sim.rows(m)));\n"
            "try { sim.rows(voyantaCtrl); } catch (e) { sim.log(e.message); }\n"
            "try { sim.rows(null); } catch (e) { sim.log(e.message); }"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("[[\"张三\"],[\"b'q\"],[\"\"]]\n[]\n"
                                       "sim.rows: the argument is no item model\n"
                                       "sim.rows: the argument is no item model\n"));
    }

    // A prefix that is already in the environment wins over the one in the world file: the world
    // says Q, but a preset Z stays Z.
    void worldSettings_data()
    {
        QTest::addColumn<QString>("presetPrefix"); // "-" for unset
        QTest::addColumn<QString>("prefix");

        QTest::newRow("prefix from the world") << "-"
                                               << "Q";
        QTest::newRow("prefix already set") << "Z"
                                            << "Z";
    }

    void worldSettings()
    {
        QFETCH(QString, presetPrefix);
        QFETCH(QString, prefix);
        // The row's name is part of the file name, so the rows do not share a file. It contains
        // spaces, which the program gets as one argument.
        const QString worldPath = m_dir.filePath(QStringLiteral("world-%1.json").arg(QTest::currentDataTag()));
        {
            // Written in a block of its own so that the file is closed, and complete on disk for
            // other readers, before the first run starts.
            QJsonObject world{{"accounts", QJsonArray{}},
                              {"vinPasswordPrefix", "Q"},
                              {"storedVin", "LSVWORLD000000017"},
                              {"flow", QJsonObject{{"usedMB", 10}, {"totalMB", 100}}},
                              {"latencyMs", 1}};
            QFile f(worldPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QJsonDocument(world).toJson());
        }
        QProcessEnvironment env;
        // Removed in both rows, so the value the script prints can come only from the --world
        // option and not from the environment the tests were started in.
        QStringList unset{QStringLiteral("VOYANTA_WORLD")};
        if (presetPrefix == QLatin1String("-"))
            unset << QStringLiteral("VOYANTA_CAR_PASSWORD_PREFIX");
        else
            env.insert(QStringLiteral("VOYANTA_CAR_PASSWORD_PREFIX"), presetPrefix);
        // Both runs use this one root, since the second is to find what the first has stored. A
        // temporary root would be gone in between.
        const QString root = freshRoot();
        const QStringList args{QStringLiteral("--world"), worldPath, QStringLiteral("--root"), root};

        // First run: the stored identifier starts as the world's storedVin.
        SimRun r = runScript(QStringLiteral("sim.log(sim.env('VOYANTA_CAR_PASSWORD_PREFIX'));\n"
                                            "sim.log(sim.env('VOYANTA_WORLD'));\n"
                                            "sim.log(voyantaCtrl.getVincodeFromCfg());\n"
                                            "voyantaCtrl.setVincodeToCfg('LSVSTORED00000042');"),
                             args, env, unset);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The lines are, in order, the prefix in effect, the absolute path of the world file and
        // the identifier read back before the script replaced it.
        QCOMPARE(r.out, prefix + "\n" + QFileInfo(worldPath).absoluteFilePath() + "\nLSVWORLD000000017\n");

        // Second run on the same root: an identifier already stored is kept.
        r = runScript(QStringLiteral("sim.log(voyantaCtrl.getVincodeFromCfg());"), args, env, unset);
        // The world file is the same as before and still names LSVWORLD000000017, so reading
        // LSVSTORED00000042 shows that the world fills in an identifier but does not overwrite
        // one.
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("LSVSTORED00000042\n"));
    }

    void worldObject()
    {
        // An area that does not exist gives null and no error. Calling push through a variable
        // drops the object it was taken from, as happens when a script passes it on as a callback,
        // and must work all the same. The lists have to be true arrays, because Array.isArray() is
        // false for objects that merely look like one.
        const SimRun r = runScript(QStringLiteral(
            "['push', 'setOffline', 'failNext', 'requests', 'clearRequests', 'naviSent', 'naviRead']"
            ".forEach(function (name) { sim.check(typeof world[name] === 'function', 'world.' + name); });\n"
            "sim.check(world.area('net') !== null && world.area('nosuch') === null, 'world.area');\n"
            "var push = world.push;\n"
            "push(8, ['detached call keeps its object']);\n"
            "sim.check(Array.isArray(world.requests()), 'requests is an array');\n"
            "sim.check(Array.isArray(world.naviSent()), 'naviSent is an array');\n"
            "sim.log('ok');"));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("ok\n"));
    }
};

// The tests need an application object for QProcess but no window system of their own, so they can
// run on a machine without a display.
QTEST_GUILESS_MAIN(tst_SimHost)
#include "tst_simhost.moc"
