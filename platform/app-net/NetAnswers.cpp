/*
 * Plays the network service: evaluate() takes one request, reads or changes the world and the
 * sessions, and returns an Answer whose id comes from answerId(). Sign-in requests set the session
 * names that later requests use to find their account, so the order of requests matters. failure()
 * builds the matching answer shape without touching either. Tokens made at sign-in are also kept
 * in a log with its own lock, and redactedText() hides them from log output.
 */
#include "NetAnswers.h"

#include "app_net.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <mutex>

namespace AppNet {

// There is no default label, so a compiler that checks enum switches can point out a call added
// without a name. The question mark is left for values outside the enumerators.
const char* callName(Call call)
{
    switch (call) {
    case Call::LoginManual: return "app_net_login_manual_request";
    case Call::BindCheck: return "app_net_bind_check_request";
    case Call::UserList: return "app_net_user_list_request";
    case Call::LoginAuto: return "app_net_login_auto_request";
    case Call::LoginBackstage: return "app_net_login_backstage_request";
    case Call::CreateNewUser: return "app_net_create_new_user";
    case Call::Logout: return "app_net_logout_request";
    case Call::BindList: return "app_net_bt_bind_list_request";
    case Call::PasswordVerify: return "app_net_psword_verify_request";
    case Call::Bind: return "app_net_bind_request";
    case Call::Unbind: return "app_net_unbind_request";
    case Call::FlowQuery: return "app_net_flow_query_request";
    case Call::CarnetSwitchNotice: return "app_net_set_carnet_switch_notice";
    case Call::MailList: return "app_net_mail_list_query";
    case Call::Organization: return "app_net_organization_query";
    case Call::FriendMember: return "app_net_friend_member_query";
    case Call::SendText: return "app_net_send_text_message";
    case Call::SendPicture: return "app_net_send_picture_message";
    case Call::SendMusic: return "app_net_send_music_message";
    case Call::SendSms: return "app_net_send_frind_sms";
    case Call::Send2CarResponse: return "app_net_send2car_response";
    }
    return "?";
}

int answerId(Call call)
{
    switch (call) {
    case Call::LoginManual: return APP_NET_LOGIN_MANUAL_STATUS_RESULT;
    case Call::BindCheck: return APP_NET_LOGIN_MAC_BIND_JUDGE;
    case Call::UserList: return APP_NET_LOGIN_MAC_BIND_USER;
    case Call::LoginAuto: return APP_NET_LOGIN_AUTO_STATUS_RESULT;
    case Call::LoginBackstage: return APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT;
    case Call::CreateNewUser: return APP_NET_CREATE_NEW_USER_RESULT;
    case Call::Logout: return APP_NET_LOGIN_LOGON_RESULT_RETURN;
    case Call::BindList: return APP_NET_LOGIN_USER_BIND_MAC;
    case Call::PasswordVerify: return APP_NET_LOGIN_PASSWORD_VERIFY_RESULT;
    case Call::Bind: return APP_NET_LOGIN_BIND_RSULT_RETURN;
    case Call::Unbind: return APP_NET_LOGIN_UNBIND_RSULT_RETURN;
    case Call::FlowQuery: return APP_NET_FLOW_QUERY_RESULT;
    case Call::CarnetSwitchNotice: return -1;
    case Call::MailList: return APP_NET_MAIL_LIST_QUERY_RESULT;
    case Call::Organization: return APP_NET_ORGANIZATION_QUERY_RESULT;
    case Call::FriendMember: return APP_NET_FRIEND_MEMBER_QUERY_RESULT;
    case Call::SendText: return APP_NET_SEND_TEXT_MESSAGE_RESULT;
    case Call::SendPicture: return APP_NET_SEND_PICTURE_MESSAGE_RESULT;
    case Call::SendMusic: return APP_NET_SEND_MUSIC_MESSAGE_RESULT;
    case Call::SendSms: return APP_NET_SEND_FRIEND_SMS_RESULT;
    case Call::Send2CarResponse: return APP_NET_SEND2CAR_RESPONSE_RESULT;
    }
    return -1;
}

// The positions must match the order in which evaluate() reads the values: LoginManual compares
// value 1 with the password, PasswordVerify value 0. Changing an argument order means changing it
// here too.
bool isSecretArg(Call call, int index)
{
    switch (call) {
    case Call::LoginManual: return index == 1;    // name, password, vin
    case Call::LoginBackstage: return index == 1; // vin, password
    case Call::CreateNewUser: return index == 1;  // vin, password
    case Call::PasswordVerify: return index == 0; // password
    default: return false;
    }
}

namespace {

// Function-local texts: the client thread may still answer while the
// process tears down its globals.
QString successText()
{
    return QStringLiteral("success");
}
QString failedText()
{
    return QStringLiteral("failed");
}

// The code stays at success even when the text says "failed": a refusal by the service is still a
// delivered response. Callers that mean a failed request pass their own code or use failure().
Answer textAnswer(const Request& request, const QString& text, int code = APP_NET_HTTP_RESPONSE_SUCCESS)
{
    Answer a;
    a.id = answerId(request.call);
    a.code = code;
    a.shape = Answer::Text;
    a.text = text;
    return a;
}

// Every token handed out, for the checks that none reaches a log line. Its
// own lock: tokens are made while the service's lock is held.
struct TokenLog {
    std::mutex mutex;
    QStringList tokens;
};

// The pointer is never deleted, so a thread still answering during process exit finds a valid lock
// and list. Initialising the local static is itself thread-safe.
TokenLog& tokenLog()
{
    static TokenLog* log = new TokenLog; // lives for the process, like the service
    return *log;
}

// Id128 gives 32 hex digits without braces or dashes. The log keeps the bare token while the
// client gets it behind "success:", so a search of log lines finds the token in whatever text
// surrounds it.
QString newToken()
{
    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    {
        TokenLog& log = tokenLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        log.tokens.append(token);
    }
    return successText() + QLatin1Char(':') + token;
}

bool isSendResult(Call call)
{
    return call == Call::SendText || call == Call::SendPicture || call == Call::SendMusic;
}

// The message key: the last argument of every send request.
QString sendKey(const Request& request)
{
    // With no values the index is -1, for which value() returns a null text instead of reading out
    // of range.
    return request.values.value(request.values.size() - 1);
}

// The car account's password the service expects, or a null text when the
// service does not know the shared prefix (then it trusts what was stored at
// creation).
QString expectedCarPassword(const World& world, const QString& vin)
{
    // A prefix set in the world wins over the environment variable.
    QString prefix = world.vinPasswordPrefix;
    if (prefix.isEmpty())
        prefix = qEnvironmentVariable("VOYANTA_CAR_PASSWORD_PREFIX");
    if (prefix.isEmpty())
        return QString();
    // The MD5 digest is 32 hex digits; characters 8 to 23 form the 16-character password, in lower
    // case. It is never null, so callers can use null to mean that no prefix is known.
    const QByteArray hex = QCryptographicHash::hash((prefix + vin).toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(hex.mid(8, 16));
}

// Both sides are normalized before comparing, so the list may hold addresses as they were given.
// An address that normalizes to nothing is refused first, or it would match a stored entry that
// does the same.
bool macBound(const Account& account, const QString& mac)
{
    const QString wanted = normalizedMac(mac);
    if (wanted.isEmpty())
        return false;
    for (const QString& bound : account.boundPhones) {
        if (normalizedMac(bound) == wanted)
            return true;
    }
    return false;
}

QString megabytes(double v)
{
    return QString::number(v, 'g', 12);
}

} // namespace

Answer failure(const Request& request, int code, const QString& text)
{
    Answer a;
    a.id = answerId(request.call);
    a.code = code;
    switch (request.call) {
    case Call::MailList:
        a.shape = Answer::Contacts; // no contacts: a null record
        return a;
    case Call::Organization: a.shape = Answer::Organizations; break;
    case Call::FriendMember: a.shape = Answer::Friends; break;
    default: a.shape = Answer::Text; break;
    }
    // Only a null text selects the default; an empty but non-null text is delivered as it is. A
    // failed send answers with the bare message key, so the client can tell which message it was.
    if (!text.isNull())
        a.text = text;
    else
        a.text = isSendResult(request.call) ? sendKey(request) : failedText();
    return a;
}

Answer evaluate(World& world, Sessions& sessions, const Request& request)
{
    const QStringList& v = request.values;
    // Null when nobody is signed in or the account is no longer in the world; the cases below
    // treat both alike. The pointer refers to the world's own account, so Bind and Unbind change
    // it in place.
    Account* user = sessions.user.isEmpty() ? nullptr : world.account(sessions.user);

    switch (request.call) {
    // Unknown name, empty name and wrong password all give the same "failed". A refused sign-in
    // leaves an earlier session as it was.
    case Call::LoginManual: {
        Account* a = world.account(v.value(0));
        if (!a || v.value(0).isEmpty() || a->password != v.value(1))
            return textAnswer(request, failedText());
        sessions.user = a->name;
        return textAnswer(request, newToken());
    }
    case Call::BindCheck: {
        for (const Account& a : world.accounts) {
            if (macBound(a, v.value(0)))
                return textAnswer(request, QStringLiteral("true"));
        }
        return textAnswer(request, QStringLiteral("false"));
    }
    // Several accounts may hold the same address, so the names are joined with commas; no match
    // gives an empty text.
    case Call::UserList: {
        QStringList names;
        for (const Account& a : world.accounts) {
            if (macBound(a, v.value(0)))
                names.append(a.name);
        }
        return textAnswer(request, names.join(QLatin1Char(',')));
    }
    // A bound address takes the place of the password here, and the answer is a plain "success"
    // without a token.
    case Call::LoginAuto: {
        Account* a = world.account(v.value(0));
        if (!a || !macBound(*a, v.value(1)))
            return textAnswer(request, failedText());
        sessions.user = a->name;
        return textAnswer(request, successText());
    }
    case Call::LoginBackstage: {
        const QString vin = v.value(0);
        CarAccount* car = vin.isEmpty() ? nullptr : world.carAccount(vin);
        if (!car)
            return textAnswer(request, failedText());
        // With a known prefix the derived password decides and the stored one is not looked at;
        // without it the stored one does. The account must exist in both cases.
        const QString expected = expectedCarPassword(world, vin);
        if (v.value(1) != (expected.isNull() ? car->password : expected))
            return textAnswer(request, failedText());
        sessions.car = vin;
        return textAnswer(request, newToken());
    }
    case Call::CreateNewUser: {
        const QString vin = v.value(0);
        if (vin.isEmpty())
            return textAnswer(request, failedText());
        // Checked before the password, so an existing VIN gets this answer whatever password comes
        // with it.
        if (world.carAccount(vin))
            return textAnswer(request, QStringLiteral("users already exist"));
        const QString expected = expectedCarPassword(world, vin);
        if (!expected.isNull() && v.value(1) != expected)
            return textAnswer(request, failedText());
        // Creating the account does not sign it in; sessions.car is set by LoginBackstage.
        world.carAccounts.append(CarAccount{vin, v.value(1)});
        return textAnswer(request, successText());
    }
    // Kind 0 ends the car session, kinds 1 and 2 the user session, and the two are independent.
    // Without a matching session the answer is a failure, so a second logout of kind 2 gives
    // "logout failed:2".
    case Call::Logout: {
        const QString done = QStringLiteral("logout success:%1").arg(request.kind);
        if (request.kind == 0 && !sessions.car.isEmpty()) {
            sessions.car.clear();
            return textAnswer(request, done);
        }
        if ((request.kind == 1 || request.kind == 2) && !sessions.user.isEmpty()) {
            sessions.user.clear();
            return textAnswer(request, done);
        }
        return textAnswer(request, QStringLiteral("logout failed:%1").arg(request.kind));
    }
    case Call::BindList: return textAnswer(request, user ? user->boundPhones.join(QLatin1Char(',')) : QString());
    case Call::PasswordVerify:
        return textAnswer(request,
                          user && user->password == v.value(0) ? QStringLiteral("true") : QStringLiteral("false"));
    case Call::Bind: {
        const QString mac = v.value(0);
        if (!user || normalizedMac(mac).isEmpty())
            return textAnswer(request, QStringLiteral("0"));
        // Binding an address again still answers "1" but adds no second entry. It is stored as
        // given, since comparisons normalize it.
        if (!macBound(*user, mac))
            user->boundPhones.append(mac);
        return textAnswer(request, QStringLiteral("1"));
    }
    case Call::Unbind: {
        const QString mac = normalizedMac(v.value(0));
        if (!user || mac.isEmpty())
            return textAnswer(request, QStringLiteral("0"));
        // Every entry that normalizes to the address is removed. The size before tells a real
        // removal ("1") from an address that was not bound ("0").
        const int before = user->boundPhones.size();
        user->boundPhones.erase(std::remove_if(user->boundPhones.begin(), user->boundPhones.end(),
                                               [&mac](const QString& b) { return normalizedMac(b) == mac; }),
                                user->boundPhones.end());
        return textAnswer(request, user->boundPhones.size() < before ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // The order is used, remaining, total: 300 used of 1024 gives "300,724,1024".
    case Call::FlowQuery:
        return textAnswer(request, QStringLiteral("%1,%2,%3")
                                       .arg(megabytes(world.usedMB), megabytes(world.totalMB - world.usedMB),
                                            megabytes(world.totalMB)));
    case Call::CarnetSwitchNotice: return Answer{}; // not answered
    // This shape has no result text, so a signed-out user and an empty contact list both give no
    // contacts. The group and friend answers below tell the two apart by their text.
    case Call::MailList: {
        Answer a;
        a.id = answerId(request.call);
        a.shape = Answer::Contacts;
        if (user)
            a.contacts = user->contacts;
        return a;
    }
    case Call::Organization: {
        Answer a;
        a.id = answerId(request.call);
        a.shape = Answer::Organizations;
        a.text = user ? successText() : failedText();
        if (user)
            a.groups = user->groups;
        return a;
    }
    case Call::FriendMember: {
        Answer a;
        a.id = answerId(request.call);
        a.shape = Answer::Friends;
        a.text = user ? successText() : failedText();
        if (user)
            a.friends = user->friends;
        return a;
    }
    case Call::SendText:
    case Call::SendPicture:
    case Call::SendMusic: {
        // Kind 1 looks for the target among the signed-in user's friends, kind 2 among the groups.
        // Any other kind, or no user, leaves it unknown and gives the error code with the bare
        // key.
        bool known = false;
        if (user && request.kind == 1) {
            for (const Friend& f : user->friends)
                known = known || f.id == request.id;
        } else if (user && request.kind == 2) {
            for (const Group& g : user->groups)
                known = known || g.id == request.id;
        }
        if (!known)
            return failure(request, APP_NET_HTTP_RESPONSE_ERROR, QString());
        return textAnswer(request, successText() + QLatin1Char(':') + sendKey(request));
    }
    case Call::SendSms: {
        // Zero is refused before the search, or a contact whose userid is 0 would match. The
        // search covers the contacts of every account and needs no signed-in user.
        if (request.id != 0) {
            for (const Account& a : world.accounts) {
                for (const Contact& c : a.contacts) {
                    if (c.userid == request.id)
                        return textAnswer(request, successText());
                }
            }
        }
        return textAnswer(request, failedText());
    }
    case Call::Send2CarResponse: return textAnswer(request, successText());
    }
    return textAnswer(request, failedText());
}

// Only these two answers carry tokens. The text is replaced when something follows "success", so a
// plain "success" or "failed" passes unchanged.
QString redactedText(const Answer& answer)
{
    if ((answer.id == APP_NET_LOGIN_MANUAL_STATUS_RESULT || answer.id == APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT)
        && answer.text.startsWith(successText()) && answer.text.size() > successText().size())
        return successText() + QStringLiteral(":<token>");
    return answer.text;
}

// The returned list is copied while the lock is held, so tokens added later do not change it.
QStringList issuedTokens()
{
    TokenLog& log = tokenLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.tokens;
}

} // namespace AppNet
