// Logging categories of the plug-in. Every line goes through Qt's debug log
// at debug level; the build defines QT_MESSAGELOGCONTEXT so file, line and
// function travel with each line in release builds too.
//
// | category        | area                                              |
// |-----------------|---------------------------------------------------|
// | voyanta.ctrl    | controller shell, properties, prompts, dispatch   |
// | voyanta.link    | platform link: callbacks from the account client  |
// | voyanta.conf    | voyanta.cfg / vincode.cfg access, VIN             |
// | voyanta.login   | login, account list, lock, binding, logout        |
// | voyanta.msg     | message database, chat, directory, contacts, SMS  |
// | voyanta.push    | push dispatch and notification centre             |
// | voyanta.net     | TBox link, routing, data usage, navigation status |
// | voyanta.usb     | USB media browsing                                |
// | voyanta.voice   | voice clips and the audio source                  |
//
// Silence or select with QT_LOGGING_RULES, e.g. "voyanta.*.debug=false".
// Passwords, the car account's password and tokens are never logged.
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCtrl)
Q_DECLARE_LOGGING_CATEGORY(lcLink)
Q_DECLARE_LOGGING_CATEGORY(lcConf)
Q_DECLARE_LOGGING_CATEGORY(lcLogin)
Q_DECLARE_LOGGING_CATEGORY(lcMsg)
Q_DECLARE_LOGGING_CATEGORY(lcPush)
Q_DECLARE_LOGGING_CATEGORY(lcNet)
Q_DECLARE_LOGGING_CATEGORY(lcUsb)
Q_DECLARE_LOGGING_CATEGORY(lcVoice)
