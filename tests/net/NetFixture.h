// What the connectivity suites share: a controller started as the host starts
// it, on a fresh root, with the stand-in network tools, and small readers of
// what the plug-in did to the world (routes, navigation, account client).
#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QtTest>

#include "CVoyantaCtrl.h"
#include "CVoyantaNetManage.h"
#include "VoyantaLogCapture.h"
#include "VoyantaNetCommand.h"
#include "VoyantaTestHost.h"
#include "VoyantaTestRoot.h"
#include "sim/app_net_sim.h"
#include "sim/hal_sim.h"
#include "sim/navi_sim.h"
#include "sim/nettools_sim.h"
#include "sim/qor_sim.h"

namespace NetFixture {

inline const char* vin()
{
    return "LSVAU2180N2183749";
}

// Starts the controller with the stand-in tools first on the search path and
// the car's VIN stored, so that the background login can run. Returns null
// (with a failed check) when the controller does not come up.
inline CVoyantaCtrl* startController(QQmlEngine* engine, VoyantaTestHost::StatusRecorder* status)
{
    VoyantaSim::NetTools::useStandIns();
    VoyantaSim::NetTools::reset();
    if (!qEnvironmentVariableIsSet("VOYANTA_CAR_PASSWORD_PREFIX"))
        qputenv("VOYANTA_CAR_PASSWORD_PREFIX", "V");
    VoyantaSim::Qor::setProcRunning(QStringLiteral("app-net"), true);
    QObject* published = VoyantaTestHost::createController(&CreateAppControl, engine->rootContext(),
                                                           QStringLiteral("voyantaCtrl"), status);
    auto* ctrl = qobject_cast<CVoyantaCtrl*>(published);
    if (ctrl)
        ctrl->setVincodeToCfg(QString::fromLatin1(vin()));
    return ctrl;
}

// The type stored in voyanta.cfg [NetWorkType] type, as text ("" when absent).
inline QString storedType(const VoyantaTestRoot& root)
{
    QFile f(root.configFile(QStringLiteral("voyanta.cfg")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("\\[NetWorkType\\]\\s*\\ntype=([^\\n]*)")).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

using VoyantaTestHost::requestsOf;

// The switch notices sent so far ("0" or "1" each).
inline QStringList notices()
{
    QStringList out;
    for (const QStringList& args : requestsOf(QStringLiteral("app_net_set_carnet_switch_notice")))
        out << args.value(0);
    return out;
}

// The world's data usage answer: used and total megabytes.
inline bool setWorldFlow(double usedMB, double totalMB)
{
    QJsonObject world = VoyantaSim::Net::world();
    world.insert(QStringLiteral("flow"), QJsonObject{{"usedMB", usedMB}, {"totalMB", totalMB}});
    return VoyantaSim::Net::loadWorld(QJsonDocument(world).toJson(QJsonDocument::Compact));
}

using VoyantaTestHost::settle;

// The calls of the network tools that change something: the listings that
// the plug-in reads ("route -n", "route -n -A inet6") left out.
inline QStringList changingCommands()
{
    QStringList out;
    for (const QString& c : VoyantaSim::NetTools::commands()) {
        if (!c.startsWith(QLatin1String("route -n")))
            out << c;
    }
    return out;
}

// A default route through `gateway` added with the stand-in route tool, as
// an earlier switch (or the platform) would have left it.
inline bool addDefaultRoute(const QString& gateway)
{
    QByteArrayList args;
    if (gateway.contains(QLatin1Char(':')))
        args << "-A"
             << "inet6";
    args << "add"
         << "default"
         << "gw" << gateway.toLatin1();
    return VoyantaNetCommand::runTool("route", args) == 0;
}


} // namespace NetFixture
