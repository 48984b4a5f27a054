// How the simulated service answers each request from its world.
#pragma once

#include "NetRecords.h"
#include "NetWorld.h"

#include <QString>
#include <QStringList>

namespace AppNet {

enum class Call {
    LoginManual,
    BindCheck,
    UserList,
    LoginAuto,
    LoginBackstage,
    CreateNewUser,
    Logout,
    BindList,
    PasswordVerify,
    Bind,
    Unbind,
    FlowQuery,
    CarnetSwitchNotice,
    MailList,
    Organization,
    FriendMember,
    SendText,
    SendPicture,
    SendMusic,
    SendSms,
    Send2CarResponse,
};

// One accepted request. `values` keeps the real arguments (passwords too)
// only until the answer is made; the request log gets a masked copy.
struct Request {
    Call call = Call::FlowQuery;
    QStringList values;
    int kind = 0;    // logout kind, target kind, switch state
    qint32 id = 0;   // target id, SMS user id
    int seconds = 0; // voice clip length
};

// The function's name as the client exports it, for the request log.
const char* callName(Call call);
// The login-callback id that answers the call; -1 for calls without an answer.
int answerId(Call call);
// Indices into Request::values that hold passwords.
bool isSecretArg(Call call, int index);

struct Sessions {
    QString user; // signed-in user account
    QString car;  // signed-in car account (VIN)
};

// The world's answer; may change the world and the sessions.
Answer evaluate(World& world, Sessions& sessions, const Request& request);
// The answer of a request that failed (offline, injected failure): changes nothing.
Answer failure(const Request& request, int code, const QString& text);

// A result text that is safe to log (tokens replaced).
QString redactedText(const Answer& answer);
// Every token the service handed out in this process, oldest first.
QStringList issuedTokens();

} // namespace AppNet
