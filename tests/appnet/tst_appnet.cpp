// The account client stand-in on its own, without the plug-in: answers on the
// client thread, the world's answers, faults, the native records and the
// request log.
#include "app_net.h"
#include "sim/app_net_sim.h"

#include "VoyantaLogCapture.h"
#include "VoyantaTestRoot.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <mutex>

namespace Net = VoyantaSim::Net;

namespace {

struct Node {
    qint32 id = 0;
    QString name, nick, icon;
};

// A flat copy of one mail list entry. The three ids are separate numbers: an uploaded contact can
// have id 1, uid 7 and userid 10002. Numbers absent from the world arrive as 0.
struct Contact {
    qint32 id = 0, uid = 0, userid = 0, isuser = 0;
    QString name, phone;
};

// One callback as the client delivered it, copied while the record was valid.
struct Delivery {
    // Answers and pushes number their messages in separate enums, so an id has a meaning only
    // together with this flag.
    bool push = false;
    int id = -1;
    // Stays -1 for a push, which brings no response code.
    int code = -1;
    Qt::HANDLE thread = nullptr;
    // Tells a null record from one that is there but empty. Both occur: an empty mail list is
    // null, while an account in no group gets a record without nodes.
    bool nullData = false;
    QString text;
    QList<Node> nodes;
    QList<Contact> contacts;
    QStringList slotTexts;
};

// std::mutex, not QMutex: the thread sanitizer sees into it.
std::mutex g_mutex;
// Guarded by g_mutex: the client thread appends while the test thread counts, copies and clears.
QList<Delivery> g_deliveries;
// Set by a test that wants its callback to issue a request (as the plug-in's
// organization handler does).
std::atomic<app_net_t*> g_chainHandle{nullptr};

// Runs on the client thread. The id decides which record type `data` points to, so each cast must
// stay with its id. Strings and nodes are copied deeply, because the pointers end with the
// callback while the tests read the Delivery later.
void onAnswer(app_net_login_callback_message_id id, app_net_http_response_code code, void* data)
{
    Delivery d;
    d.id = id;
    d.code = code;
    d.thread = QThread::currentThreadId();
    d.nullData = data == nullptr;
    if (data) {
        if (id == APP_NET_ORGANIZATION_QUERY_RESULT) {
            auto* rec = static_cast<app_net_organization_query_result*>(data);
            // qstrnlen stops at the size of the array, so a result that fills its field without a
            // terminator is still read within bounds.
            d.text = QString::fromUtf8(rec->result, int(qstrnlen(rec->result, sizeof rec->result)));
            for (auto* n = rec->list; n; n = n->next)
                d.nodes.append(Node{n->id, QString::fromUtf8(n->name), QString(), QString()});
        } else if (id == APP_NET_FRIEND_MEMBER_QUERY_RESULT) {
            auto* rec = static_cast<app_net_friend_query_result*>(data);
            d.text = QString::fromUtf8(rec->result, int(qstrnlen(rec->result, sizeof rec->result)));
            for (auto* n = rec->list; n; n = n->next)
                d.nodes.append(Node{n->id, QString::fromUtf8(n->name), QString::fromUtf8(n->nick),
                                    QString::fromUtf8(n->icon_path)});
        } else if (id == APP_NET_MAIL_LIST_QUERY_RESULT) {
            // Here `data` is itself the first node of the list and there is no result text, which
            // is why an empty list can only come as null.
            for (auto* c = static_cast<app_net_mail_message*>(data); c; c = c->next)
                d.contacts.append(Contact{c->id, c->uid, c->userid, c->isuser, QString::fromUtf8(c->name),
                                          QString::fromUtf8(c->phone)});
        } else {
            d.text = QString::fromUtf8(static_cast<app_net_result*>(data)->result);
        }
    }
    if (id == APP_NET_ORGANIZATION_QUERY_RESULT) {
        // The exchange takes the handle and clears it in one step, so one organization answer sets
        // off one further request. The request is made before g_mutex is taken, so this callback
        // calls the client without holding the lock.
        if (app_net_t* h = g_chainHandle.exchange(nullptr)) {
            // A handler that asks for more, and reads the request log, from inside the callback.
            app_net_friend_member_query(h);
            Net::requests();
        }
    }
    // Held for the append alone. The Delivery is complete by now, so a reader can't see one half
    // filled.
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deliveries.append(d);
}

// Takes one of three forms by id: a plain text, a result record, or an array of text slots. With
// null data just the flag is set.
void onPush(app_net_mqtt_callback_message_id id, void* data)
{
    Delivery d;
    d.push = true;
    d.id = id;
    d.thread = QThread::currentThreadId();
    d.nullData = data == nullptr;
    if (data && id == APP_NET_MQTT_SEND2CAR) {
        d.text = QString::fromUtf8(static_cast<const char*>(data));
    } else if (data && (id == APP_NET_MQTT_FLOW_WARNING || id == APP_NET_MQTT_FLOW_LIMIT)) {
        d.text = QString::fromUtf8(static_cast<app_net_result*>(data)->result);
    } else if (data) {
        // The array ends at a null pointer, not at an empty text. Unused slots hold "" and are
        // kept, so a push with two texts still gives five entries.
        for (auto slot = static_cast<app_net_push_slots>(data); *slot; ++slot)
            d.slotTexts.append(QString::fromUtf8(*slot));
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_deliveries.append(d);
}

int deliveryCount()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_deliveries.size();
}

// Returns a copy, so a test can walk the list without the lock while the client thread goes on
// appending.
QList<Delivery> deliveries()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_deliveries;
}

QString derivedPassword(const QString& prefix, const QString& vin)
{
    return QString::fromLatin1(
        QCryptographicHash::hash((prefix + vin).toUtf8(), QCryptographicHash::Md5).toHex().mid(8, 16));
}

const char kVin[] = "LSVAU2180N2183749";

} // namespace

// m_net belongs to one slot at a time, m_root to the whole run. A slot that detaches the session
// itself attaches a new one before it ends, because cleanup() detaches m_net.
class tst_AppNet : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answersComeOnClientThread();
    void answersKeepRequestOrder();
    void requestInsideCallback();
    void latencyDelaysAnswer();

    void manualLogin_data();
    void manualLogin();
    void carAccount_data();
    void carAccount();
    void phoneBinding_data();
    void phoneBinding();
    void bindAndUnbind();
    void logout();

    void offlineAnswersCode1();
    void failNext_data();
    void failNext();
    void droppedAnswerNeverComes();

    void sendResultNamesKey_data();
    void sendResultNamesKey();
    void sms_data();
    void sms();
    void flowAnswer();

    void directoryNodeLists();
    void mailList_data();
    void mailList();
    void contactsUploadedAnew_data();
    void contactsUploadedAnew();
    void overlongNamesAreCut();

    void pushes_data();
    void pushes();
    void pushAndWaitReturnsAfterCallback();

    void requestLogMasksPasswords();
    void worldLoading_data();
    void worldLoading();
    void dettachStopsDeliveries();

private:
    // Waits until `count` callbacks have been recorded and returns the last.
    Delivery waitFor(int count);

    VoyantaTestRoot m_root;
    app_net_t* m_net = nullptr;
};

// On a timeout this warns and returns the last callback there is, or a blank Delivery with id and
// code -1, so it is the caller's comparison that fails. When more than `count` callbacks have
// come, the last of them is returned, not the one at that place; tests that look at several read
// deliveries() instead.
Delivery tst_AppNet::waitFor(int count)
{
    if (!QTest::qWaitFor([count] { return deliveryCount() >= count; }, 5000))
        qWarning("expected %d callbacks, got %d", count, deliveryCount());
    const QList<Delivery> all = deliveries();
    return all.isEmpty() ? Delivery() : all.last();
}

void tst_AppNet::initTestCase()
{
    QVERIFY(m_root.isValid());
    // A prefix left in the caller's environment would change how the car's password is derived.
    // carAccount() sets the variable for its own row.
    qunsetenv("VOYANTA_CAR_PASSWORD_PREFIX");
}

void tst_AppNet::init()
{
    // Tests bind phones, replace contacts and load worlds of their own, so each starts from the
    // default one.
    Net::loadDefaultWorld();
    Net::setOffline(false);
    Net::clearRequests();
    // An empty name signs the user out.
    Net::signIn(QString());
    {
        // Emptied before the new session exists, so the counts given to waitFor() start from zero
        // with this session's callbacks.
        std::lock_guard<std::mutex> lock(g_mutex);
        g_deliveries.clear();
    }
    QCOMPARE(app_net_attach(&m_net), 0);
    QVERIFY(m_net);
    // Both callbacks are registered before a test makes its first request, so no answer comes
    // while there is nobody to take it.
    QCOMPARE(app_net_register_callback(m_net, onAnswer), 0);
    QCOMPARE(app_net_mqtt_register_callback(m_net, onPush), 0);
}

void tst_AppNet::cleanup()
{
    // Let queued answers arrive so that nothing leaks into the next test.
    QTRY_COMPARE(Net::pendingCount(), 0);
    // Detaching drops what is still queued, so it comes after the wait above.
    app_net_dettach(m_net);
    m_net = nullptr;
    // The observers set in pushAndWaitReturnsAfterCallback() refer to counters local to that test,
    // so they must not stay set for the tests that follow.
    Net::setDeliveryObserver({}, {});
}

void tst_AppNet::answersComeOnClientThread()
{
    QCOMPARE(app_net_flow_query_request(m_net), 0);
    // Answered later, not inside the request.
    QCOMPARE(deliveryCount(), 0);
    QVERIFY(Net::pendingCount() >= 1);
    // The list is empty up to here, so this is the flow answer and no leftover.
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_FLOW_QUERY_RESULT));
    QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
    QVERIFY(d.thread != nullptr);
    QVERIFY(d.thread != QThread::currentThreadId());
    // The Delivery is appended inside the callback, when the answer may still count as pending;
    // the count is therefore waited for.
    QTRY_COMPARE(Net::pendingCount(), 0);
}

// Makes three requests without waiting between them and reads their order from the recorded
// answers. The organization query needs a signed-in account, so its "success" shows that the login
// queued before it had taken effect.
void tst_AppNet::answersKeepRequestOrder()
{
    Net::setLatencyMs(0);
    QCOMPARE(app_net_bind_check_request(m_net, "A4C3F0851E27", kVin), 0);
    QCOMPARE(app_net_login_manual_request(m_net, "zhangwei", "Zw-2024-road", kVin), 0);
    QCOMPARE(app_net_organization_query(m_net), 0);
    waitFor(3);
    const QList<Delivery> all = deliveries();
    QCOMPARE(all.size(), 3);
    QCOMPARE(all.at(0).id, int(APP_NET_LOGIN_MAC_BIND_JUDGE));
    QCOMPARE(all.at(1).id, int(APP_NET_LOGIN_MANUAL_STATUS_RESULT));
    // The query made after the login is answered for the signed-in account.
    QCOMPARE(all.at(2).id, int(APP_NET_ORGANIZATION_QUERY_RESULT));
    QCOMPARE(all.at(2).text, QStringLiteral("success"));
    // One thread delivers the first and the last answer, which is what keeps callbacks from
    // overlapping.
    QCOMPARE(all.at(0).thread, all.at(2).thread);
}

// Checks that a callback may call back into the client. If the client held a plain lock while
// calling the handler, the inner request or the reading of the log would block, and the second
// answer would not come within waitFor()'s limit.
void tst_AppNet::requestInsideCallback()
{
    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    // Set before the request, since the answer could otherwise pass onAnswer() before the handle
    // is there.
    g_chainHandle = m_net;
    QCOMPARE(app_net_organization_query(m_net), 0);
    const Delivery d = waitFor(2);
    QCOMPARE(d.id, int(APP_NET_FRIEND_MEMBER_QUERY_RESULT));
    QCOMPARE(d.text, QStringLiteral("success"));
}

void tst_AppNet::latencyDelaysAnswer()
{
    Net::setLatencyMs(150);
    QCOMPARE(Net::latencyMs(), 150);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(app_net_flow_query_request(m_net), 0);
    waitFor(1);
    // Ten milliseconds of slack for the rounding of timers on both sides.
    QVERIFY2(timer.elapsed() >= 140, qPrintable(QString::number(timer.elapsed())));
    // The answer's time runs from the request to the end of its handling.
    QTRY_VERIFY(Net::lastAnswerMs(APP_NET_FLOW_QUERY_RESULT) >= 140);
    // The test's timer started before the request and is read after the handling, so the client's
    // own figure can't exceed it.
    QVERIFY(Net::lastAnswerMs(APP_NET_FLOW_QUERY_RESULT) <= double(timer.elapsed()));
    QCOMPARE(Net::lastAnswerMs(APP_NET_SEND_MUSIC_MESSAGE_RESULT), -1.0); // none yet
}

void tst_AppNet::manualLogin_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("success");

    QTest::newRow("right password") << "zhangwei"
                                    << "Zw-2024-road" << true;
    // Differs from the right password in the case of its first letter alone.
    QTest::newRow("wrong password") << "zhangwei"
                                    << "zw-2024-road" << false;
    // The password must belong to the named account; being some account's password is not enough.
    QTest::newRow("another account's password") << "zhangwei"
                                                << "Lina#7788" << false;
    QTest::newRow("unknown account") << "nobody"
                                     << "Zw-2024-road" << false;
    QTest::newRow("empty name and password") << ""
                                             << "" << false;
    // Quotes are plain characters of a name that matches no account.
    QTest::newRow("SQL in the name") << "zhangwei' OR '1'='1"
                                     << "x' OR '1'='1" << false;
}

void tst_AppNet::manualLogin()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, success);

    // The UTF-8 buffers live until the end of this statement, while the answer comes later. The
    // pointers are good for the call itself and no longer.
    QCOMPARE(app_net_login_manual_request(m_net, name.toUtf8().constData(), password.toUtf8().constData(), kVin), 0);
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_LOGIN_MANUAL_STATUS_RESULT));
    // A refused login also comes with the success code. The code tells that the service answered,
    // the text what it answered.
    QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
    if (success) {
        // The prefix is eight characters long, which is where the 8 in the next check comes from.
        QVERIFY2(d.text.startsWith(QLatin1String("success:")), qPrintable(d.text));
        QVERIFY(d.text.size() > 8); // carries a token
        QCOMPARE(Net::signedInAccount(), name);
    } else {
        QCOMPARE(d.text, QStringLiteral("failed"));
        QCOMPARE(Net::signedInAccount(), QString());
    }
}

// The prefix has two sources. Each row fills one and leaves the other empty, so the login in that
// row can work only through the source named.
void tst_AppNet::carAccount_data()
{
    QTest::addColumn<QString>("worldPrefix");
    QTest::addColumn<QString>("envPrefix");

    QTest::newRow("prefix from the world") << "Q"
                                           << "";
    QTest::newRow("prefix from the setting") << ""
                                             << "K";
}

// Follows the car's own account from missing to created, signed in and logged out. The steps build
// on one another: each waits for its answer before the next request, and `n` counts the callbacks
// so far.
void tst_AppNet::carAccount()
{
    QFETCH(QString, worldPrefix);
    QFETCH(QString, envPrefix);
    const QString prefix = worldPrefix.isEmpty() ? envPrefix : worldPrefix;

    QJsonObject w = Net::world();
    w.insert(QStringLiteral("vinPasswordPrefix"), worldPrefix);
    // A world is loaded as a whole, so the test takes the present one, changes one key and loads
    // it again.
    QVERIFY(Net::loadWorld(QJsonDocument(w).toJson()));
    if (!envPrefix.isEmpty())
        qputenv("VOYANTA_CAR_PASSWORD_PREFIX", envPrefix.toUtf8());
    // A failed check returns from the function at once. The guard unsets the variable on that path
    // too, so it can't reach the next row.
    auto restoreEnv = qScopeGuard([] { qunsetenv("VOYANTA_CAR_PASSWORD_PREFIX"); });

    const QByteArray good = derivedPassword(prefix, QLatin1String(kVin)).toLatin1();
    // Has the form of a derived password, but comes from a prefix that neither row uses.
    const QByteArray bad = derivedPassword(QStringLiteral("X"), QLatin1String(kVin)).toLatin1();
    int n = 0;

    // Logging in before the account exists fails.
    app_net_login_backstage_request(m_net, kVin, good.constData());
    QCOMPARE(waitFor(++n).text, QStringLiteral("failed"));

    // Creating with a password the service did not derive is refused.
    app_net_create_new_user(m_net, kVin, bad.constData());
    QCOMPARE(waitFor(++n).text, QStringLiteral("failed"));

    app_net_create_new_user(m_net, kVin, good.constData());
    Delivery d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_CREATE_NEW_USER_RESULT));
    QCOMPARE(d.text, QStringLiteral("success"));

    app_net_create_new_user(m_net, kVin, good.constData());
    QCOMPARE(waitFor(++n).text, QStringLiteral("users already exist"));

    // The account exists by now, so this refusal is due to the password, unlike the first one
    // above.
    app_net_login_backstage_request(m_net, kVin, bad.constData());
    d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_LOGIN_BACKSTAGE_STATUS_RESULT));
    QCOMPARE(d.text, QStringLiteral("failed"));
    QCOMPARE(Net::signedInCar(), QString());

    app_net_login_backstage_request(m_net, kVin, good.constData());
    d = waitFor(++n);
    QVERIFY2(d.text.startsWith(QLatin1String("success:")), qPrintable(d.text));
    QCOMPARE(Net::signedInCar(), QLatin1String(kVin));
    // The car's session is not a user's.
    QCOMPARE(Net::signedInAccount(), QString());

    const QJsonArray cars = Net::world().value(QStringLiteral("carAccounts")).toArray();
    // Three creations were asked for: one refused, one accepted, one a duplicate. One account is
    // the result.
    QCOMPARE(cars.size(), 1);
    QCOMPARE(cars.at(0).toObject().value(QStringLiteral("name")).toString(), QLatin1String(kVin));

    // Logging the car out leaves a user session alone and ends the car's.
    QVERIFY(Net::signIn(QStringLiteral("lina")));
    // The number picks the session to end and comes back in the answer: 0 is the car's here, 1 the
    // user's in logout().
    app_net_logout_request(m_net, 0);
    QCOMPARE(waitFor(++n).text, QStringLiteral("logout success:0"));
    QCOMPARE(Net::signedInCar(), QString());
    QCOMPARE(Net::signedInAccount(), QStringLiteral("lina"));
}

void tst_AppNet::phoneBinding_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("bindCheck");
    QTest::addColumn<QString>("userList");

    QTest::newRow("bound to one account") << "A4C3F0851E27"
                                          << "true"
                                          << "zhangwei";
    // The same phone as in the row above, written another way. Dashes and letter case must not
    // count when phones are compared.
    QTest::newRow("dashes and lower case") << "a4-c3-f0-85-1e-27"
                                           << "true"
                                           << "zhangwei";
    // The accounts come as one text with commas between the names.
    QTest::newRow("bound to two accounts") << "F8E079C2A310"
                                           << "true"
                                           << "anna.schmidt,lina";
    QTest::newRow("not bound") << "001122334455"
                               << "false"
                               << "";
    QTest::newRow("empty") << ""
                           << "false"
                           << "";
}

void tst_AppNet::phoneBinding()
{
    QFETCH(QString, mac);
    QFETCH(QString, bindCheck);
    QFETCH(QString, userList);
    const QByteArray macBytes = mac.toLatin1();

    app_net_bind_check_request(m_net, macBytes.constData(), kVin);
    Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_LOGIN_MAC_BIND_JUDGE));
    QCOMPARE(d.text, bindCheck);

    app_net_user_list_request(m_net, macBytes.constData(), kVin);
    d = waitFor(2);
    QCOMPARE(d.id, int(APP_NET_LOGIN_MAC_BIND_USER));
    QCOMPARE(d.text, userList);

    // Automatic login works for every listed account with this phone only.
    const QString first = userList.section(QLatin1Char(','), 0, 0);
    // An unbound phone is tried with an account that exists, so the refusal comes from the missing
    // binding and not from an unknown name. The temporary UTF-8 copy lasts until the call returns.
    app_net_login_auto_request(m_net, first.isEmpty() ? "zhangwei" : first.toUtf8().constData(), macBytes.constData(),
                               kVin);
    d = waitFor(3);
    QCOMPARE(d.id, int(APP_NET_LOGIN_AUTO_STATUS_RESULT));
    QCOMPARE(d.text, first.isEmpty() ? QStringLiteral("failed") : QStringLiteral("success"));
    // For the unbound rows `first` is empty, so this also checks that the refused login signed
    // nobody in.
    QCOMPARE(Net::signedInAccount(), first);
}

// Takes a second phone through one account's bindings: refused without a user, bound, listed,
// unbound, and unbound once more. Bind and unbind answer "1" when they changed something and "0"
// when not.
void tst_AppNet::bindAndUnbind()
{
    const char newPhone[] = "3C2EFF0A9B11";
    int n = 0;

    // Nothing to bind to without a signed-in user.
    app_net_bind_request(m_net, newPhone, kVin);
    QCOMPARE(waitFor(++n).text, QStringLiteral("0"));
    app_net_bt_bind_list_request(m_net, kVin);
    QCOMPARE(waitFor(++n).text, QString());

    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    // No account is named in the call; the password is checked against the signed-in user's.
    app_net_psword_verify_request(m_net, "wrong");
    Delivery d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_LOGIN_PASSWORD_VERIFY_RESULT));
    QCOMPARE(d.text, QStringLiteral("false"));
    app_net_psword_verify_request(m_net, "Zw-2024-road");
    QCOMPARE(waitFor(++n).text, QStringLiteral("true"));

    app_net_bind_request(m_net, newPhone, kVin);
    d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_LOGIN_BIND_RSULT_RETURN));
    QCOMPARE(d.text, QStringLiteral("1"));
    app_net_bt_bind_list_request(m_net, kVin);
    d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_LOGIN_USER_BIND_MAC));
    // The new phone is added behind the one bound before.
    QCOMPARE(d.text, QStringLiteral("A4C3F0851E27,3C2EFF0A9B11"));
    // The new phone now opens the automatic login.
    app_net_bind_check_request(m_net, newPhone, kVin);
    QCOMPARE(waitFor(++n).text, QStringLiteral("true"));

    // Bound in capitals without dashes and unbound in small letters with them, so both forms must
    // come to one entry.
    app_net_unbind_request(m_net, "3c-2e-ff-0a-9b-11", kVin);
    d = waitFor(++n);
    QCOMPARE(d.id, int(APP_NET_LOGIN_UNBIND_RSULT_RETURN));
    QCOMPARE(d.text, QStringLiteral("1"));
    app_net_unbind_request(m_net, newPhone, kVin);
    // The binding is gone already, so there is nothing left to remove.
    QCOMPARE(waitFor(++n).text, QStringLiteral("0"));
    app_net_bt_bind_list_request(m_net, kVin);
    QCOMPARE(waitFor(++n).text, QStringLiteral("A4C3F0851E27"));
}

void tst_AppNet::logout()
{
    app_net_login_manual_request(m_net, "anna.schmidt", "Anna!Berlin9", kVin);
    QVERIFY(waitFor(1).text.startsWith(QLatin1String("success")));
    app_net_logout_request(m_net, 1);
    Delivery d = waitFor(2);
    QCOMPARE(d.id, int(APP_NET_LOGIN_LOGON_RESULT_RETURN));
    QCOMPARE(d.text, QStringLiteral("logout success:1"));
    QCOMPARE(Net::signedInAccount(), QString());
    // A second logout has no session to end.
    app_net_logout_request(m_net, 2);
    d = waitFor(3);
    // Leaves the wording of the refusal open; it just must not read as a success.
    QVERIFY2(!d.text.startsWith(QLatin1String("logout success")), qPrintable(d.text));
}

void tst_AppNet::offlineAnswersCode1()
{
    Net::setOffline(true);
    QVERIFY(Net::isOffline());
    app_net_login_manual_request(m_net, "zhangwei", "Zw-2024-road", kVin);
    app_net_send_text_message(m_net, 1, 10002, "hi", "20240101120000110002");
    app_net_mail_list_query(m_net);
    app_net_create_new_user(m_net, kVin, "whatever");
    // Waits for all four so that the indexes below follow the order of the requests: login, text
    // message, mail list, new user.
    waitFor(4);
    const QList<Delivery> all = deliveries();
    QCOMPARE(all.size(), 4);
    for (const Delivery& d : all)
        QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_UNREACHABLE));
    // Nothing happened in the world.
    QCOMPARE(Net::signedInAccount(), QString());
    QVERIFY(Net::world().value(QStringLiteral("carAccounts")).toArray().isEmpty());
    // A failed send still names its message.
    QCOMPARE(all.at(1).text, QStringLiteral("20240101120000110002"));
    // A mail list record has no field for an error text, so a failed query brings null and the
    // code alone tells it from an empty list.
    QVERIFY(all.at(2).nullData);

    Net::setOffline(false);
    app_net_login_manual_request(m_net, "zhangwei", "Zw-2024-road", kVin);
    // The session attached before the outage goes on working; no new attach is needed.
    QCOMPARE(waitFor(5).code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
}

// An empty text asks for what the client itself would say on failure: the message key for a send,
// "failed" for a login or a group query. A given text replaces it.
void tst_AppNet::failNext_data()
{
    QTest::addColumn<int>("callbackId");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("send text, client's own text")
        << int(APP_NET_SEND_TEXT_MESSAGE_RESULT) << 3 << QString() << "20240101120000110002";
    QTest::newRow("send text, given text") << int(APP_NET_SEND_TEXT_MESSAGE_RESULT) << 5 << "boom"
                                           << "boom";
    QTest::newRow("login, client's own text") << int(APP_NET_LOGIN_MANUAL_STATUS_RESULT) << 3 << QString() << "failed";
    QTest::newRow("login, code 2 with a refusal") << int(APP_NET_LOGIN_MANUAL_STATUS_RESULT) << 2 << "password error"
                                                  << "password error";
    QTest::newRow("groups, code 7") << int(APP_NET_ORGANIZATION_QUERY_RESULT) << 7 << QString() << "failed";
}

// Arms one fault and makes three requests: one with another answer id, one that meets the fault,
// and the same again without it.
void tst_AppNet::failNext()
{
    QFETCH(int, callbackId);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Sending and the group query need a session, or the third request would fail by itself.
    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    auto request = [this, callbackId] {
        switch (callbackId) {
        case APP_NET_SEND_TEXT_MESSAGE_RESULT:
            app_net_send_text_message(m_net, 1, 10002, "hi", "20240101120000110002");
            break;
        case APP_NET_LOGIN_MANUAL_STATUS_RESULT:
            // Signed out first, so that an account found signed in afterwards can only come from
            // this login.
            Net::signIn(QString());
            app_net_login_manual_request(m_net, "zhangwei", "Zw-2024-road", kVin);
            break;
        default: app_net_organization_query(m_net); break;
        }
    };
    // An answer of another id is not affected.
    Net::failNext(callbackId, code, text);
    app_net_flow_query_request(m_net);
    QCOMPARE(waitFor(1).code, int(APP_NET_HTTP_RESPONSE_SUCCESS));

    request();
    const Delivery failed = waitFor(2);
    QCOMPARE(failed.id, callbackId);
    QCOMPARE(failed.code, code);
    QCOMPARE(failed.text, expected);
    // A login that is made to fail must not open a session behind the failed answer.
    if (callbackId == APP_NET_LOGIN_MANUAL_STATUS_RESULT)
        QCOMPARE(Net::signedInAccount(), QString());

    // Only the next answer.
    request();
    const Delivery normal = waitFor(3);
    QCOMPARE(normal.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
    // A plain prefix check fits all three kinds: "success", "success:" with the key, and
    // "success:" with a token.
    QVERIFY2(normal.text.startsWith(QLatin1String("success")), qPrintable(normal.text));
}

void tst_AppNet::sendResultNamesKey_data()
{
    QTest::addColumn<int>("kind"); // 0 text, 1 picture, 2 voice
    QTest::addColumn<int>("targetKind");
    QTest::addColumn<int>("targetId");
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("delivered");

    QTest::newRow("text to a friend") << 0 << 1 << 10002 << "zhangwei" << true;
    QTest::newRow("picture to a group") << 1 << 2 << 20001 << "zhangwei" << true;
    QTest::newRow("voice to a friend") << 2 << 1 << 10006 << "zhangwei" << true;
    // The kind chooses where the id is looked up. 20001 is a group, so it is not found among the
    // friends.
    QTest::newRow("group id sent as a friend") << 0 << 1 << 20001 << "zhangwei" << false;
    QTest::newRow("someone else's friend") << 0 << 1 << 10001 << "zhangwei" << false;
    QTest::newRow("nobody signed in") << 0 << 1 << 10002 << "" << false;
}

void tst_AppNet::sendResultNamesKey()
{
    QFETCH(int, kind);
    QFETCH(int, targetKind);
    QFETCH(int, targetId);
    QFETCH(QString, account);
    QFETCH(bool, delivered);

    QVERIFY(Net::signIn(account));
    // The key is a 14-digit time, then 1 for a friend or 3 for a group, then the target's id.
    // Group 20001 gives 20240315093000320001, friend 10002 gives 20240315093000110002.
    const QByteArray key = QStringLiteral("20240315093000%1%2").arg(targetKind == 2 ? 3 : 1).arg(targetId).toLatin1();
    int expectedId = 0;
    switch (kind) {
    case 0:
        // The quotes and the Chinese characters must pass through without upsetting the answer.
        QCOMPARE(app_net_send_text_message(m_net, targetKind, targetId, "你好, 'quoted'", key.constData()), 0);
        expectedId = APP_NET_SEND_TEXT_MESSAGE_RESULT;
        break;
    case 1:
        QCOMPARE(app_net_send_picture_message(m_net, targetKind, targetId, "/var/voyanta/a b.jpg", key.constData()), 0);
        expectedId = APP_NET_SEND_PICTURE_MESSAGE_RESULT;
        break;
    default:
        QCOMPARE(app_net_send_music_message(m_net, targetKind, targetId, "/tmp/clip.wav", 7, key.constData()), 0);
        expectedId = APP_NET_SEND_MUSIC_MESSAGE_RESULT;
        break;
    }
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, expectedId);
    if (delivered) {
        QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
        // A delivered message is answered "success:" and the key. The key has no colon of its own,
        // so section 1 is the whole key.
        QCOMPARE(d.text.section(QLatin1Char(':'), 0, 0), QStringLiteral("success"));
        QCOMPARE(d.text.section(QLatin1Char(':'), 1, 1), QString::fromLatin1(key));
    } else {
        // A failed send has an error code and the bare key, so the caller can still find its
        // message. This differs from a refused login, which keeps the success code.
        QVERIFY(d.code != APP_NET_HTTP_RESPONSE_SUCCESS);
        QCOMPARE(d.text, QString::fromLatin1(key));
    }
}

// The test signs nobody in, so these answers depend on the user id alone. That is why 10001
// succeeds here, though a message to it is refused in sendResultNamesKey().
void tst_AppNet::sms_data()
{
    QTest::addColumn<int>("userId");
    QTest::addColumn<QString>("expected");

    QTest::newRow("contact with an account") << 10003 << "success";
    QTest::newRow("contact of another account") << 10001 << "success";
    QTest::newRow("unknown user") << 99999 << "failed";
    QTest::newRow("no user id") << 0 << "failed";
    QTest::newRow("negative") << -5 << "failed";
}

void tst_AppNet::sms()
{
    QFETCH(int, userId);
    QFETCH(QString, expected);

    QCOMPARE(app_net_send_frind_sms(m_net, userId, "到了吗?"), 0);
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_SEND_FRIEND_SMS_RESULT));
    QCOMPARE(d.text, expected);
}

// The answer is "used,left,total" in MB, and the middle figure is worked out: 4096 - 2048.5 =
// 2047.5. The half shows that fractions survive the way through text.
void tst_AppNet::flowAnswer()
{
    QJsonObject w = Net::world();
    w.insert(QStringLiteral("flow"), QJsonObject{{"usedMB", 2048.5}, {"totalMB", 4096}});
    QVERIFY(Net::loadWorld(QJsonDocument(w).toJson()));
    app_net_flow_query_request(m_net);
    const Delivery d = waitFor(1);
    const QStringList fields = d.text.split(QLatin1Char(','));
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields.at(0).toDouble(), 2048.5);
    QCOMPARE(fields.at(1).toDouble(), 2047.5);
    QCOMPARE(fields.at(2).toDouble(), 4096.0);

    // The switch notice is recorded but never answered.
    QCOMPARE(app_net_set_carnet_switch_notice(m_net, 1), 0);
    // Read straight after the call, with no wait: the notice has put nothing in the queue.
    QCOMPARE(Net::pendingCount(), 0);
    const QVariantMap last = Net::requests().last().toMap();
    QCOMPARE(last.value("call").toString(), QStringLiteral("app_net_set_carnet_switch_notice"));
    QCOMPARE(last.value("args").toStringList(), QStringList{"1"});
}

// Reads the linked lists of groups and friends back and compares the friends with the world's own
// JSON, field by field and in the same order.
void tst_AppNet::directoryNodeLists()
{
    // Without a session there is no directory.
    app_net_organization_query(m_net);
    Delivery d = waitFor(1);
    QCOMPARE(d.text, QStringLiteral("failed"));
    QVERIFY(d.nodes.isEmpty());

    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    app_net_organization_query(m_net);
    d = waitFor(2);
    QCOMPARE(d.id, int(APP_NET_ORGANIZATION_QUERY_RESULT));
    QCOMPARE(d.text, QStringLiteral("success"));
    QCOMPARE(d.nodes.size(), 2);
    QCOMPARE(d.nodes.at(0).id, 20001);
    QCOMPARE(d.nodes.at(0).name, QStringLiteral("自驾游群"));
    QCOMPARE(d.nodes.at(1).name, QStringLiteral("Family"));

    app_net_friend_member_query(m_net);
    d = waitFor(3);
    QCOMPARE(d.id, int(APP_NET_FRIEND_MEMBER_QUERY_RESULT));
    QCOMPARE(d.text, QStringLiteral("success"));
    // The entry at index 0 is the account signed in above.
    const QJsonArray friends = Net::world().value("accounts").toArray().at(0).toObject().value("friends").toArray();
    // Stops the test on a difference in length, so the loop can use the friends' index for the
    // nodes.
    QCOMPARE(d.nodes.size(), friends.size());
    for (int i = 0; i < friends.size(); ++i) {
        const QJsonObject f = friends.at(i).toObject();
        QCOMPARE(d.nodes.at(i).id, f.value("id").toInt());
        QCOMPARE(d.nodes.at(i).name, f.value("name").toString());
        QCOMPARE(d.nodes.at(i).nick, f.value("nick").toString());
        QCOMPARE(d.nodes.at(i).icon, f.value("icon").toString());
    }

    // An account in no group answers "success" with no node.
    QVERIFY(Net::signIn(QStringLiteral("lina")));
    app_net_organization_query(m_net);
    d = waitFor(4);
    QCOMPARE(d.text, QStringLiteral("success"));
    // The record itself is there and just its list is empty; the mail list gives null in that
    // case.
    QVERIFY(!d.nullData);
    QVERIFY(d.nodes.isEmpty());
}

// Holds the answer to a bind request back and then throws it away. As the phone is not in the list
// afterwards, the binding takes effect with the delivery of the answer and not with the request.
void tst_AppNet::droppedAnswerNeverComes()
{
    const char newPhone[] = "3C2EFF0A9B11";
    QVERIFY(Net::signIn(QStringLiteral("zhangwei")));
    Net::holdNext(APP_NET_LOGIN_BIND_RSULT_RETURN);
    app_net_bind_request(m_net, newPhone, kVin);
    // The answer is held when its time comes, which is after the request has returned, so the
    // count has to be waited for.
    QTRY_COMPARE(Net::heldCount(), 1);
    // Only the answers of that id go.
    QCOMPARE(Net::dropHeld(APP_NET_LOGIN_UNBIND_RSULT_RETURN), 0);
    QCOMPARE(Net::dropHeld(APP_NET_LOGIN_BIND_RSULT_RETURN), 1);
    QCOMPARE(Net::heldCount(), 0);
    // Releasing finds nothing, so the dropped answer can't come later.
    QCOMPARE(Net::releaseHeld(APP_NET_LOGIN_BIND_RSULT_RETURN), 0);
    // The request is on record, the world did not change by it, and the
    // next answer is another request's.
    QCOMPARE(Net::requests().last().toMap().value(QStringLiteral("call")).toString(),
             QStringLiteral("app_net_bind_request"));
    app_net_bt_bind_list_request(m_net, kVin);
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_LOGIN_USER_BIND_MAC));
    QCOMPARE(d.text, QStringLiteral("A4C3F0851E27"));
    // The list answer is the only callback of the whole test.
    QCOMPARE(deliveryCount(), 1);
}

void tst_AppNet::contactsUploadedAnew_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("contacts");
    QTest::addColumn<QString>("error"); // empty: taken
    QTest::addColumn<QStringList>("names");

    // The raw strings use the delimiter j because the name ends in a bracket followed by a quote,
    // which would close a plain R"( literal. The second contact leaves out uid and userid and has
    // an unknown key, and both are accepted.
    QTest::newRow("renamed, added, removed")
        << "zhangwei"
        << QByteArray(
               R"j([{"id": 1, "uid": 7, "name": "李娜 (work)", "phone": "13800138002", "userid": 10002, "isuser": 1},
                          {"id": 9, "name": "O'Neil \"Ned\"", "phone": "+86 139", "extra": true}])j")
        << "" << QStringList{QStringLiteral("李娜 (work)"), QStringLiteral("O'Neil \"Ned\"")};
    QTest::newRow("all gone") << "zhangwei" << QByteArray("[]") << "" << QStringList();
    QTest::newRow("an account that had none")
        << "lina" << QByteArray(R"j([{"id": 3, "name": "", "phone": "110"}])j") << "" << QStringList{QString()};
    QTest::newRow("unknown account") << "nobody" << QByteArray("[]") << "no account \"nobody\"" << QStringList();
    QTest::newRow("not a list") << "zhangwei" << QByteArray(R"j({"id": 1})j") << "contacts: not a JSON array"
                                << QStringList();
    // The contact at index 0 is valid, but one bad entry refuses the whole list. The message names
    // the place by index, starting at 0.
    QTest::newRow("a contact without id") << "zhangwei" << QByteArray(R"j([{"id": 2, "name": "a"}, {"name": "b"}])j")
                                          << "contacts[1].id: missing" << QStringList();
    // 4294967296 is 2 to the power of 32; cut down to 32 bits it would pass as id 0.
    QTest::newRow("an id beyond 32 bits") << "zhangwei" << QByteArray(R"j([{"id": 4294967296}])j")
                                          << "contacts[0].id: not a 32-bit integer" << QStringList();
}

void tst_AppNet::contactsUploadedAnew()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, contacts);
    QFETCH(QString, error);
    QFETCH(QStringList, names);

    const QJsonObject before = Net::world();
    QString why;
    // Success and an empty reason go together, so `why` must stay empty when the list is taken.
    QCOMPARE(Net::setContacts(account, contacts, &why), error.isEmpty());
    QCOMPARE(why, error);
    if (!error.isEmpty()) {
        QCOMPARE(Net::world(), before); // refused: nothing of it taken
        return;
    }
    // The next query answers with the new list, the other accounts keep theirs.
    QVERIFY(Net::signIn(account));
    app_net_mail_list_query(m_net);
    const Delivery d = waitFor(1);
    QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
    QStringList got;
    for (const Contact& c : d.contacts)
        got.append(c.name);
    QCOMPARE(got, names);
    // A list emptied by the upload arrives as null, as for an account that had no contacts to
    // begin with.
    QCOMPARE(d.nullData, names.isEmpty());
    if (account == QLatin1String("zhangwei") && !names.isEmpty()) {
        // The default world has uid 501 for its first contact, so 7 shows that the old entry was
        // replaced and not merged.
        QCOMPARE(d.contacts.at(0).uid, 7);
        QCOMPARE(d.contacts.at(1).userid, 0); // missing numbers are 0
    }
    QJsonObject after = Net::world(), was = before;
    QJsonArray accounts = after.value(QLatin1String("accounts")).toArray();
    QJsonArray wasAccounts = was.value(QLatin1String("accounts")).toArray();
    // Compares by index, so the upload must also leave the order of the accounts as it was.
    for (int i = 0; i < accounts.size(); ++i) {
        const QJsonObject a = accounts.at(i).toObject();
        if (a.value(QLatin1String("name")).toString() != account)
            QCOMPARE(a, wasAccounts.at(i).toObject());
        else
            QCOMPARE(a.value(QLatin1String("contacts")).toArray().size(), names.size());
    }
}

void tst_AppNet::mailList_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("count");

    QTest::newRow("with contacts") << "zhangwei" << 6;
    QTest::newRow("without contacts") << "lina" << 0;
    // Nobody signed in looks the same as an account without contacts: success code and null
    // record. The group query answers "failed" instead.
    QTest::newRow("nobody signed in") << "" << 0;
}

void tst_AppNet::mailList()
{
    QFETCH(QString, account);
    QFETCH(int, count);

    // An empty name signs out and still counts as success, so the row without an account passes
    // this line.
    QVERIFY(Net::signIn(account));
    app_net_mail_list_query(m_net);
    const Delivery d = waitFor(1);
    QCOMPARE(d.id, int(APP_NET_MAIL_LIST_QUERY_RESULT));
    QCOMPARE(d.code, int(APP_NET_HTTP_RESPONSE_SUCCESS));
    QCOMPARE(d.contacts.size(), count);
    // An empty list is a null record.
    QCOMPARE(d.nullData, count == 0);
    if (count) {
        const Contact& first = d.contacts.at(0);
        QCOMPARE(first.name, QStringLiteral("李娜"));
        QCOMPARE(first.phone, QStringLiteral("13800138002"));
        QCOMPARE(first.userid, 10002);
        QCOMPARE(first.isuser, 1);
        QCOMPARE(first.uid, 501);
        // The quotes belong to the name and are not taken off.
        QCOMPARE(d.contacts.at(3).name, QStringLiteral("\"Mama\""));
        QCOMPARE(d.contacts.at(3).isuser, 0);
    }
}

void tst_AppNet::overlongNamesAreCut()
{
    // 100 three-byte characters: 300 bytes, more than any name field holds.
    const QString longName = QString(100, QChar(0x5F20));
    const QJsonObject w{
        {"accounts",
         QJsonArray{QJsonObject{
             {"name", "long"},
             {"password", "p"},
             {"friends", QJsonArray{QJsonObject{{"id", 1}, {"name", longName}, {"nick", longName}, {"icon", "i"}}}},
             {"groups", QJsonArray{QJsonObject{{"id", 2}, {"name", longName}}}},
         }}}};
    // This world has one account, whose friend and group both bear the long name.
    QVERIFY(Net::loadWorld(QJsonDocument(w).toJson()));
    QVERIFY(Net::signIn(QStringLiteral("long")));
    app_net_organization_query(m_net);
    app_net_friend_member_query(m_net);
    waitFor(2);
    const QList<Delivery> all = deliveries();
    QCOMPARE(all.size(), 2);
    struct Expect {
        QString got;
        int capacity;
    };
    // The capacities are bytes. value(0) gives a blank Node when a list is empty, so a missing
    // node fails the comparison below instead of reading past the end.
    const Expect fields[] = {{all.at(0).nodes.value(0).name, 147},
                             {all.at(1).nodes.value(0).name, 67},
                             {all.at(1).nodes.value(0).nick, 163}};
    for (const Expect& f : fields) {
        // Whole characters only, as many as fit.
        QCOMPARE(f.got, QString(f.capacity / 3, QChar(0x5F20)));
    }
    QCOMPARE(all.at(1).nodes.value(0).icon, QStringLiteral("i"));
}

// Slot pushes arrive with five entries, the ones not given filled with empty texts. Ids 12, 13 and
// 14 bring a single text instead and leave the slots empty.
void tst_AppNet::pushes_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("slotTexts");
    QTest::addColumn<QStringList>("expectedSlots");
    QTest::addColumn<QString>("expectedText");

    QTest::newRow("friend text") << 0 << QStringList{"10002", "你好"} << QStringList{"10002", "你好", "", "", ""}
                                 << QString();
    QTest::newRow("group voice") << 3 << QStringList{"10002", "", "20001", "/var/voyanta/v.amr", "5"}
                                 << QStringList{"10002", "", "20001", "/var/voyanta/v.amr", "5"} << QString();
    // An id without a meaning of its own is delivered all the same, as five empty slots.
    QTest::newRow("unused id") << 8 << QStringList{} << QStringList{"", "", "", "", ""} << QString();
    QTest::newRow("send to car") << 12 << QStringList{"导航到: 天安门"} << QStringList{} << "导航到: 天安门";
    // Without a text the record is still there and its text is empty; pushes() checks that the
    // data is not null.
    QTest::newRow("flow warning") << 13 << QStringList{} << QStringList{} << "";
    QTest::newRow("flow limit") << 14 << QStringList{"limit"} << QStringList{} << "limit";
}

void tst_AppNet::pushes()
{
    QFETCH(int, id);
    QFETCH(QStringList, slotTexts);
    QFETCH(QStringList, expectedSlots);
    QFETCH(QString, expectedText);

    Net::push(id, slotTexts);
    const Delivery d = waitFor(1);
    QVERIFY(d.push);
    QCOMPARE(d.id, id);
    QVERIFY(!d.nullData);
    // Pushes, like answers, come on a thread other than the test's.
    QVERIFY(d.thread != QThread::currentThreadId());
    QCOMPARE(d.slotTexts, expectedSlots);
    QCOMPARE(d.text, expectedText);
}

void tst_AppNet::pushAndWaitReturnsAfterCallback()
{
    // Atomic because the observers count on the client thread while the test reads here.
    std::atomic<int> before{0}, after{0};
    // The first observer runs before the callback and the second after it. Both look at kind and
    // id, so other deliveries don't count.
    Net::setDeliveryObserver([&before](int kind, int id) { before += (kind == Net::Push && id == 12); },
                             [&after](int kind, int id) { after += (kind == Net::Push && id == 12); });
    QVERIFY(Net::pushAndWait(12, {"notice"}, 5000));
    // Read without waiting, since the call above returns after the callback has run.
    QCOMPARE(deliveryCount(), 1);
    QCOMPARE(before.load(), 1);
    // The second observer may run just after pushAndWait() has returned, so this count is waited
    // for; the first must have run already.
    QTRY_COMPARE(after.load(), 1);

    // Nobody attached: nothing to wait for.
    app_net_dettach(m_net);
    // Returns false without a session, and the count below shows that nothing was delivered.
    QCOMPARE(Net::pushAndWait(12, {"notice"}, 200), false);
    QCOMPARE(deliveryCount(), 1);
    // Gives cleanup() a live session to detach.
    QCOMPARE(app_net_attach(&m_net), 0);
}

// Sends four requests that carry a password and one that doesn't, then searches the request log
// and the captured log lines for the passwords and for the token from the login answer.
void tst_AppNet::requestLogMasksPasswords()
{
    // Starts before the first request, so the lines of all five are captured.
    VoyantaLogCapture capture;
    const QString password = QStringLiteral("Zw-2024-road");
    app_net_login_manual_request(m_net, "zhangwei", password.toUtf8().constData(), kVin);
    app_net_psword_verify_request(m_net, password.toUtf8().constData());
    app_net_create_new_user(m_net, kVin, "0123456789abcdef");
    app_net_login_backstage_request(m_net, kVin, "0123456789abcdef");
    app_net_bind_request(m_net, "A4C3F0851E27", kVin);
    waitFor(5);
    QCOMPARE(deliveryCount(), 5);
    // What follows the eight characters of "success:" is the token.
    const QString token = deliveries().at(0).text.mid(8);
    QVERIFY(!token.isEmpty());

    const QVariantList log = Net::requests();
    QCOMPARE(log.size(), 5);
    const QVariantMap login = log.at(0).toMap();
    QCOMPARE(login.value("call").toString(), QStringLiteral("app_net_login_manual_request"));
    // The mask has six stars whatever the length: 12 characters here and 16 in the third entry
    // look the same. Name and VIN stay readable.
    QCOMPARE(login.value("args").toStringList(), (QStringList{"zhangwei", "******", kVin}));
    QCOMPARE(log.at(1).toMap().value("args").toStringList(), QStringList{"******"});
    QCOMPARE(log.at(2).toMap().value("call").toString(), QStringLiteral("app_net_create_new_user"));
    QCOMPARE(log.at(2).toMap().value("args").toStringList(), (QStringList{kVin, "******"}));
    QCOMPARE(log.at(3).toMap().value("args").toStringList(), (QStringList{kVin, "******"}));
    QCOMPARE(log.at(4).toMap().value("args").toStringList(), (QStringList{"A4C3F0851E27", kVin}));

    // Neither the request log nor the client's own log lines hold a secret.
    const QString everything = QString::fromUtf8(QJsonDocument::fromVariant(log).toJson())
                               + capture.logs().join(QLatin1Char('\n'));
    // Makes sure that something was captured; with no lines at all the searches below would pass
    // without showing anything.
    QVERIFY(capture.logs(QStringLiteral("voyanta.platform.net")).size() >= 10);
    QVERIFY(!everything.contains(password));
    QVERIFY(!everything.contains(QLatin1String("0123456789abcdef")));
    QVERIFY(!everything.contains(token));

    Net::clearRequests();
    QVERIFY(Net::requests().isEmpty());
}

// The expected part is a piece of the message, in most rows the path to the bad value with list
// indexes from 0.
void tst_AppNet::worldLoading_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("errorPart"); // empty: accepted

    QTest::newRow("not JSON") << QByteArray("{accounts: [") << "world:";
    QTest::newRow("array at the top") << QByteArray("[]") << "not a JSON object";
    QTest::newRow("account without a name")
        << QByteArray(R"({"accounts":[{"password":"x"}]})") << "world.accounts[0].name";
    QTest::newRow("friend id not a number")
        << QByteArray(R"({"accounts":[{"name":"a","friends":[{"id":"x"}]}]})") << "world.accounts[0].friends[0].id";
    // 2 to the power of 32, the first value that 32 bits can't hold.
    QTest::newRow("id beyond 32 bits") << QByteArray(R"({"accounts":[{"name":"a","groups":[{"id":4294967296}]}]})")
                                       << "32-bit";
    // Accounts are found by name, so two of the same name could not be told apart.
    QTest::newRow("same account twice") << QByteArray(R"({"accounts":[{"name":"a"},{"name":"a"}]})") << "twice";
    QTest::newRow("negative latency") << QByteArray(R"({"latencyMs":-1})") << "latencyMs";
    QTest::newRow("bound phone not a text")
        << QByteArray(R"({"accounts":[{"name":"a","boundPhones":[5]}]})") << "boundPhones[0]";
    // The name's quote and semicolon are plain text, and "tbox", a key that the login doesn't
    // need, must still be in the world afterwards.
    QTest::newRow("minimal world, extra keys kept")
        << QByteArray(R"({"accounts":[{"name":"O'Brien; DROP TABLE x","password":"p"}],"tbox":{"up":true}})") << "";
}

void tst_AppNet::worldLoading()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, errorPart);

    const QJsonObject before = Net::world();
    QString error;
    const bool ok = Net::loadWorld(json, &error);
    if (!errorPart.isEmpty()) {
        QVERIFY(!ok);
        QVERIFY2(error.contains(errorPart), qPrintable(error));
        // A refused world changes nothing; the one loaded before stays whole.
        QCOMPARE(Net::world(), before);
        return;
    }
    QVERIFY2(ok, qPrintable(error));
    const QJsonObject now = Net::world();
    QCOMPARE(now.value("tbox").toObject().value("up").toBool(), true);
    // The JSON gave no latency, so 3 is the value filled in on loading. world() thus shows the
    // completed world and not the bare input.
    QCOMPARE(now.value("latencyMs").toInt(), 3);
    QCOMPARE(now.value("accounts").toArray().size(), 1);
    app_net_login_manual_request(m_net, "O'Brien; DROP TABLE x", "p", kVin);
    QVERIFY(waitFor(1).text.startsWith(QLatin1String("success")));
    // A new world ends sessions of accounts it no longer has.
    Net::loadDefaultWorld();
    // The account signed in above exists only in the small world, so its session ends with that
    // world.
    QCOMPARE(Net::signedInAccount(), QString());
}

void tst_AppNet::dettachStopsDeliveries()
{
    // Long enough that the answer is still queued when the session is detached.
    Net::setLatencyMs(300);
    QCOMPARE(app_net_flow_query_request(m_net), 0);
    QCOMPARE(Net::pendingCount(), 1);
    app_net_dettach(m_net);
    QCOMPARE(Net::pendingCount(), 0);
    // The dettached session takes no more requests.
    QCOMPARE(app_net_flow_query_request(m_net), -1);
    QCOMPARE(app_net_register_callback(m_net, onAnswer), -1);
    QTest::qWait(400); // past the latency: the dropped answer must not come
    QCOMPARE(deliveryCount(), 0);
    QCOMPARE(app_net_flow_query_request(nullptr), -1);
    QCOMPARE(app_net_attach(nullptr), -1);

    QCOMPARE(app_net_attach(&m_net), 0);
    // Callbacks belong to a session, so the new one needs its own. onPush is left out because no
    // push is made here.
    app_net_register_callback(m_net, onAnswer);
    Net::setLatencyMs(0);
    app_net_flow_query_request(m_net);
    // A total of one is right: the dropped answer was not counted and this is the first to arrive.
    QCOMPARE(waitFor(1).id, int(APP_NET_FLOW_QUERY_RESULT));
}

QTEST_GUILESS_MAIN(tst_AppNet)
#include "tst_appnet.moc"
