// The plug-in in a process of its own, killed with SIGKILL at a chosen write
// of a cleaning (the suite's cleaning cases):
//
//   voyanta_storage_child --idle              start, print "ready", wait
//   voyanta_storage_child --clean N           start, clean the user data;
//                                             SIGKILL just before the N-th
//                                             write (database statement or
//                                             configuration save); "cleaned"
//                                             when it got through
//   voyanta_storage_child --switch N          the same for a manual login of
//                                             another user; "switched"
//   voyanta_storage_child --directory N       the same for a directory refresh
//                                             (groups, then friends), counting
//                                             database writes only; "done"
//   voyanta_storage_child --contacts N        the same for a contacts sync; "done"
//   voyanta_storage_child --start N           the start itself, counting database
//                                             writes only; "done" when it got through
//
// VOYANTA_ROOT names the root.
#include <QCoreApplication>
#include <QTimer>

#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "CVoyantaCtrl.h"
#include "CVoyantaLib.h"
#include "VoyantaTestHost.h"
#include "qor.h"
#include "sim/app_net_sim.h"

namespace {

int g_killAt = 0; // 0: never
int g_writes = 0;
// Configuration saves count too (a cleaning, a login); a refresh writes the
// database only, and counts only that.
bool g_countSaves = true;

void emitLine(const char* line)
{
    const QByteArray whole = QByteArray(line) + '\n';
    ssize_t written = ::write(STDOUT_FILENO, whole.constData(), size_t(whole.size()));
    Q_UNUSED(written);
}

void countWrite()
{
    if (g_killAt > 0 && ++g_writes == g_killAt)
        ::raise(SIGKILL);
}

template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

// In front of the platform's calls (this program's definitions come first).
extern "C" int qor_write_to_db(qor_db_t* handle, const char* statement)
{
    static const auto real = next<int (*)(qor_db_t*, const char*)>("qor_write_to_db");
    countWrite();
    return real(handle, statement);
}

extern "C" int qor_conf_save_and_close(qor_conf_t* handle)
{
    static const auto real = next<int (*)(qor_conf_t*)>("qor_conf_save_and_close");
    if (g_countSaves)
        countWrite();
    return real(handle);
}

int main(int argc, char** argv)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool startOnly = args.value(1) == QLatin1String("--start");
    if (startOnly) {
        g_countSaves = false;
        g_killAt = args.value(2).toInt();
    }
    CreateAppControl(nullptr, QStringLiteral("voyantaCtrl"), nullptr, nullptr);
    CVoyantaCtrl* ctrl = CMultileton<CVoyantaCtrl>::instance();
    emitLine("ready");
    if (startOnly) {
        g_killAt = 0;
        emitLine("done");
        return 0;
    }
    if (args.value(1) == QLatin1String("--clean")) {
        g_killAt = args.value(2).toInt();
        ctrl->hmi_clean_user_data();
        g_killAt = 0;
        emitLine("cleaned");
        return 0;
    }
    if (args.value(1) == QLatin1String("--directory") || args.value(1) == QLatin1String("--contacts")) {
        VoyantaSim::Net::signIn(QStringLiteral("zhangwei"));
        const bool directory = args.value(1) == QLatin1String("--directory");
        g_countSaves = false;
        g_killAt = args.value(2).toInt();
        if (directory) {
            ctrl->appOrganization_Request();
        } else {
            ctrl->setIsSynchroPopupDisplay(true);
            ctrl->selectPhoneBookList();
        }
        // Done once every answer was handled and the waiting popup is gone.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, ctrl, directory] {
            const bool waiting = directory ? ctrl->getMylistpopShow() : ctrl->getIsSynchroPopupDisplay();
            if (VoyantaSim::Net::pendingCount() == 0 && !waiting) {
                g_killAt = 0;
                emitLine("done");
                app.quit();
            }
        });
        poll->start(10);
    }
    if (args.value(1) == QLatin1String("--switch")) {
        QObject::connect(ctrl, &CVoyantaCtrl::toShowMainPage, &app, [&app] {
            g_killAt = 0;
            emitLine("switched");
            app.quit();
        });
        g_killAt = args.value(2).toInt();
        ctrl->get_hmi_user_name_pswd(QStringLiteral("zhangwei"), QStringLiteral("Zw-2024-road"));
    }
    return app.exec();
}
