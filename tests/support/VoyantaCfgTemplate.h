// The configuration files as the controller must hand them to the
// configuration service on first access: the one copy the suites compare
// with and build their files from.
#pragma once

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace VoyantaCfgTemplate {

// voyanta.cfg: 29 lines, line 12 empty; the readers find AccountList first
// and LoginFailInfo second.
constexpr char kVoyantaCfg[] =
    "[AccountList]\n"
    "name0=\n"
    "name1=\n"
    "name2=\n"
    "name3=\n"
    "name4=\n"
    "name5=\n"
    "name6=\n"
    "name7=\n"
    "name8=\n"
    "name9=\n"
    "\n"
    "[LoginFailInfo]\n"
    "locktime=19691231000000\n"
    "failcount=0\n"
    "[AutoLoginSet]\n"
    "state=\n"
    "[MobileData]\n"
    "mobileDatastatus=1\n"
    "[InternetUsage]\n"
    "currentflow=-1\n"
    "totalflow=-1\n"
    "[InternetWarning]\n"
    "warningvalue=-1\n"
    "[AutoDisconnect]\n"
    "disconnectvalue=-1\n"
    "status=1\n"
    "[NetWorkType]\n"
    "type=2\n";

constexpr char kVincodeCfg[] = "[Vin]\nvinStatus=0\nvinCode=\nvinForMd5=\n";

// voyanta.cfg in the template's layout with the given account slots
// (missing ones empty), failure count, lock end and automatic-login state.
QByteArray voyantaCfg(const QStringList& names, int failcount = 0,
                      const QString& locktime = QStringLiteral("19691231000000"),
                      const QString& autoLoginState = QString());

// The groups of a template in file order, each with its keys in order.
QVector<QPair<QString, QStringList>> groupsAndKeys(const char* templateText);

} // namespace VoyantaCfgTemplate
