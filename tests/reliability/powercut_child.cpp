// The process that the power-cut harness kills: the plug-in under a flood of
// chat pushes from several platform threads, with messages sent and the
// configuration written (failure counts, account list, usage, automatic
// login) from the HMI thread in between.
//
//   voyanta_powercut_child --round N --undo DIR [--threads N] [--drop-syncs] [--idle]
//
// VOYANTA_ROOT names the root. Lines on standard output, each written with a
// single write() so that the reader sees whole lines even after SIGKILL:
//   "ready <conversations> <mobile data status>"  the plug-in is up
//   "ack <text>"                                  that push's delivery returned
// With --idle nothing is pushed or written after "ready" (the last restart).
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <atomic>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <signal.h>
#include <unistd.h>

#include "CVoyantaCtrl.h"
#include "CVoyantaLib.h"
#include "PowerCutFiles.h"
#include "PowerCutVfs.h"
#include "VoyantaTestHost.h"
#include "sim/app_common_sim.h"
#include "sim/app_net_sim.h"

namespace {

void emitLine(const QByteArray& line)
{
    const QByteArray whole = line + '\n';
    ssize_t written = ::write(STDOUT_FILENO, whole.constData(), size_t(whole.size()));
    Q_UNUSED(written);
}

} // namespace

int main(int argc, char** argv)
{
    // Never outlive the harness.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption roundOption(QStringLiteral("round"), QStringLiteral("round"), QStringLiteral("n"));
    const QCommandLineOption undoOption(QStringLiteral("undo"), QStringLiteral("undo logs"), QStringLiteral("dir"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"), QStringLiteral("pushers"), QStringLiteral("n"),
                                           QStringLiteral("4"));
    const QCommandLineOption dropOption(QStringLiteral("drop-syncs"), QStringLiteral("ignore syncs"));
    const QCommandLineOption idleOption(QStringLiteral("idle"), QStringLiteral("start only"));
    parser.addOptions({roundOption, undoOption, threadsOption, dropOption, idleOption});
    parser.process(app);
    const QString round = parser.value(roundOption);

    if (!PowerCutVfs::install(parser.value(undoOption), parser.isSet(dropOption))) {
        emitLine("error: power-cut file layer not installed");
        return 2;
    }
    // The configuration files, written with plain calls.
    if (!PowerCutFiles::install(parser.value(undoOption) + QStringLiteral("/files"),
                                qEnvironmentVariable("VOYANTA_ROOT") + QStringLiteral("/etc/voyanta"))) {
        emitLine("error: power-cut model of the configuration not installed");
        return 2;
    }

    CreateAppControl(nullptr, QStringLiteral("voyantaCtrl"), nullptr, nullptr);
    CVoyantaCtrl* ctrl = CMultileton<CVoyantaCtrl>::instance();
    VoyantaSim::Net::signIn(QStringLiteral("zhangwei"));
    VoyantaSim::Net::setLatencyMs(0);
    ctrl->setCurrentDialogId(QStringLiteral("ChatInteraction"));
    ctrl->setCurrentUseId(QStringLiteral("10002"));
    ctrl->setCurrentDialogtype(QStringLiteral("1"));
    const int conversations = ctrl->getAutoGroupList().size();
    const QString mobileData = ctrl->getConfValue(CVoyantaCtrl::CONF_MOBILE_DATA_STATUS);
    emitLine(QStringLiteral("ready %1 %2").arg(conversations).arg(mobileData).toUtf8());
    if (parser.isSet(idleOption))
        return app.exec();

    // The car's background login writes "vincode.cfg" (prefix and VIN come
    // from the harness).
    if (VoyantaSim::Common::storedIdentifier().isEmpty())
        VoyantaSim::Common::setStoredIdentifier(qgetenv("VOYANTA_POWERCUT_VIN"));
    ctrl->LoginWithVin();

    // Platform threads: pushes until the process dies.
    std::atomic<bool> stop{false};
    std::vector<std::thread> pushers;
    const int threadCount = qMax(1, parser.value(threadsOption).toInt());
    for (int t = 0; t < threadCount; ++t) {
        pushers.emplace_back([t, &round, &stop] {
            const QByteArray sender = QByteArray::number(30001 + t);
            for (int n = 0; !stop.load(); ++n) {
                const QByteArray text = QStringLiteral("r%1-t%2-%3").arg(round).arg(t).arg(n).toUtf8();
                const char* record[] = {sender.constData(), text.constData(), "", "", "", nullptr};
                hmiVoyantaCallBackForMqtt(APP_NET_MQTT_FRIEND_TEXT, record);
                emitLine("ack " + text);
            }
        });
    }

    // HMI thread: sends and configuration writes, one step every few ms.
    int step = 0;
    QTimer writer;
    writer.setInterval(3);
    QObject::connect(&writer, &QTimer::timeout, ctrl, [&] {
        const int i = step++;
        switch (i % 6) {
        case 0: ctrl->appSendMsgText_Request(QStringLiteral("r%1-send-%2").arg(round).arg(i)); break;
        case 1:
            // A past lock end: the failure lock never blocks the flood.
            ctrl->saveLoginFailInfo(i % 4, QDateTime::currentDateTime().addDays(-1));
            break;
        case 2: {
            QByteArray current = QByteArray::number(i % 1000) + ".0MB";
            QByteArray total = QByteArray::number(1 + i % 7) + ".0GB";
            ctrl->setInternetUsageValue(current.data(), total.data());
            break;
        }
        case 3:
            // A wrong password: the answer counts a failure in the file.
            ctrl->get_hmi_user_name_pswd(QStringLiteral("driver%1").arg(i % 13), QStringLiteral("not-it-%1").arg(i));
            break;
        case 4: ctrl->save_user_name(); break;
        case 5:
            ctrl->set_hmi_autologin_CloseAndOpen(i % 2);
            if (i % 12 == 5)
                ctrl->delete_curUser_name();
            break;
        }
    });
    writer.start();
    const int rc = app.exec();
    stop.store(true);
    for (std::thread& pusher : pushers)
        pusher.detach();
    return rc;
}
