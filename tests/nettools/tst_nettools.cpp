// The stand-in ifconfig/route programs: they change only the simulated network
// under the root folder, with the exit codes and messages of net-tools.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sim/nettools_sim.h>
#include <sim/qor_sim.h>

#include "qor.h"

#include "NetToolCases.h"

class TstNetTools : public QObject
{
    Q_OBJECT

private:
    // Parent of the numbered roots. It has to outlive the child processes, because QTemporaryDir
    // deletes the whole tree when it is destroyed.
    QTemporaryDir m_root;
    // Counts up and is never set back, so no row gets the directory of an earlier one, whatever
    // state that one was left in.
    int m_rowRoot = 0;

    // Runs "tool args..." from the stand-in directory, with an argument
    // vector: no shell sees the arguments.
    int run(const QString& commandLine, QByteArray* err = nullptr)
    {
        // Only spaces separate arguments: "gw.example;reboot" reaches the tool as one argument,
        // semicolon included. An argument that itself holds a space can't be written this way and
        // needs runArgs(). The line must name a tool, since takeFirst() needs a non-empty list.
        QStringList args = commandLine.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString tool = args.takeFirst();
        return runArgs(tool, args, err);
    }
    // Returns the tool's exit code, or -1000 when it did not start or finish in time and -1001
    // when it crashed. Both lie outside the range of real exit codes, so they can't be mistaken
    // for an expected refusal such as 6 or 7.
    int runArgs(const QString& tool, const QStringList& args, QByteArray* err = nullptr)
    {
        QProcess p;
        p.start(QDir(VoyantaSim::NetTools::toolsDir()).filePath(tool), args);
        if (!p.waitForFinished(10000))
            return -1000;
        // Read after the process has ended, so the text is complete. On the -1000 path the
        // caller's array stays as it was.
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1001;
    }
    // Every test function (and every row) starts on a fresh root.
    void freshRoot()
    {
        // Incremented before use: the first root is "1", the next "2".
        const QString dir = m_root.filePath(QString::number(++m_rowRoot));
        QVERIFY(QDir().mkpath(dir));
        // A QProcess without an environment of its own inherits this one when it starts, so the
        // variable must be set before a tool runs. If mkpath() fails, QVERIFY leaves before this
        // line, and the failure recorded during init() makes Qt Test skip the test function.
        qputenv("VOYANTA_ROOT", QFile::encodeName(dir));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        // A failure here stops the whole run. Without the check, missing tools would show up as
        // -1000 in one test after another.
        QVERIFY2(QFile::exists(QDir(VoyantaSim::NetTools::toolsDir()).filePath(QStringLiteral("route"))),
                 "the stand-in tools are not built");
    }
    // Qt Test calls this before every test function and again before every data row.
    void init() { freshRoot(); }

    void commandSequences_data()
    {
        // Columns must exist before the first row, and each row must stream its values in the
        // order of the columns: commands, exit codes, routes.
        NetToolCases::addColumns();
        NetToolCases::addRows();
        // Name resolution and IPv6 are only simulated: the real tools would
        // look names up, and the kernel adds IPv6 routes of its own.
        QTest::newRow("gateway that is no address is never resolved")
            << QStringList{QStringLiteral("ifconfig usb0 192.168.225.3"),
                           QStringLiteral("route add default gw gw.example;reboot")}
            << QList<int>{0, 6} << QStringList{QStringLiteral("192.168.225.0/24 dev usb0")};
        QTest::newRow("IPv6 link-local gateway needs a device")
            << QStringList{QStringLiteral("route -A inet6 add default gw fe80::1")} << QList<int>{7} << QStringList{};
    }
    void commandSequences()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, exitCodes);
        QFETCH(QStringList, routes);
        // Guards the loop below, which reads both lists with the same index.
        QCOMPARE(commands.size(), exitCodes.size());
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(run(commands.at(i)), exitCodes.at(i));
        // The comparison is exact and in table order, so a refused command that still changed the
        // table fails here even if its exit code was right.
        QCOMPARE(VoyantaSim::NetTools::routes(), routes);
        // Every call is in the journal, in order, as the tool saw its arguments.
        QStringList called;
        // run() drops empty parts between spaces, so the tool never sees repeated spaces.
        // simplified() collapses them in the expected text too.
        for (const QString& c : commands)
            called << c.simplified();
        QCOMPARE(VoyantaSim::NetTools::commands(), called);
    }

    void ipv6Sequences_data()
    {
        NetToolCases::addIpv6Columns();
        NetToolCases::addIpv6Rows();
    }
    void ipv6Sequences()
    {
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, exitCodes);
        QFETCH(QStringList, ipv6Defaults);
        // The WiFi link has to be there before the commands run, because a gateway is accepted
        // only on a network that some interface is in.
        VoyantaSim::NetTools::setWifi(true, QStringLiteral("2001:db8::1")); // wlan0 in 2001:db8::/64
        for (int i = 0; i < commands.size(); ++i)
            QCOMPARE(run(commands.at(i)), exitCodes.at(i));
        QStringList defaults;
        for (const QString& row : VoyantaSim::NetTools::routes()) {
            if (row.startsWith(QLatin1String("default via ")) && row.contains(QLatin1Char(':')))
                defaults << row;
        }
        QCOMPARE(defaults, ipv6Defaults);
    }

    void messagesOfRefusals_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("message");
        const QStringList linked{QStringLiteral("ifconfig usb0 192.168.225.3"),
                                 QStringLiteral("route add default gw 192.168.225.1")};
        QTest::newRow("exists") << linked << QStringLiteral("route add default gw 192.168.225.1")
                                << QByteArray("SIOCADDRT: File exists\n");
        QTest::newRow("unreachable") << QStringList{} << QStringLiteral("route add default gw 192.168.225.1")
                                     << QByteArray("SIOCADDRT: Network is unreachable\n");
        QTest::newRow("nothing to delete")
            << QStringList{} << QStringLiteral("route del default") << QByteArray("SIOCDELRT: No such process\n");
        QTest::newRow("no device") << QStringList{} << QStringLiteral("ifconfig wwan9 up")
                                   << QByteArray("wwan9: ERROR while getting interface flags: No such device\n");
        QTest::newRow("IPv4 address as IPv6 gateway")
            << QStringList{} << QStringLiteral("route -A inet6 add default gw 192.168.225.1")
            << QByteArray("192.168.225.1: Resolver Error 0 (no error)\n");
    }
    void messagesOfRefusals()
    {
        QFETCH(QStringList, setup);
        QFETCH(QString, command);
        QFETCH(QByteArray, message);
        // Each setup command must succeed, or the refusal below could have another cause than the
        // one the row names.
        for (const QString& c : setup)
            QCOMPARE(run(c), 0);
        QByteArray err;
        // Any non-zero result passes here, even -1000 for a tool that never ran. In that case err
        // stays empty and the comparison of the message fails.
        QVERIFY(run(command, &err) != 0);
        QCOMPARE(err, message);
    }

    void listsTheTableAsNetToolsDoes()
    {
        QCOMPARE(run(QStringLiteral("ifconfig usb0 192.168.225.3")), 0);
        QCOMPARE(run(QStringLiteral("route add default gw 192.168.225.1")), 0);
        QProcess p;
        // Started directly, since runArgs() hands back only the exit code and the error text, and
        // this test needs standard output.
        p.start(QDir(VoyantaSim::NetTools::toolsDir()).filePath(QStringLiteral("route")), {QStringLiteral("-n")});
        QVERIFY(p.waitForFinished(10000));
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        // Makes sure that index 3 exists before the lines are read.
        QVERIFY(lines.size() >= 4);
        QCOMPARE(lines.at(0), QByteArray("Kernel IP routing table"));
        QCOMPARE(lines.at(2).simplified(), QByteArray("0.0.0.0 192.168.225.1 0.0.0.0 UG 0 0 0 usb0"));
        QCOMPARE(lines.at(3).simplified(), QByteArray("192.168.225.0 0.0.0.0 255.255.255.0 U 0 0 0 usb0"));
    }

    // Two threads of the head unit may run the tools at the same moment.
    void parallelCallsLoseNothing()
    {
        QCOMPARE(run(QStringLiteral("ifconfig usb0 192.168.225.3")), 0);
        QList<QProcess*> procs;
        for (int i = 10; i < 30; ++i) {
            // Started without waiting, so the twenty calls overlap. The parent keeps ownership if
            // a check below returns before qDeleteAll().
            auto* p = new QProcess(this);
            p->start(QDir(VoyantaSim::NetTools::toolsDir()).filePath(QStringLiteral("route")),
                     {QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"),
                      QStringLiteral("192.168.225.%1").arg(i)});
            procs << p;
        }
        for (QProcess* p : procs) {
            QVERIFY(p->waitForFinished(10000));
            QCOMPARE(p->exitCode(), 0);
        }
        qDeleteAll(procs);
        const QStringList rows = VoyantaSim::NetTools::routes();
        // The gateways .10 to .29 all differ, so no call is refused as a duplicate. A call that
        // overwrote another's change to the table would leave fewer than 20 rows. The journal
        // holds one more entry, for the ifconfig before them: 21.
        QCOMPARE(rows.filter(QStringLiteral("default via")).size(), 20);
        QCOMPARE(VoyantaSim::NetTools::commands().size(), 21);
    }

    void argumentWithNewlineStaysOneJournalLine()
    {
        // Passed as a vector, so the newline stays inside the gateway argument. The tool refuses
        // that argument as an address, and "route del default" is never run as a command of its
        // own.
        QCOMPARE(runArgs(QStringLiteral("route"), {QStringLiteral("add"), QStringLiteral("default"),
                                                   QStringLiteral("gw"), QStringLiteral("1.2.3.4\nroute del default")}),
                 6);
        QCOMPARE(VoyantaSim::NetTools::commands(),
                 QStringList{QStringLiteral("route add default gw 1.2.3.4 route del default")});
    }

    void interfaceComesAndGoes()
    {
        QCOMPARE(run(QStringLiteral("ifconfig usb0 192.168.225.3")), 0);
        QCOMPARE(run(QStringLiteral("route add default gw 192.168.225.1")), 0);
        QCOMPARE(VoyantaSim::NetTools::defaultRoute(), QStringLiteral("192.168.225.1"));
        // Taking the interface away also takes its routes, both the network's and the default one
        // through it.
        VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), false);
        QVERIFY(!VoyantaSim::NetTools::interfacePresent(QStringLiteral("usb0")));
        QCOMPARE(VoyantaSim::NetTools::routes(), QStringList{});
        QCOMPARE(run(QStringLiteral("ifconfig usb0 up")), 255);
        VoyantaSim::NetTools::setInterfacePresent(QStringLiteral("usb0"), true);
        // A returning interface is present but down, and needs its address set again before it is
        // usable.
        QVERIFY(!VoyantaSim::NetTools::interfaceUp(QStringLiteral("usb0")));
        QCOMPARE(run(QStringLiteral("ifconfig usb0 192.168.225.3")), 0);
        QCOMPARE(VoyantaSim::NetTools::interfaceAddress(QStringLiteral("usb0")), QStringLiteral("192.168.225.3"));
    }

    void wifi_data()
    {
        QTest::addColumn<QString>("gateway");
        // The arguments after "route", one list entry each, as runArgs() takes them.
        QTest::addColumn<QStringList>("addRoute");
        QTest::addColumn<QString>("expectedRow");
        QTest::newRow("IPv4") << QStringLiteral("192.168.1.1")
                              << QStringList{QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"),
                                             QStringLiteral("192.168.1.1")}
                              << QStringLiteral("default via 192.168.1.1 dev wlan0");
        QTest::newRow("IPv4 gateway ending in .100") << QStringLiteral("10.0.0.100")
                                                     << QStringList{QStringLiteral("add"), QStringLiteral("default"),
                                                                    QStringLiteral("gw"), QStringLiteral("10.0.0.100")}
                                                     << QStringLiteral("default via 10.0.0.100 dev wlan0");
        QTest::newRow("IPv6") << QStringLiteral("2001:db8::1")
                              << QStringList{QStringLiteral("-A"),  QStringLiteral("inet6"),
                                             QStringLiteral("add"), QStringLiteral("default"),
                                             QStringLiteral("gw"),  QStringLiteral("2001:db8::1")}
                              << QStringLiteral("default via 2001:db8::1 dev wlan0");
    }
    void wifi()
    {
        QFETCH(QString, gateway);
        QFETCH(QStringList, addRoute);
        QFETCH(QString, expectedRow);
        // The same command is refused here and accepted below, so the link that setWifi() brings
        // up is what makes the difference.
        QCOMPARE(runArgs(QStringLiteral("route"), addRoute), 7); // no WiFi link yet
        VoyantaSim::NetTools::setWifi(true, gateway);
        char buffer[1024] = {};
        qor_net_get_gw_by_file(buffer);
        QCOMPARE(QString::fromUtf8(buffer), gateway);
        QCOMPARE(runArgs(QStringLiteral("route"), addRoute), 0);
        QVERIFY2(VoyantaSim::NetTools::routes().contains(expectedRow),
                 qPrintable(VoyantaSim::NetTools::routes().join(QLatin1String("; "))));
        VoyantaSim::NetTools::setWifi(false, gateway);
        // Cleared before the second call, so the first gateway can't be read back as a result if
        // the call leaves the buffer untouched.
        std::fill(buffer, buffer + sizeof buffer, 0);
        qor_net_get_gw_by_file(buffer);
        QCOMPARE(QString::fromUtf8(buffer), QString());
        QCOMPARE(VoyantaSim::NetTools::routes(), QStringList{});
    }

    void resetForgetsEverything()
    {
        // Gives reset() something to forget: an address, a network route and a journal entry.
        // Afterwards usb0 still exists, but it is down.
        QCOMPARE(run(QStringLiteral("ifconfig usb0 192.168.225.3")), 0);
        VoyantaSim::NetTools::reset();
        QCOMPARE(VoyantaSim::NetTools::routes(), QStringList{});
        QCOMPARE(VoyantaSim::NetTools::commands(), QStringList{});
        QVERIFY(VoyantaSim::NetTools::interfacePresent(QStringLiteral("usb0")));
        QVERIFY(!VoyantaSim::NetTools::interfaceUp(QStringLiteral("usb0")));
    }

    void useStandInsPutsThemFirst()
    {
        // Both variables belong to the whole process and are inherited by child processes, so
        // their values are kept here and put back at the end for the functions that follow.
        const QByteArray oldPath = qgetenv("PATH");
        const QByteArray oldTools = qgetenv("VOYANTA_NET_TOOLS");
        qputenv("PATH", "/usr/sbin:/usr/bin");
        qunsetenv("VOYANTA_NET_TOOLS");
        VoyantaSim::NetTools::useStandIns();
        VoyantaSim::NetTools::useStandIns(); // twice: not prepended twice
        const QByteArray dir = QFile::encodeName(VoyantaSim::NetTools::toolsDir());
        QCOMPARE(qgetenv("PATH"), dir + ":/usr/sbin:/usr/bin");
        QCOMPARE(qgetenv("VOYANTA_NET_TOOLS"), dir);
        // The shell finds ours first.
        QProcess sh;
        // "command -v" is built into the shell and prints the path that a plain "route" would run,
        // found through the PATH inherited from this process.
        sh.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("command -v route")});
        QVERIFY(sh.waitForFinished(10000));
        QCOMPARE(sh.readAllStandardOutput().trimmed(),
                 QFile::encodeName(QDir(VoyantaSim::NetTools::toolsDir()).filePath(QStringLiteral("route"))));
        qputenv("PATH", oldPath);
        qputenv("VOYANTA_NET_TOOLS", oldTools);
    }
};

// Needs no display: the tests run under a QCoreApplication. The moc include has to follow because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstNetTools)
#include "tst_nettools.moc"
