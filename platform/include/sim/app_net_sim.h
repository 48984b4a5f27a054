// Control of the account client stand-in (app-net) and of the simulated world
// it serves. Tests and voyanta-sim only; the plug-in never includes this header.
//
// Every function may be called from any thread, the HMI thread included: they
// change the world or queue work for the client thread and return at once.
// The one exception is pushAndWait(), which blocks (see there).
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtGlobal>

#include <functional>

namespace VoyantaSim {
namespace Net {

// --- the world ---------------------------------------------------------------
// A world is a JSON object:
//   { "accounts": [ { "name", "password",
//                     "friends":  [ {"id", "name", "nick", "icon"} ],
//                     "groups":   [ {"id", "name"} ],
//                     "contacts": [ {"id", "uid", "name", "phone", "userid", "isuser"} ],
//                     "boundPhones": [ "A4C3F0851E27", ... ] } ],
//     "carAccounts": [ {"name": <VIN>, "password"} ],   // created by the car itself
//     "vinPasswordPrefix": "",   // empty: the service uses VOYANTA_CAR_PASSWORD_PREFIX
//     "storedVin": "...",        // the VIN the head unit is expected to hold
//     "flow": {"usedMB", "totalMB"},
//     "latencyMs": 3 }
// Ids are 32-bit integers. Unknown keys are kept and returned by world().
// The first world is the file named by VOYANTA_WORLD, else the embedded default.

// Replaces the world. On error the world is unchanged, *error says why.
// Sessions of accounts that no longer exist end.
bool loadWorld(const QByteArray& json, QString* error = nullptr);
bool loadWorldFile(const QString& path, QString* error = nullptr);
void loadDefaultWorld();
// The world as it stands now (bound phones and car accounts changed by requests).
QJsonObject world();
// The phone of `account` uploads its contacts anew: they replace the
// account's contacts at the service (a JSON array of
// {"id", "uid", "name", "phone", "userid", "isuser"}, as in the world). The
// next contacts query answers with them. False, with *error saying why, for
// an unknown account or a broken list; the world is then unchanged.
bool setContacts(const QString& account, const QByteArray& contactsJson, QString* error = nullptr);

// --- pushes -------------------------------------------------------------------
// Queued on the client thread of every attached session, behind the answers
// already queued. Ids 0..11: the record is the array of slot texts (the
// chat push layout: at least five slots, missing ones empty). Id 12: the notice
// text slotTexts[0]. Ids 13, 14: a result record holding slotTexts[0] (unread).
void push(int id, const QStringList& slotTexts);
// As push(), then waits until the push callback has returned (true) or the
// time is up / nobody is attached (false). MUST NOT be called from the thread
// the plug-in lives on (the HMI thread): the plug-in's blocking delivery needs
// that thread, so the call would only end by its time-out. Returns false at
// once when called from the client thread itself.
bool pushAndWait(int id, const QStringList& slotTexts, int timeoutMs = 5000);

// --- faults -------------------------------------------------------------------
// Offline: every answer has response code 1 and changes nothing in the world.
void setOffline(bool offline);
bool isOffline();
// The next answer with this login-callback id gets this response code and text
// instead of the world's answer, and changes nothing in the world. A null text
// means what the client carries on failure: the message key for send results
// (ids 22-24), "failed" otherwise. Calls add up: two calls override two answers.
void failNext(int callbackId, int responseCode, const QString& text = QString());

// The next answer with this login-callback id is held back: its request stays
// accepted and unanswered (not counted by pendingCount()) until released.
// Calls add up. A session that ends drops what it holds.
void holdNext(int callbackId);
// Queues the held answers of this id, worked out from the world as it is when
// they are due; returns how many.
int releaseHeld(int callbackId);
// Drops the held answers of this id: they never come (the service took the
// requests and went quiet for good); the world does not change by them.
// Returns how many.
int dropHeld(int callbackId);
// Answers held back now.
int heldCount();
// The time from the acceptance of the last request answered under this id
// to the return of its callback (the client handled the answer), in ms; -1
// before the first. A held answer counts from its request too.
double lastAnswerMs(int callbackId);

// --- what the plug-in asked ------------------------------------------------------
// Every request, oldest first: QVariantMap {"call": function name, "args": QStringList}.
// Passwords are recorded as "******".
QVariantList requests();
void clearRequests();
// Every token the login answers handed out in this process, oldest first (the
// part after "success:"), for checks that no token reaches a log line.
QStringList issuedTokens();

// --- timing and state ---------------------------------------------------------------
void setLatencyMs(int ms);
int latencyMs();
// The user account signed in now (manual or automatic login), empty if none.
QString signedInAccount();
// The car account (VIN) signed in by the background login, empty if none.
QString signedInCar();
// Signs a user account in (or out, with an empty name) without a request, for
// tests that need a session but not the login flow. False if no such account.
bool signIn(const QString& account);
// Requests and pushes accepted but whose callback has not yet returned.
int pendingCount();

// --- delivery hooks (tests) ------------------------------------------------------------
enum DeliveryKind { LoginAnswer = 0, Push = 1 };
using DeliveryHook = std::function<void(int kind, int id)>;
// Called on the client thread right before a callback is called and right after
// it returned. Pass empty functions to remove them.
void setDeliveryObserver(DeliveryHook before, DeliveryHook after);

} // namespace Net
} // namespace VoyantaSim
