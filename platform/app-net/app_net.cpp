// Account client stand-in. Each attached session has one client thread that
// answers the session's requests in order, after the world's latency, and
// delivers the pushes queued through the control header. Answers are computed
// from the simulated world on that thread; callbacks are always called from it,
// never from the caller's thread and never while our lock is held (the client
// may be calling us from its callback, or from the thread it waits on).
#include "app_net.h"
#include "sim/app_net_sim.h"

#include "NetAnswers.h"
#include "NetRecords.h"
#include "NetWorld.h"

#include <QFile>
#include <QLoggingCategory>
#include <QThread>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The default threshold is warning, so the debug lines about requests and deliveries appear once
// the category is enabled for debug.
Q_LOGGING_CATEGORY(lcAppNet, "voyanta.platform.net", QtWarningMsg)

using namespace AppNet;
using Clock = std::chrono::steady_clock;

namespace {

// Lets a caller wait until a queued job's callback has returned.
struct Completion {
    // Sessions whose copy of the push is still outstanding. Guarded by Service::mutex, like the
    // queues.
    int remaining = 0;
};

struct Job {
    bool isPush = false;
    Request request; // answers
    int pushId = 0;  // pushes
    QStringList slotTexts;
    Clock::time_point due;
    Clock::time_point asked; // answers: when the request was accepted
    // Null for answers and for pushes nobody waits on. Shared between the waiting caller and the
    // queues, so it stays alive if the caller times out first.
    std::shared_ptr<Completion> completion;
};

struct InjectedFailure {
    int code = APP_NET_HTTP_RESPONSE_ERROR;
    QString text;
};

} // namespace

// One attached client. Its fields are guarded by Service::mutex, not by a lock of its own.
// app_net_attach() creates it, and either app_net_dettach() or, when orphaned, the worker itself
// deletes it.
struct app_net {
    std::thread worker;
    std::condition_variable wake;
    std::condition_variable finishedCv;
    std::deque<Job> queue;
    std::deque<Job> held; // answers held back by holdNext(), in request order
    // Jobs taken off the queue whose delivery has not ended; 0 or 1, as a session has a single
    // worker.
    int inFlight = 0;
    // stopping is the request to end, set by app_net_dettach(); finished is the worker's reply
    // that it has emptied its queues and needs the lock no further.
    bool stopping = false;
    bool finished = false;
    bool orphaned = false; // dettach gave up waiting; the worker frees the session
    std::thread::id workerId;
    app_net_login_callback loginCallback = nullptr;
    app_net_mqtt_callback mqttCallback = nullptr;
};

namespace {

struct Service {
    std::mutex mutex;
    std::condition_variable delivered; // a job with a completion finished
    bool worldReady = false;
    World world;
    Sessions sessions;
    bool offline = false;
    QHash<int, std::deque<InjectedFailure>> failNext;
    QHash<int, int> holdNext; // answers of the id still to hold back
    QVariantList requests;
    std::vector<app_net*> attached;
    VoyantaSim::Net::DeliveryHook before;
    VoyantaSim::Net::DeliveryHook after;
    QHash<int, double> answerMs; // by answer id: request accepted to its callback returned, the last one
};

Service& service()
{
    // Never destroyed, so a worker still running at process exit does not meet a dead mutex. The
    // language makes the first initialization thread-safe.
    static Service* s = new Service; // lives for the process, like the real client
    return *s;
}

// The first world: the file VOYANTA_WORLD names, else the embedded default.
void ensureWorld(Service& s)
{
    if (s.worldReady)
        return;
    // Set before loading, so the file is tried once and a broken one is not read again on each
    // request. loadWorld() sets it too, and the environment variable is then not consulted.
    s.worldReady = true;
    const QString path = qEnvironmentVariable("VOYANTA_WORLD");
    if (!path.isEmpty()) {
        QFile file(path);
        QString error;
        if (!file.open(QIODevice::ReadOnly))
            error = file.errorString();
        else if (World::fromJson(file.readAll(), &s.world, &error))
            return;
        qCWarning(lcAppNet).noquote() << "app-net: world file" << path << "not used:" << error
                                      << "- serving the default world";
    }
    QString error;
    if (!World::fromJson(defaultWorldJson(), &s.world, &error))
        qCWarning(lcAppNet).noquote() << "app-net: default world broken:" << error;
}

// Compares addresses and does not read through handle, so null or a pointer no longer in the list
// simply gives false.
bool isAttached(const Service& s, const app_net* handle)
{
    return handle && std::find(s.attached.begin(), s.attached.end(), handle) != s.attached.end();
}

// Ends sessions whose account vanished with a new world.
void dropStaleSessions(Service& s)
{
    // Goes by name alone: a session survives a new world that still has the account, even with a
    // different password.
    if (!s.sessions.user.isEmpty() && !s.world.account(s.sessions.user))
        s.sessions.user.clear();
    if (!s.sessions.car.isEmpty() && !s.world.carAccount(s.sessions.car))
        s.sessions.car.clear();
}

// Makes a copy, so the client may reuse its buffer as soon as the request call returns. Null
// becomes an empty text.
QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

int accept(app_net* handle, Request request)
{
    Service& s = service();
    QStringList logged;
    for (int i = 0; i < request.values.size(); ++i)
        logged.append(isSecretArg(request.call, i) ? QStringLiteral("******") : request.values.at(i));

    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isAttached(s, handle) || handle->stopping) {
        qCWarning(lcAppNet).noquote() << "app-net:" << callName(request.call) << "refused: no session";
        return -1;
    }
    ensureWorld(s);
    s.requests.append(QVariantMap{{QStringLiteral("call"), QString::fromLatin1(callName(request.call))},
                                  {QStringLiteral("args"), logged}});
    qCDebug(lcAppNet).noquote() << "app-net: request" << callName(request.call) << logged.join(QLatin1String(", "));
    if (answerId(request.call) < 0)
        return 0;
    Job job;
    job.request = std::move(request);
    job.asked = Clock::now();
    job.due = job.asked + std::chrono::milliseconds(s.world.latencyMs);
    handle->queue.push_back(std::move(job));
    handle->wake.notify_all();
    return 0;
}

// Runs when the answer is due, so it sees the world and sign-in state of that moment, not of the
// request. Being offline comes first and leaves injected failures unspent for later.
Answer answerFor(Service& s, const Request& request)
{
    const int id = answerId(request.call);
    if (s.offline)
        return failure(request, APP_NET_HTTP_RESPONSE_UNREACHABLE, QString());
    auto it = s.failNext.find(id);
    if (it != s.failNext.end() && !it->empty()) {
        // Copied before pop_front(), which destroys the entry. The emptied deque stays in the
        // hash, hence the empty() test above.
        const InjectedFailure injected = it->front();
        it->pop_front();
        return failure(request, injected.code, injected.text);
    }
    return evaluate(s.world, s.sessions, request);
}

void runWorker(app_net* session)
{
    Service& s = service();
    std::unique_lock<std::mutex> lock(s.mutex);
    while (!session->stopping) {
        if (session->queue.empty()) {
            session->wake.wait(lock);
            continue;
        }
        const Clock::time_point due = session->queue.front().due;
        if (Clock::now() < due) {
            session->wake.wait_until(lock, due);
            continue;
        }
        Job job = std::move(session->queue.front());
        session->queue.pop_front();
        if (!job.isPush) {
            const int id = answerId(job.request.call);
            auto hold = s.holdNext.find(id);
            if (hold != s.holdNext.end() && hold.value() > 0) {
                // Accepted, and left unanswered until it is released.
                --hold.value();
                qCDebug(lcAppNet).noquote() << "app-net: answer" << id << "held back";
                session->held.push_back(std::move(job));
                continue;
            }
        }
        ++session->inFlight;

        NativeRecord record;
        int kind = VoyantaSim::Net::Push;
        int id = job.pushId;
        int code = 0;
        QString logText;
        if (job.isPush) {
            NativeRecord::buildPush(job.pushId, job.slotTexts, &record);
        } else {
            ensureWorld(s);
            const Answer answer = answerFor(s, job.request);
            kind = VoyantaSim::Net::LoginAnswer;
            id = answer.id;
            code = answer.code;
            logText = redactedText(answer);
            NativeRecord::buildAnswer(answer, &record);
        }
        // Copy what the delivery needs, then let go of the lock: the client's
        // handler may call us (new requests, the control header) while we wait.
        const app_net_login_callback loginCallback = session->loginCallback;
        const app_net_mqtt_callback mqttCallback = session->mqttCallback;
        const VoyantaSim::Net::DeliveryHook before = s.before;
        const VoyantaSim::Net::DeliveryHook after = s.after;
        lock.unlock();

        if (job.isPush) {
            if (mqttCallback) {
                qCDebug(lcAppNet).noquote() << "app-net: push" << id;
                if (before)
                    before(kind, id);
                mqttCallback(static_cast<app_net_mqtt_callback_message_id>(id), record.data());
                if (after)
                    after(kind, id);
            } else {
                qCWarning(lcAppNet).noquote() << "app-net: push" << id << "dropped: no push callback registered";
            }
        } else if (loginCallback) {
            qCDebug(lcAppNet).noquote() << "app-net: answer" << id << "code" << code << logText;
            if (before)
                before(kind, id);
            loginCallback(static_cast<app_net_login_callback_message_id>(id),
                          static_cast<app_net_http_response_code>(code), record.data());
            if (after)
                after(kind, id);
        } else {
            qCWarning(lcAppNet).noquote() << "app-net: answer" << id << "dropped: no login callback registered";
        }

        const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - job.asked).count();
        lock.lock();
        if (!job.isPush)
            s.answerMs.insert(id, tookMs);
        --session->inFlight;
        if (job.completion && --job.completion->remaining == 0)
            s.delivered.notify_all();
    }
    if (!session->queue.empty())
        qCDebug(lcAppNet).noquote() << "app-net: session ends," << session->queue.size() << "queued jobs dropped";
    for (Job& job : session->queue) {
        if (job.completion && --job.completion->remaining == 0)
            s.delivered.notify_all();
    }
    session->queue.clear();
    session->held.clear();
    session->finished = true;
    const bool orphaned = session->orphaned;
    session->finishedCv.notify_all();
    lock.unlock();
    if (orphaned) {
        delete session;
    }
}

// Queues one copy for each attached session. The caller must hold the lock. Returns null both when
// no session took the push and when no completion was wanted, so the result means something only
// with wantCompletion.
std::shared_ptr<Completion> queuePush(Service& s, int id, const QStringList& slotTexts, bool wantCompletion)
{
    std::shared_ptr<Completion> completion;
    if (wantCompletion)
        completion = std::make_shared<Completion>();
    int queued = 0;
    for (app_net* session : s.attached) {
        if (session->stopping)
            continue;
        Job job;
        job.isPush = true;
        job.pushId = id;
        job.slotTexts = slotTexts;
        // Pushes carry no latency, though they still wait behind earlier jobs.
        job.due = Clock::now();
        job.completion = completion;
        session->queue.push_back(std::move(job));
        session->wake.notify_all();
        ++queued;
    }
    // Setting the count after the loop works because the lock is held throughout: no worker can
    // count down before it is set.
    if (completion)
        completion->remaining = queued;
    if (queued == 0)
        qCWarning(lcAppNet).noquote() << "app-net: push" << id << "dropped: no session attached";
    return queued ? completion : nullptr;
}

// Checks the workers of the whole attached list, since a push goes to each session and a blocked
// worker could not deliver its own copy.
bool onClientThread(const Service& s)
{
    const std::thread::id me = std::this_thread::get_id();
    for (const app_net* session : s.attached) {
        if (session->workerId == me)
            return true;
    }
    return false;
}

} // namespace

// --- set-up -------------------------------------------------------------------

extern "C" int app_net_attach(app_net_t** handle)
{
    if (!handle)
        return -1;
    Service& s = service();
    auto* session = new app_net;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        ensureWorld(s);
        s.attached.push_back(session);
        // Started under the lock, which the worker must take first, so it cannot run a job before
        // workerId is set.
        session->worker = std::thread(runWorker, session);
        session->workerId = session->worker.get_id();
    }
    *handle = session;
    qCDebug(lcAppNet).noquote() << "app-net: attached";
    return 0;
}

// Ends a session and normally returns after its thread is gone. An unknown or already detached
// handle is ignored. If it gives up after three seconds, or is called from the session's own
// callback, a delivery may still be in progress on return.
extern "C" void app_net_dettach(app_net_t* handle)
{
    Service& s = service();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!isAttached(s, handle))
        return;
    // Taken off the list first, so new requests are refused and new pushes pass this session by
    // while it winds down.
    s.attached.erase(std::find(s.attached.begin(), s.attached.end(), handle));
    handle->stopping = true;
    handle->wake.notify_all();
    // A thread cannot join itself, so the worker is detached and deletes the session at its end.
    if (std::this_thread::get_id() == handle->workerId) {
        // Called from our own callback: the thread ends after it returns.
        handle->orphaned = true;
        handle->worker.detach();
        return;
    }
    // A worker blocked in a delivery to this very thread would never finish;
    // give up waiting then and let the worker free the session when it can.
    if (!handle->finishedCv.wait_for(lock, std::chrono::seconds(3), [handle] { return handle->finished; })) {
        handle->orphaned = true;
        handle->worker.detach();
        qCWarning(lcAppNet).noquote() << "app-net: dettach: client thread still delivering, left to finish";
        return;
    }
    // finished is set, so the worker has no more use for the mutex. Joining before the delete
    // covers its last steps and leaves the std::thread no longer joinable, as its destructor
    // demands.
    lock.unlock();
    handle->worker.join();
    delete handle;
    qCDebug(lcAppNet).noquote() << "app-net: dettached";
}

// Takes effect from the next delivery; one already running keeps the callback it copied. Passing
// null unregisters, and later answers are then dropped with a warning.
extern "C" int app_net_register_callback(app_net_t* handle, app_net_login_callback callback)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isAttached(s, handle))
        return -1;
    handle->loginCallback = callback;
    return 0;
}

extern "C" int app_net_mqtt_register_callback(app_net_t* handle, app_net_mqtt_callback callback)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!isAttached(s, handle))
        return -1;
    handle->mqttCallback = callback;
    return 0;
}

// --- requests -------------------------------------------------------------------

namespace {
// values holds the arguments as text, in the order used for logging and masking. Callers fill in
// kind, id or seconds afterwards where the call has such numbers.
Request make(Call call, QStringList values = {})
{
    Request r;
    r.call = call;
    r.values = std::move(values);
    return r;
}
} // namespace

extern "C" int app_net_login_manual_request(app_net_t* handle, const char* name, const char* password, const char* vin)
{
    return accept(handle, make(Call::LoginManual, {text(name), text(password), text(vin)}));
}

extern "C" int app_net_bind_check_request(app_net_t* handle, const char* mac, const char* vin)
{
    return accept(handle, make(Call::BindCheck, {text(mac), text(vin)}));
}

extern "C" int app_net_user_list_request(app_net_t* handle, const char* mac, const char* vin)
{
    return accept(handle, make(Call::UserList, {text(mac), text(vin)}));
}

extern "C" int app_net_login_auto_request(app_net_t* handle, const char* user_name, const char* mac, const char* vin)
{
    return accept(handle, make(Call::LoginAuto, {text(user_name), text(mac), text(vin)}));
}

extern "C" int app_net_login_backstage_request(app_net_t* handle, const char* vin, const char* password)
{
    return accept(handle, make(Call::LoginBackstage, {text(vin), text(password)}));
}

extern "C" int app_net_create_new_user(app_net_t* handle, const char* vin, const char* password)
{
    return accept(handle, make(Call::CreateNewUser, {text(vin), text(password)}));
}

extern "C" int app_net_logout_request(app_net_t* handle, int kind)
{
    // The number travels twice, as text for the request log and in r.kind as an integer.
    Request r = make(Call::Logout, {QString::number(kind)});
    r.kind = kind;
    return accept(handle, std::move(r));
}

extern "C" int app_net_bt_bind_list_request(app_net_t* handle, const char* vin)
{
    return accept(handle, make(Call::BindList, {text(vin)}));
}

extern "C" int app_net_psword_verify_request(app_net_t* handle, const char* password)
{
    return accept(handle, make(Call::PasswordVerify, {text(password)}));
}

extern "C" int app_net_bind_request(app_net_t* handle, const char* mac, const char* vin)
{
    return accept(handle, make(Call::Bind, {text(mac), text(vin)}));
}

extern "C" int app_net_unbind_request(app_net_t* handle, const char* mac, const char* vin)
{
    return accept(handle, make(Call::Unbind, {text(mac), text(vin)}));
}

extern "C" int app_net_flow_query_request(app_net_t* handle)
{
    return accept(handle, make(Call::FlowQuery));
}

extern "C" int app_net_set_carnet_switch_notice(app_net_t* handle, int data_off)
{
    Request r = make(Call::CarnetSwitchNotice, {QString::number(data_off)});
    r.kind = data_off;
    return accept(handle, std::move(r));
}

extern "C" int app_net_mail_list_query(app_net_t* handle)
{
    return accept(handle, make(Call::MailList));
}

extern "C" int app_net_organization_query(app_net_t* handle)
{
    return accept(handle, make(Call::Organization));
}

extern "C" int app_net_friend_member_query(app_net_t* handle)
{
    return accept(handle, make(Call::FriendMember));
}

namespace {
// Puts the target in front of the message's own values. The id is prepended first so that the kind
// ends up before it: kind 1, id 42 and {"hi", "k"} give {"1", "42", "hi", "k"}.
Request sendRequest(Call call, int target_kind, int target_id, QStringList values)
{
    values.prepend(QString::number(target_id));
    values.prepend(QString::number(target_kind));
    Request r = make(call, std::move(values));
    r.kind = target_kind;
    r.id = target_id;
    return r;
}
} // namespace

extern "C" int app_net_send_text_message(app_net_t* handle, int target_kind, int target_id, const char* text_,
                                         const char* key)
{
    return accept(handle, sendRequest(Call::SendText, target_kind, target_id, {text(text_), text(key)}));
}

extern "C" int app_net_send_picture_message(app_net_t* handle, int target_kind, int target_id, const char* file_path,
                                            const char* key)
{
    return accept(handle, sendRequest(Call::SendPicture, target_kind, target_id, {text(file_path), text(key)}));
}

extern "C" int app_net_send_music_message(app_net_t* handle, int target_kind, int target_id, const char* file_path,
                                          int seconds, const char* key)
{
    // Five values here: kind, id, path, seconds, key. The key sits one place later than in the
    // text and picture messages.
    Request r = sendRequest(Call::SendMusic, target_kind, target_id,
                            {text(file_path), QString::number(seconds), text(key)});
    r.seconds = seconds;
    return accept(handle, std::move(r));
}

extern "C" int app_net_send_frind_sms(app_net_t* handle, int user_id, const char* text_)
{
    Request r = make(Call::SendSms, {QString::number(user_id), text(text_)});
    r.id = user_id;
    return accept(handle, std::move(r));
}

extern "C" int app_net_send2car_response(app_net_t* handle, const char* notice)
{
    return accept(handle, make(Call::Send2CarResponse, {text(notice)}));
}

// --- control -----------------------------------------------------------------------

namespace VoyantaSim {
namespace Net {

// Parses before taking the lock, so a slow or broken document neither blocks the workers nor
// disturbs the world in use. Requests already queued are answered from the new world; offline
// state, injected failures and holds stay as they are.
bool loadWorld(const QByteArray& json, QString* error)
{
    World parsed;
    QString why;
    if (!World::fromJson(json, &parsed, &why)) {
        qCWarning(lcAppNet).noquote() << "app-net: world refused:" << why;
        if (error)
            *error = why;
        return false;
    }
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.world = parsed;
    s.worldReady = true;
    dropStaleSessions(s);
    return true;
}

// Open errors are prefixed with the file path; parse errors come from loadWorld() and name the
// place inside the document instead.
bool loadWorldFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = path + QStringLiteral(": ") + file.errorString();
        return false;
    }
    return loadWorld(file.readAll(), error);
}

void loadDefaultWorld()
{
    QString error;
    if (!loadWorld(defaultWorldJson(), &error))
        qCWarning(lcAppNet).noquote() << "app-net: default world broken:" << error;
}

QJsonObject world()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    ensureWorld(s);
    return s.world.toJson();
}

bool setContacts(const QString& account, const QByteArray& contactsJson, QString* error)
{
    QVector<Contact> contacts;
    QString why;
    if (World::contactsFromJson(contactsJson, &contacts, &why)) {
        Service& s = service();
        std::lock_guard<std::mutex> lock(s.mutex);
        ensureWorld(s);
        if (Account* a = s.world.account(account)) {
            a->contacts = contacts;
            return true;
        }
        why = QStringLiteral("no account \"%1\"").arg(account);
    }
    qCWarning(lcAppNet).noquote() << "app-net: contacts refused:" << why;
    if (error)
        *error = why;
    return false;
}

void push(int id, const QStringList& slotTexts)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    queuePush(s, id, slotTexts, false);
}

bool pushAndWait(int id, const QStringList& slotTexts, int timeoutMs)
{
    Service& s = service();
    std::unique_lock<std::mutex> lock(s.mutex);
    // The client thread would be waiting for itself, so the call is refused before anything is
    // queued.
    if (onClientThread(s)) {
        qCWarning(lcAppNet).noquote() << "app-net: pushAndWait from the client thread would never return";
        return false;
    }
    const std::shared_ptr<Completion> completion = queuePush(s, id, slotTexts, true);
    if (!completion)
        return false;
    // Waiting releases the lock so that the workers can deliver. The condition is shared by all
    // waiters, so each tests its own completion. A negative timeout counts as 0 and checks once.
    // After a timeout the push stays queued and may still arrive.
    return s.delivered.wait_for(lock, std::chrono::milliseconds(qMax(0, timeoutMs)),
                                [&completion] { return completion->remaining == 0; });
}

void setOffline(bool offline)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Applies to answers not yet evaluated, including requests accepted earlier. Pushes are
    // delivered regardless.
    s.offline = offline;
}

bool isOffline()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.offline;
}

void failNext(int callbackId, int responseCode, const QString& text)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Calls add up: two calls for one id fail its next two answers, each with its own code and
    // text.
    s.failNext[callbackId].push_back(InjectedFailure{responseCode, text});
}

void holdNext(int callbackId)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.holdNext[callbackId];
}

// Returns how many answers went back to the queues, not how many have been delivered. They are
// evaluated afresh when their turn comes.
int releaseHeld(int callbackId)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    int released = 0;
    for (app_net* session : s.attached) {
        // Answered behind what is queued, in the order they were held.
        for (auto it = session->held.begin(); it != session->held.end();) {
            if (answerId(it->request.call) != callbackId) {
                ++it;
                continue;
            }
            it->due = Clock::now();
            session->queue.push_back(std::move(*it));
            // erase() returns the entry after the removed one, so the loop must not advance as
            // well.
            it = session->held.erase(it);
            ++released;
        }
        session->wake.notify_all();
    }
    return released;
}

double lastAnswerMs(int callbackId)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.answerMs.value(callbackId, -1.0);
}

int dropHeld(int callbackId)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    int dropped = 0;
    for (app_net* session : s.attached) {
        const auto before = session->held.size();
        session->held.erase(std::remove_if(session->held.begin(), session->held.end(),
                                           [callbackId](const Job& job) {
                                               return answerId(job.request.call) == callbackId;
                                           }),
                            session->held.end());
        dropped += int(before - session->held.size());
    }
    return dropped;
}

int heldCount()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const app_net* session : s.attached)
        n += static_cast<int>(session->held.size());
    return n;
}

QVariantList requests()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.requests;
}

QStringList issuedTokens()
{
    // Qualified on purpose: the plain name would find this function itself and recurse without
    // end.
    return AppNet::issuedTokens();
}

void clearRequests()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.requests.clear();
}

void setLatencyMs(int ms)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Load the world first, or the first load would come later and overwrite the value set here.
    // The bounds match those fromJson() enforces.
    ensureWorld(s);
    s.world.latencyMs = qBound(0, ms, 600000);
}

int latencyMs()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    ensureWorld(s);
    return s.world.latencyMs;
}

QString signedInAccount()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.sessions.user;
}

QString signedInCar()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.sessions.car;
}

// Sets the user directly, with no password, request or callback. An empty name signs out; an
// unknown one returns false and keeps the current user.
bool signIn(const QString& account)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    ensureWorld(s);
    if (!account.isEmpty() && !s.world.account(account))
        return false;
    s.sessions.user = account;
    return true;
}

// Queued jobs plus those being delivered. Held answers are left out; heldCount() has them.
// Detached sessions still winding down are not counted either.
int pendingCount()
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const app_net* session : s.attached)
        n += static_cast<int>(session->queue.size()) + session->inFlight;
    return n;
}

// Both hooks change together under the lock. They are called on a client thread without it, so a
// hook may use the control functions.
void setDeliveryObserver(DeliveryHook before, DeliveryHook after)
{
    Service& s = service();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.before = std::move(before);
    s.after = std::move(after);
}

} // namespace Net
} // namespace VoyantaSim
