#include "VoyantaAnswerQueue.h"

#include <algorithm>

void VoyantaAnswerQueue::expect(const Request& request)
{
    m_waiting[request.id].append(request);
}

bool VoyantaAnswerQueue::take(int id, Request* request)
{
    auto it = m_waiting.find(id);
    if (it == m_waiting.end() || it->isEmpty())
        return false;
    *request = it->takeFirst();
    return true;
}

QList<VoyantaAnswerQueue::Request> VoyantaAnswerQueue::takeOverdue(qint64 now)
{
    QList<Request> overdue;
    for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
        // Later requests of an identifier are never due before earlier ones.
        while (!it->isEmpty() && it->first().due <= now)
            overdue.append(it->takeFirst());
    }
    std::sort(overdue.begin(), overdue.end(), [](const Request& a, const Request& b) { return a.due < b.due; });
    return overdue;
}

qint64 VoyantaAnswerQueue::nextDue() const
{
    qint64 next = std::numeric_limits<qint64>::max();
    for (const QList<Request>& list : m_waiting) {
        if (!list.isEmpty())
            next = std::min(next, list.first().due);
    }
    return next;
}
