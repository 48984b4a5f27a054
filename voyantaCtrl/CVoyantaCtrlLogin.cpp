// Controller side of the account: manual login and its results, the account
// name list, the failure lock, the automatic login with a bound phone, the
// car's own background login, logout and cleaning of the local user data.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlBinding_p.h"
#include "CVoyantaCtrlConfig_p.h"
#include "CVoyantaCtrlContacts_p.h"
#include "CVoyantaCtrlLogin_p.h"
#include "CVoyantaCtrlNet_p.h"
#include "CVoyantaCtrlPush_p.h"
#include "CVoyantaCtrlSessions_p.h"
#include "CVoyantaCtrl_p.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include "CLoginName.h"
#include "CVoyantaConf.h"
#include "CVoyantaLoginLib.h"
#include "CVoyantaMsgManage.h"
#include "CVoyantaNewMsgItem.h"
#include "CVoyantaSendtoMobileLib.h"
#include "CVoyantaSettingLib.h"
#include "VoyantaAccountList.h"
#include "VoyantaCodes.h"
#include "VoyantaItems.h"
#include "VoyantaLockSchedule.h"
#include "VoyantaLog.h"
#include "VoyantaPaths.h"
#include "VoyantaSettings.h"

namespace {

const char kAccountList[] = "AccountList";
const char kLoginFailInfo[] = "LoginFailInfo";
const char kAutoLoginSet[] = "AutoLoginSet";
const char kLockTimeFormat[] = "yyyyMMddhhmmss";
// Stored lock end of "no lock": a time in the past.
const char kNoLockTime[] = "19691231000000";
constexpr int kLockTimeBufferSize = 32;
constexpr int kMaxAutoLoginNames = 8;

using VoyantaAccountList::kSlots;

// The whole name of a slot, read part by part ("" for an empty or unreadable slot).
QString readSlot(CVoyantaConf& conf, const char* group, int slot)
{
    QByteArray name;
    for (int part = 0; part < VoyantaAccountList::kMaxParts; ++part) {
        char buffer[VoyantaAccountList::kPartBytes + 1];
        if (!conf.readString(group, VoyantaAccountList::partKey(slot, part).constData(), buffer, sizeof buffer,
                             part == 0 ? "[first read AccountList]  readname faile" : nullptr))
            break;
        const QByteArray text(buffer);
        name += text;
        if (!VoyantaAccountList::mayContinue(text))
            break;
    }
    return QString::fromUtf8(name);
}

QStringList readSlots(CVoyantaConf& conf, const char* group)
{
    QStringList names;
    for (int i = 0; i < kSlots; ++i)
        names.append(readSlot(conf, group, i));
    return names;
}

// Writes the names that changed, part by part; parts a shorter name no
// longer needs are emptied.
void writeSlots(CVoyantaConf& conf, const QStringList& before, const QStringList& after)
{
    for (int i = 0; i < kSlots; ++i) {
        if (before.value(i) == after.value(i))
            continue;
        const QList<QByteArray> parts = VoyantaAccountList::parts(after.value(i));
        const int stale = before.value(i).isEmpty() ? 0 : VoyantaAccountList::parts(before.value(i)).size();
        for (int part = 0; part < qMax(int(parts.size()), stale); ++part) {
            const QByteArray value = part < parts.size() ? parts.at(part) : QByteArray();
            conf.writeString(kAccountList, VoyantaAccountList::partKey(i, part).constData(), value.constData(),
                             i == 0 && part == 0 ? "----------->>>>write name0 faile"
                                                 : "----------->>>>write name faile");
        }
    }
}

void writeLockEnd(CVoyantaConf& conf, const QDateTime& end)
{
    conf.writeString(kLoginFailInfo, "locktime", end.toString(QLatin1String(kLockTimeFormat)).toLatin1().constData(),
                     "----------->>>>write m_locktime faile");
}

void writeFailCount(CVoyantaConf& conf, int count)
{
    conf.writeInt(kLoginFailInfo, "failcount", count, "----------->>>>write loginfailcount faile");
}

// What of `name` a request carries: a C string ends at its first NUL.
QString sentName(const QString& name)
{
    return name.left(name.indexOf(QChar(0)));
}

// Deletes the copies of pictures sent from USB storage (the files directly
// in the picture folder; links go, not what they point to).
void deletePictureCopies()
{
    const QString folder = VoyantaPaths::resolve(QStringLiteral("/var/voyanta/"));
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::System | QDir::Hidden
                                                             | QDir::NoDotAndDotDot);
    int deleted = 0;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (QFile::remove(entry.absoluteFilePath()))
            ++deleted;
        else
            qCDebug(lcLogin).noquote() << "CVoyantaCtrl::deletePictureCopies-->>cannot delete" << entry.fileName()
                                       << "fail";
    }
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::deletePictureCopies-->>" << deleted << "deleted";
}

// A cleaning changes two stores, the account list and the database. Until
// both are through, a marker beside the database names the account it
// removes, so that a cleaning cut short by a kill or a power loss is finished
// at the next start (and the name is not removed twice).
QString cleaningMarkerPath()
{
    return VoyantaPaths::resolve(QStringLiteral("/var/database/voyanta.cleaning"));
}

// Written whole or not at all, and on the disk before it counts.
bool writeFileDurably(const QString& target, const QByteArray& bytes)
{
    const QByteArray path = QFile::encodeName(target);
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), path.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    const QByteArray dir = QFile::encodeName(QFileInfo(target).absolutePath());
    const int dirFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool writeCleaningMarker(const QByteArray& name)
{
    return writeFileDurably(cleaningMarkerPath(), name);
}

// The account name a cleaning removes, the front of the list.
QByteArray currentAccountName()
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.isOpen())
        return QByteArray();
    conf.loadGroups();
    return readSlot(conf, kAccountList, 0).toUtf8();
}

// The account whose data the tables hold: set by every user login, kept by
// a cleaning (what arrives afterwards is still that user's), so that the
// next login of another user empties the tables even when the cleaning took
// that user's name off the account list. Without the file (a unit that ran
// an older version) the front of the account list tells.
QString tablesOwnerPath()
{
    return VoyantaPaths::resolve(QStringLiteral("/var/database/voyanta.owner"));
}

QByteArray tablesOwner()
{
    QFile file(tablesOwnerPath());
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    return currentAccountName();
}

void setTablesOwner(const QByteArray& name)
{
    if (writeFileDurably(tablesOwnerPath(), name))
        return;
    // Not known then: the account list tells, as before the file existed.
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::setTablesOwner-->>owner of the tables not written, fail";
    QFile::remove(tablesOwnerPath());
}

// Login answers carry the token after "success"; only the word is logged.
QString redactedResult(const QString& text)
{
    if (text.startsWith(QLatin1String("success")) && text.size() > 7)
        return QStringLiteral("success<token redacted>");
    return text;
}

} // namespace

// ---- manual login -------------------------------------------------------------------

bool CVoyantaCtrl::Login::refuseUnstorableName(const QString& name)
{
    if (VoyantaAccountList::fits(name))
        return false;
    // A name the account list cannot keep whole could never be offered
    // again: it is refused before anything is sent.
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::refuseUnstorableName-->>account name of" << name.toUtf8().size()
                               << "bytes, longer than" << VoyantaAccountList::kMaxNameBytes << ", not sent";
    q->showPromptInfo(tr("The account name is too long."), true);
    return true;
}

void CVoyantaCtrl::get_hmi_user_name_pswd(QString str_user_name, QString str_user_pwd)
{
    // The name that is sent is the one compared and remembered.
    str_user_name = sentName(str_user_name);
    if (m_login->refuseUnstorableName(str_user_name))
        return;
    // The lock is enforced here, not only shown: while the lock end lies
    // ahead no request goes out, so a guess during the lock proves nothing.
    int remaining = 0;
    if (m_login->readRemainingLockTime(&remaining) && remaining >= 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>login locked," << remaining
                                   << "s left, request not sent";
        m_login->m_isLoginLock = true;
        emit isLockChanged();
        setLogfailRemainingTimeText();
        return;
    }
    if (m_login->m_isLoginLock) {
        // The lock has run out: failures count (and lock) again.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>lock expired";
        m_login->m_isLoginLock = false;
        emit isLockChanged();
    }

    m_login->m_sUsername = str_user_name;
    m_login->m_manualLoginName = str_user_name;
    qCDebug(lcLogin).noquote() << "m_VinOfCar" << m_login->m_VinOfCar;
    m_login->startLoginWait(Login::WaitUser);
    const QByteArray name = str_user_name.toLocal8Bit();
    const QByteArray password = str_user_pwd.toLocal8Bit();
    const QByteArray vin = m_login->m_VinOfCar.toLocal8Bit();
    if (m_shell->m_loginLib->send_name_pswd_vin(m_shell->m_appNet, name.constData(), password.constData(),
                                                vin.constData())
        != 0) {
        // Refused by the client: no answer will come.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::get_hmi_user_name_pswd-->>request refused, fail";
        m_login->endLoginWait(Login::WaitUser);
    }
}

void CVoyantaCtrl::Login::onManualLoginResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MANUAL_STATUS_RESULT" << redactedResult(text);
    endLoginWait(WaitUser);
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_MANUAL_STATUS_RESULT, response_code);
        return;
    }
    if (text.left(7) != QLatin1String("success")) {
        q->loginManualFailCount3times();
        return;
    }
    // The answer is for the name its request carried, even when another
    // login was asked for since (or this one was given up).
    m_sUsername = m_manualLoginName;
    q->setTokenCode(text);
    m_tokenUser = m_sUsername;
    loginCallBackSuccess();
    q->get_hmi_mac_list();
    m_loginType = 1;
    if (m_backstageLogin)
        q->m_shell->m_settingLib->userLogoutforBack(q->m_shell->m_appNet);
}

void CVoyantaCtrl::Login::loginCallBackSuccess()
{
    m_loginFailCount = 0;
    m_locktime = QDateTime();
    // A login the lock does not hold back (a bound phone's) ends the lock:
    // its stored end is cleared below, and the HMI must not go on showing it.
    if (m_isLoginLock) {
        m_isLoginLock = false;
        emit q->isLockChanged();
    }
    m_isAlreadyLogin = true;
    emit q->isAlreadyLoginChanged();
    q->m_net->reportTelematicsStatus();

    // Whatever the previous session still waits for is not this one's.
    q->m_sessions->startSession();

    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        conf.writeString(kLoginFailInfo, "locktime", kNoLockTime);
        conf.writeInt(kLoginFailInfo, "failcount", 0);
        m_lockConfRecreations = CVoyantaConf::recreations();
    }

    // The same user as last time is the one whose data the tables hold.
    // Whole names, byte for byte; an empty previous user counts as another.
    const QByteArray previous = tablesOwner();
    const QByteArray user = m_sUsername.toUtf8();
    if (!previous.isEmpty() && previous == user) {
        q->setIsLastUser(true);
    } else {
        q->setIsLastUser(false);
        forgetPreviousUser();
    }
    setTablesOwner(user);
    q->save_user_name();
}

void CVoyantaCtrl::Login::forgetPreviousUser()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::forgetPreviousUser-->>";
    // Refused by the database now: kept and done from the retry timer, and
    // writes kept for the previous user are dropped with it. The marker
    // (naming no account to remove) has it finished at the next start when
    // the run ends first.
    if (!writeCleaningMarker(QByteArray()))
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::forgetPreviousUser-->>cleaning marker not written, fail";
    if (q->m_shell->m_msgManage->cleanAllUserData() != 0)
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::forgetPreviousUser-->>tables not emptied, fail";
    // An automatic login brings no token of its own: the previous user's
    // token does not stay for the next one.
    if (!m_tokenUser.isEmpty() && m_tokenUser != m_sUsername) {
        q->setTokenCode(QStringLiteral("I don't know"));
        m_tokenUser.clear();
    }
    // The previous user's phones go; the new user's list follows.
    if (!q->m_binding->m_macList.isEmpty()) {
        Logout();
        emit q->sig_isMaclistChanged();
    }
    forgetUserViews();
}

void CVoyantaCtrl::Login::forgetUserViews()
{
    q->m_shell->m_msgManage->forgetUserLists();
    q->vYPphoneBookListModelClear();
    q->sLPphoneBookListModelClear();
    q->contactsMsgListModelClear();
    for (int& entry : q->m_contacts->m_initialSearchIndex)
        entry = 0;
    // An SMS result still due belongs to the user who sent it.
    q->m_contacts->m_pendingSms.clear();
    q->m_contacts->m_lastSmsUserId.clear();
    q->m_contacts->m_lastSmsText.clear();
    q->setCurrentPhoneNum(QString(""));
    q->setCurrentPhoneName(QString(""));
    q->setvoyantaselectContactsmsgname(QString(""));
    q->setvoyantaselectContactsmsgphone(QString(""));
    q->setCurrentDialogName(QString(""));
    q->setCurrentDialogtype(QString(""));

    // Notices of the user's chats, SMS and phone; the car's own stay.
    for (int i = q->m_notices->m_newMsgList.size() - 1; i >= 0; --i) {
        const int type = static_cast<CVoyantaNewMsgItem*>(q->m_notices->m_newMsgList.at(i))->getType();
        if (type == VOYANTA_MSG_AUTOGROUP || type == VOYANTA_MSG_CONTACTS || type == VOYANTA_MSG_SEND_TO_CAR)
            q->m_notices->m_newMsgList.takeAt(i)->deleteLater();
    }
    // The previous user's unread notice went with its item.
    if (!q->m_notices->m_isMsgReaded)
        q->setIsMsgReaded(true);
    deletePictureCopies();

    emit q->sigAutoGroupMsgListChanged();
    emit q->sigAutoGrpMsgListForIdChanged();
    emit q->sigMyListChanged();
    emit q->sigUpdateDBChanged();
    emit q->voyantaPBListModelChanged();
    emit q->getPhoneListFromDBChanged();
    emit q->getvoyantaAllMsgListModelChanged();
    emit q->sigSelectMsgAllListChanged();
    emit q->sigSelectDiaListChanged();
    emit q->sigNewMsgListChanged();
}

// ---- waiting for login answers ---------------------------------------------------------

void CVoyantaCtrl::Login::startLoginWait(LoginWait kind, bool announce)
{
    QTimer*& timer = kind == WaitUser ? m_userLoginTimer : m_carLoginTimer;
    if (!timer) {
        timer = new QTimer(q);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, q, [this, kind]() { onLoginTimeout(kind); });
    }
    m_loginWaits |= kind;
    timer->start(VoyantaSettings::loginTimeoutMs());
    if (announce)
        q->setIsLogining(true);
}

void CVoyantaCtrl::Login::endLoginWait(LoginWait kind)
{
    QTimer* timer = kind == WaitUser ? m_userLoginTimer : m_carLoginTimer;
    if (timer)
        timer->stop();
    m_loginWaits &= ~kind;
    q->setIsLogining(m_loginWaits != 0);
}

void CVoyantaCtrl::Login::onLoginTimeout(LoginWait kind)
{
    // Accepted but never answered. An answer that still comes is handled
    // as a result of its own.
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onLoginTimeout-->>" << (kind == WaitUser ? "user" : "car")
                               << "login unanswered after" << VoyantaSettings::loginTimeoutMs() << "ms, fail";
    endLoginWait(kind);
    if (kind == WaitUser)
        q->loginCallBackUnconventionality();
}

// ---- account name list ----------------------------------------------------------------

void CVoyantaCtrl::getAccountListDisplay()
{
    releaseListItems(m_login->m_nameList);

    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.isOpen())
        return;
    conf.loadGroups();
    // AccountList is the first section of the file.
    const char* group = conf.group(0);
    for (int i = 0; i < kSlots; ++i) {
        const QString name = readSlot(conf, group, i);
        if (name.isEmpty())
            break;
        m_login->m_nameList.append(new CLoginName(name));
    }
    conf.close();
    emit nameListChanged();
}

QList<QObject*> CVoyantaCtrl::getNameList()
{
    return m_login->m_nameList;
}

int CVoyantaCtrl::setNameindex(int index)
{
    m_login->m_nameindex = index;
    qCDebug(lcLogin, "m_nameindex--->%d", m_login->m_nameindex);
    return m_login->m_nameindex;
}

QString CVoyantaCtrl::getUserName()
{
    if (m_login->m_nameindex < 0 || m_login->m_nameindex >= m_login->m_nameList.size())
        return QString(QLatin1String(""));
    const CLoginName* item = qobject_cast<const CLoginName*>(m_login->m_nameList.at(m_login->m_nameindex));
    return item ? item->getName() : QString(QLatin1String(""));
}

void CVoyantaCtrl::save_user_name()
{
    if (VoyantaAccountList::fits(m_login->m_sUsername)) {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        if (conf.isOpen()) {
            conf.loadGroups();
            const QStringList before = readSlots(conf, kAccountList);
            writeSlots(conf, before, VoyantaAccountList::movedToFront(before, m_login->m_sUsername));
        }
    } else {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::save_user_name-->>name too long to keep, not stored";
    }
    emit toShowMainPage();
}

void CVoyantaCtrl::delete_curUser_name()
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (!conf.isOpen())
        return;
    conf.loadGroups();
    const QStringList before = readSlots(conf, kAccountList);
    writeSlots(conf, before, VoyantaAccountList::withoutFront(before));
}

// ---- failure lock -------------------------------------------------------------------------

bool CVoyantaCtrl::Login::lockStoreLost() const
{
    // The file was made anew from its template since the lock was last
    // stored: what it says now is not the lock.
    return CVoyantaConf::recreations() != m_lockConfRecreations;
}

void CVoyantaCtrl::loginManualFailCount3times()
{
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        conf.loadGroups();
        // LoginFailInfo is the second section of the file.
        int count = 0;
        if (m_login->lockStoreLost()) {
            qCDebug(lcLogin).noquote() << "[read LoginFailInfo]  file made anew, count kept in memory";
        } else if (conf.readInt(conf.group(1), "failcount", &count)) {
            m_login->m_loginFailCount = count;
            qCDebug(lcLogin, "[read LoginFailInfo]  readfailcount  success :%d", m_login->m_loginFailCount);
        }
    }

    if (!m_login->m_isLoginLock) {
        m_login->m_loginFailCount = VoyantaLockSchedule::nextFailCount(m_login->m_loginFailCount);
        const QDateTime now = QDateTime::currentDateTime();
        if (m_login->m_loginFailCount <= 2) {
            saveLoginFailInfo(m_login->m_loginFailCount, now);
        } else if (m_login->m_loginFailCount <= 8) {
            m_login->m_lockSeconds = VoyantaLockSchedule::lockSeconds(m_login->m_loginFailCount);
            m_login->m_locktime = now.addSecs(m_login->m_lockSeconds);
            saveLoginFailInfo(m_login->m_loginFailCount, m_login->m_locktime);
            m_login->m_isLoginLock = true;
            emit isLockChanged();
        } else {
            m_login->m_isLoginLock = true;
            emit isLockChanged();
            m_login->m_locktime = now.addSecs(VoyantaLockSchedule::lockSeconds(m_login->m_loginFailCount));
            saveLoginFailInfo(m_login->m_loginFailCount, m_login->m_locktime);
        }
    }
    setlogfailtimesText();
}

void CVoyantaCtrl::setlogfailtimesText()
{
    const int count = m_login->m_loginFailCount;
    m_login->m_lockHourTime = VoyantaLockSchedule::lockHours(count, m_login->m_lockHourTime);

    const QString text = tr("Password is incorrect.") + tr("Please try again after")
                         + QString::number(double(m_login->m_lockHourTime), 'g') + tr("hours.");
    if (count == 1 || count == 2) {
        emit sigToShowLoginAgain();
    } else if (count > 2) {
        m_login->m_isLoginLock = true;
        emit isLockChanged();
        m_login->m_lockPromptText = text;
        showPromptInfo(text, false);
    }
}

bool CVoyantaCtrl::Login::readRemainingLockTime(int* remaining)
{
    const QDateTime now = QDateTime::currentDateTime();
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    conf.loadGroups();
    QDateTime end;
    if (!conf.isOpen() || (lockStoreLost() && m_locktime.isValid())) {
        // The file cannot say: the lock this run started is the one in force,
        // and a file made anew gets it back.
        end = m_locktime;
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::readRemainingLockTime-->>lock end from memory"
                                   << end.toString(QLatin1String(kLockTimeFormat));
        if (conf.isOpen()) {
            writeLockEnd(conf, end);
            writeFailCount(conf, m_loginFailCount);
            m_lockConfRecreations = CVoyantaConf::recreations();
        }
        m_lockTimeText = end.toString(QLatin1String(kLockTimeFormat));
    } else {
        char buffer[kLockTimeBufferSize];
        conf.readString(conf.group(1), "locktime", buffer, sizeof buffer);
        m_lockTimeText = QString::fromLatin1(buffer);
        end = QDateTime::fromString(m_lockTimeText, QLatin1String(kLockTimeFormat));
        if (!end.isValid()) {
            // An unreadable lock end must not lock sign-in for ever.
            qCDebug(lcLogin).noquote() << "CVoyantaCtrl::readRemainingLockTime-->>locktime" << m_lockTimeText
                                       << "unusable, counts as unlocked";
        }
    }
    if (!end.isValid()) {
        m_iRemainingTime = -1;
        *remaining = m_iRemainingTime;
        return false;
    }

    // A clock set back or a damaged file must not lock for longer than the
    // longest lock; the bounded end is what the file keeps from now on.
    const QDateTime bounded = VoyantaLockSchedule::boundedLockEnd(end, now);
    if (bounded != end) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::readRemainingLockTime-->>lock end"
                                   << end.toString(QLatin1String(kLockTimeFormat)) << "bounded to"
                                   << bounded.toString(QLatin1String(kLockTimeFormat));
        writeLockEnd(conf, bounded);
        if (m_locktime.isValid() && m_locktime > bounded)
            m_locktime = bounded;
    }
    m_readConfigDateTime = bounded;
    m_iRemainingTime = static_cast<int>(qMax<qint64>(-86400LL * 365, now.secsTo(bounded)));
    *remaining = m_iRemainingTime;
    return true;
}

void CVoyantaCtrl::judgeRemainingTime()
{
    int remaining = 0;
    m_login->readRemainingLockTime(&remaining);
    if (remaining < 0) {
        qCDebug(lcLogin).noquote() << "currentDateTime.secsTo(m_readConfigDateTime) < 0";
        m_login->m_isLoginLock = false;
    } else {
        m_login->m_isLoginLock = true;
    }
    emit isLockChanged();
}

void CVoyantaCtrl::setLogfailRemainingTimeText()
{
    int remaining = 0;
    m_login->readRemainingLockTime(&remaining);
    int seconds = 0;
    if (remaining > 86399) {
        m_login->m_iRemainingHour = 24;
        m_login->m_iRemainingMinute = 0;
        seconds = 0;
    } else {
        m_login->m_iRemainingHour = remaining / 3600;
        m_login->m_iRemainingMinute = (remaining / 60) % 60;
        seconds = remaining % 60;
    }
    const QString text = tr("Password is incorrect.") + tr("Please try again after")
                         + QString::number(m_login->m_iRemainingHour) + tr("hour")
                         + QString::number(m_login->m_iRemainingMinute) + tr("minutes") + QString::number(seconds)
                         + tr("seconds");
    showPromptInfo(text, false);
}

void CVoyantaCtrl::saveLoginFailInfo(int loginfailcount, QDateTime locktime)
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
    if (loginfailcount > 2)
        writeLockEnd(conf, locktime);
    writeFailCount(conf, loginfailcount);
    if (conf.isOpen())
        m_login->m_lockConfRecreations = CVoyantaConf::recreations();
}

void CVoyantaCtrl::setloginToUnlock()
{
    qCDebug(lcLogin).noquote() << "setloginToUnlock--->>>";
    m_login->m_isLoginLock = false;
    // The HMI's word ends the lock kept in memory; a stored lock end still counts.
    m_login->m_locktime = QDateTime();
    emit isLockChanged();
}

// ---- automatic login ------------------------------------------------------------------------

bool CVoyantaCtrl::get_hmi_autologin_setting()
{
    int value = 1;
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        conf.loadGroups();
        conf.readInt(kAutoLoginSet, "state", &value, "get  autologinsetting state faile");
    }
    qCDebug(lcLogin, " VoyantaSetting autologin  is %d", value);
    return value == 1;
}

int CVoyantaCtrl::set_hmi_autologin_CloseAndOpen(int state)
{
    CVoyantaConf conf(CVoyantaConf::VoyantaCfg, "open config file fail");
    if (!conf.isOpen())
        return 1;
    if (!conf.loadGroups("get  configfilej groupsinfo fail"))
        return 1;
    if (!conf.writeInt(kAutoLoginSet, "state", state, "set  configfile AutoLoginSet:state  fail"))
        return 1;
    conf.close();
    return 0;
}

bool CVoyantaCtrl::isSetAutoLoginInSetting()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::isSetAutoLoginInSetting-->>";
    return !get_hmi_autologin_setting();
}

void CVoyantaCtrl::requestIsMacAddrAllowed(QString macAddr, QString vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestIsMacAddrAllowed-->>" << macAddr << vin;
    if (m_shell->m_loginLib->requestIsMacAddrAllowed(m_shell->m_appNet, macAddr, vin) == 0)
        m_sessions->expectAnswer(APP_NET_LOGIN_MAC_BIND_JUDGE);
}

void CVoyantaCtrl::Login::onMacBindJudgeResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MAC_BIND_JUDGE" << int(response_code) << text;
    // Asked before a user logged in (or out): not for this session.
    VoyantaAnswerQueue::Request request;
    const Sessions::AnswerOwner owner = q->m_sessions->takeAnswer(APP_NET_LOGIN_MAC_BIND_JUDGE, &request);
    if (owner == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_MAC_BIND_JUDGE, response_code);
        return;
    }
    if (owner == Sessions::AnswerOwner::Nobody)
        return;
    if (text == QLatin1String("true"))
        emit q->sigAskIsAutoLogin();
}

void CVoyantaCtrl::requestUsrNameList(QString macAddr, QString vin)
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestUsrNameList-->>" << macAddr << vin;
    if (m_shell->m_loginLib->requestUsrNameList(m_shell->m_appNet, macAddr, vin) == 0)
        m_sessions->expectAnswer(APP_NET_LOGIN_MAC_BIND_USER);
}

void CVoyantaCtrl::Login::onMacBindUserResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MAC_BIND_USER" << int(response_code) << text;
    // Asked before a user logged in (or out): not for this session.
    VoyantaAnswerQueue::Request request;
    const Sessions::AnswerOwner owner = q->m_sessions->takeAnswer(APP_NET_LOGIN_MAC_BIND_USER, &request);
    if (owner == Sessions::AnswerOwner::Earlier)
        return;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_MAC_BIND_USER, response_code);
        return;
    }
    if (owner == Sessions::AnswerOwner::Nobody)
        return;
    releaseListItems(m_autoLoginNameList);
    const QStringList fields = text.split(QLatin1Char(','));
    for (int i = 0; i < kMaxAutoLoginNames && i < fields.size(); ++i) {
        const QString& field = fields.at(i);
        qCDebug(lcLogin).noquote() << "maclist " << i << "name" << field;
        if (field.isEmpty())
            break;
        m_autoLoginNameList.append(new CLoginName(field));
    }
    if (m_autoLoginNameList.size() == 1) {
        const QString name = static_cast<CLoginName*>(m_autoLoginNameList.first())->getName();
        q->requestAutoLogin(name, q->m_binding->m_macAddrOfBTDevice, m_VinOfCar);
    } else if (m_autoLoginNameList.size() > 1) {
        emit q->sigToShowingUerList();
    }
}

QList<QObject*> CVoyantaCtrl::getUsrNameListOfAutoLogin()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::getUsrNameListOfAutoLogin-->>" << m_login->m_autoLoginNameList.size();
    return m_login->m_autoLoginNameList;
}

void CVoyantaCtrl::requestAutoLogin(QString macAddr, QString vin, QString loginName)
{
    // By position: login name, phone MAC, VIN.
    const QString name = sentName(macAddr);
    const QString mac = vin;
    const QString carVin = loginName;
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestAutoLogin-->>" << name << mac << carVin;
    if (m_login->refuseUnstorableName(name))
        return;
    m_login->m_sUsername = name;
    m_login->m_autoLoginName = name;
    m_login->startLoginWait(Login::WaitUser);
    if (m_shell->m_loginLib->requestAutoLogin(m_shell->m_appNet, name, mac, carVin) != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::requestAutoLogin-->>request refused, fail";
        m_login->endLoginWait(Login::WaitUser);
        showPromptInfo(tr("Automatic login failed."), true);
    }
}

void CVoyantaCtrl::Login::onAutoLoginResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_MANUAL_FUN_LIST" << redactedResult(text);
    endLoginWait(WaitUser);
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_AUTO_STATUS_RESULT, response_code);
        return;
    }
    // Any other text is a refusal; automatic logins do not count failures.
    if (text != QLatin1String("success")) {
        q->showPromptInfo(tr("Automatic login failed."), true);
        return;
    }
    m_sUsername = m_autoLoginName;
    loginCallBackSuccess();
    q->get_hmi_mac_list();
    m_loginType = 2;
    if (m_backstageLogin)
        q->m_shell->m_settingLib->userLogoutforBack(q->m_shell->m_appNet);
}

// ---- background login of the car's own account -------------------------------------------------

void CVoyantaCtrl::LoginWithVin()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl :: LoginWithVin --------------------start-------------";
    m_login->startLoginWait(Login::WaitCar);
    m_login->m_VinOfCar = getVincodeFromCfg();
    if (m_login->m_VinOfCar.isEmpty()) {
        qCDebug(lcLogin).noquote()
            << "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!vin code is empty!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
        m_login->endLoginWait(Login::WaitCar);
        return;
    }
    const QString prefix = VoyantaSettings::carPasswordPrefix();
    if (prefix.isEmpty()) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::LoginWithVin-->>VOYANTA_CAR_PASSWORD_PREFIX is not set,"
                                      " background login not started";
        m_login->endLoginWait(Login::WaitCar);
        return;
    }
    m_login->m_vinPassword = createMd5Code(prefix + m_login->m_VinOfCar);
    // Every background login starts by creating the car's account.
    if (m_shell->m_sendtoMobileLib->AppCreatUserWithVin(m_shell->m_appNet, m_login->m_VinOfCar.toUtf8().constData(),
                                                        m_login->m_vinPassword.toUtf8().constData())
        != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::LoginWithVin-->>create request refused, fail";
        m_login->endLoginWait(Login::WaitCar);
    }
}

void CVoyantaCtrl::Login::onCreateUserResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "-------------------APP_NET_CREATE_NEW_USER_RESULT--------------------" << text;
    if (text != QLatin1String("success") && text != QLatin1String("users already exist")) {
        // The attempt ends here; no answer will follow.
        endLoginWait(WaitCar);
        return;
    }
    setCreateUserSuccess();
    if (m_isAlreadyLogin) {
        // A user logged in meanwhile: the car's own login is not wanted now.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onCreateUserResult-->>a user is logged in, car login not sent";
        endLoginWait(WaitCar);
        return;
    }
    startLoginWait(WaitCar, false);
    if (q->m_shell->m_sendtoMobileLib->AppLoginWithVin(q->m_shell->m_appNet, m_VinOfCar.toUtf8().constData(),
                                                       m_vinPassword.toUtf8().constData())
        != 0) {
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onCreateUserResult-->>login request refused, fail";
        endLoginWait(WaitCar);
    }
}

void CVoyantaCtrl::Login::setCreateUserSuccess()
{
    CVoyantaConf conf(CVoyantaConf::VincodeCfg);
    conf.loadGroups();
    conf.writeInt("Vin", "vinStatus", 1, "set VINCODECFGFILE state faile");
}

void CVoyantaCtrl::Login::onBackstageLoginResult(app_net_http_response_code response_code, void* appData)
{
    Q_UNUSED(response_code);
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "-------------------APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT--------------------"
                               << redactedResult(text);
    endLoginWait(WaitCar);
    if (text.left(7) != QLatin1String("success"))
        return;
    if (m_isAlreadyLogin) {
        // Late: the user's session stands. The car's session the service
        // opened with this answer is closed again.
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::onBackstageLoginResult-->>a user is logged in,"
                                      " answer ignored, car session logged out";
        q->m_shell->m_settingLib->userLogoutforBack(q->m_shell->m_appNet);
        return;
    }
    q->setTokenCode(text);
    m_tokenUser.clear();
    m_backstageLogin = true;
    q->m_net->SendTelematicsStatus();
}

// ---- logout and cleaning -----------------------------------------------------------------------

void CVoyantaCtrl::set_hmi_user_logout()
{
    int rc = 1;
    if (m_login->m_loginType == 1) {
        qCDebug(lcLogin).noquote() << "manual  logout----------------------------->>";
        rc = m_shell->m_settingLib->userLogout(m_shell->m_appNet);
    } else if (m_login->m_loginType == 2) {
        qCDebug(lcLogin).noquote() << "auto   logout------------------------->>";
        rc = m_shell->m_settingLib->userLogoutforAuto(m_shell->m_appNet);
    }
    if (rc == 0)
        m_sessions->m_logoutSession = m_sessions->m_session;
}

void CVoyantaCtrl::Login::onLogoutResult(app_net_http_response_code response_code, void* appData)
{
    const QString text = callBackResultText(appData);
    qCDebug(lcLogin).noquote() << "APP_NET_LOGIN_LOGON_RESULT_RETURN" << text;
    if (response_code != APP_NET_HTTP_RESPONSE_SUCCESS) {
        q->callBackFailed(APP_NET_LOGIN_LOGON_RESULT_RETURN, response_code);
        return;
    }
    if (text.left(14) != QLatin1String("logout success"))
        return;
    qCDebug(lcLogin).noquote() << "logout success ---------------->>";
    logoutResultDispose(text.section(QLatin1Char(':'), 1, 1));
}

void CVoyantaCtrl::Login::logoutResultDispose(QString type)
{
    if (const auto logout = VoyantaCodes::decode<VoyantaCodes::LogoutType>(type);
        logout == VoyantaCodes::LogoutType::Manual || logout == VoyantaCodes::LogoutType::Automatic) {
        // Only the logout of the session that asked for it ends a session: a
        // late one must not log out the user who logged in since.
        if (q->m_sessions->m_logoutSession != q->m_sessions->m_session) {
            qCDebug(lcLogin).noquote() << "CVoyantaCtrl::logoutResultDispose-->>no logout asked in session"
                                       << q->m_sessions->m_session << ", ignored";
            return;
        }
        q->m_sessions->m_logoutSession = 0;
        q->m_sessions->startSession();
        setLogoutStatu(false);
        Logout();
        emit q->sig_isMaclistChanged();
        emit q->sig_isLogoutSuccess();
        q->LoginWithVin();
    } else if (logout == VoyantaCodes::LogoutType::Background) {
        m_backstageLogin = false;
    }
}

void CVoyantaCtrl::Login::Logout()
{
    releaseListItems(q->m_binding->m_macList);
    q->m_binding->setBindMacCount(0);
}

void CVoyantaCtrl::Login::setLogoutStatu(bool status)
{
    m_isAlreadyLogin = status;
    emit q->isAlreadyLoginChanged();
    q->m_net->reportTelematicsStatus();
}


void CVoyantaCtrl::hmi_clean_user_data()
{
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::hmi_clean_user_data-->>";
    if (!writeCleaningMarker(currentAccountName()))
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::hmi_clean_user_data-->>cleaning marker not written, fail";
    // What arrives from now on belongs to the user still logged in (read
    // before that user's name leaves the account list).
    const QByteArray owner = m_login->m_isAlreadyLogin ? tablesOwner() : QByteArray();
    delete_curUser_name();
    setTablesOwner(owner);
    setIsCleanCurName(true);
    setIsCleanPopupDisplay(false);
    // Messages, directory, contacts and SMS in one transaction; one the
    // database refuses now is kept and finished later (then the marker goes).
    if (m_shell->m_msgManage->cleanAllUserData() != 0)
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::hmi_clean_user_data-->>database cleaning kept for later, fail";
    emit sigAutoGroupMsgListChanged();
    emit sigUpdateDBChanged();
    // What the lists held and the picture copies go with the tables.
    m_login->forgetUserViews();
    emit sig_cleanDataFinishChanged();
}

void CVoyantaCtrl::Login::finishInterruptedCleaning()
{
    QObject::connect(q->m_shell->m_msgManage, &CVoyantaMsgManage::sigCleaningDone, q,
                     [] { QFile::remove(cleaningMarkerPath()); });
    QFile marker(cleaningMarkerPath());
    if (!marker.open(QIODevice::ReadOnly))
        return;
    const QByteArray name = marker.readAll();
    marker.close();
    qCDebug(lcLogin).noquote() << "CVoyantaCtrl::finishInterruptedCleaning-->>a cleaning was cut short, finished now";
    // A user switch's marker names no account.
    if (!name.isEmpty() && currentAccountName() == name)
        q->delete_curUser_name();
    if (q->m_shell->m_msgManage->cleanAllUserData() != 0)
        qCDebug(lcLogin).noquote() << "CVoyantaCtrl::finishInterruptedCleaning-->>kept for later, fail";
    forgetUserViews();
}
