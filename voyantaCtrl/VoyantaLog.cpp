/*
 * Defines the categories that the qCDebug calls name; the QtDebugMsg threshold leaves debug lines
 * enabled until a logging rule turns them off.
 */
#include "VoyantaLog.h"

Q_LOGGING_CATEGORY(lcCtrl, "voyanta.ctrl", QtDebugMsg)
Q_LOGGING_CATEGORY(lcLink, "voyanta.link", QtDebugMsg)
Q_LOGGING_CATEGORY(lcConf, "voyanta.conf", QtDebugMsg)
Q_LOGGING_CATEGORY(lcLogin, "voyanta.login", QtDebugMsg)
Q_LOGGING_CATEGORY(lcMsg, "voyanta.msg", QtDebugMsg)
Q_LOGGING_CATEGORY(lcPush, "voyanta.push", QtDebugMsg)
Q_LOGGING_CATEGORY(lcNet, "voyanta.net", QtDebugMsg)
Q_LOGGING_CATEGORY(lcUsb, "voyanta.usb", QtDebugMsg)
Q_LOGGING_CATEGORY(lcVoice, "voyanta.voice", QtDebugMsg)
