// Requests whose answers change the signed-in user's state (the phone list,
// the password check, bind and unbind, the automatic-login look-ups, the
// directory and contacts queries), kept
// until their answers come, oldest first per answer identifier. The client
// answers the requests of one identifier in the order they went out, and an
// answer names neither its request nor its session: the queue tells which
// request an answer belongs to, so that an answer of an earlier session is
// recognised and a bind answer marks the phone its request named.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <limits>

class VoyantaAnswerQueue
{
public:
    struct Request {
        int id = 0;          // the answer's login-callback identifier
        quint64 session = 0; // the session the request was sent in
        QString mac;         // the phone it names (bind, unbind, password check)
        bool bind = false;   // password check: a bind follows, else an unbind
        qint64 due = 0;      // monotonic ms after which no answer is expected
    };

    void expect(const Request& request);
    // The oldest request waiting for an answer of `id`; false when none waits.
    bool take(int id, Request* request);
    // The requests whose time is up at `now`, oldest first, taken out.
    QList<Request> takeOverdue(qint64 now);
    // The earliest time one is due (max when none waits).
    qint64 nextDue() const;

private:
    QHash<int, QList<Request>> m_waiting;
};
