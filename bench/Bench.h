// Shared pieces of the benchmark program: options, timing, results.
//
// The program runs as a driver that starts one child process per measured
// scenario (the controller is a process-wide singleton, and a start-up can
// only be timed in a fresh process). A child prints "RESULT <key> <value>"
// lines on stdout; the driver collects them and prints the BENCH and TARGET
// lines.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <vector>

namespace Bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

// key=value arguments of a child.
class Args
{
public:
    explicit Args(const QStringList& arguments);
    QString text(const QString& key, const QString& fallback = QString()) const;
    int number(const QString& key, int fallback) const;

private:
    QMap<QString, QString> m_values;
};

// One result line for the driver.
void result(const char* key, double value);

// Path of the message database under the root setting.
QString databasePath();

class Sqlite;
// Directory rows (friends and groups, ids from kFirstDirectoryFriend and
// kFirstDirectoryGroup) and contacts; refill replaces the earlier ones in one
// transaction.
bool fillDirectory(Sqlite& db, int friends, int groups);
bool fillContacts(Sqlite& db, int contacts);
bool refillDirectory(Sqlite& db, int friends, int groups, int contacts);

// Children. Each returns the process exit code.
int buildDatabase(const Args& args);
int printSchema(const Args& args);
int measureConversationList(const Args& args);
int measureOpenConversation(const Args& args);
int measureLoadMore(const Args& args);
int measureDirectory(const Args& args);
int measureUsb(const Args& args);
int measureStartup(const Args& args);
int measurePushes(const Args& args);

// Ids the generated databases use.
namespace Ids {
constexpr int kFirstFriend = 20001; // conversation partners that are friends
constexpr int kFirstGroup = 30001;  // groups with a conversation
constexpr int kFirstDirectoryFriend = 40001;
constexpr int kFirstDirectoryGroup = 50001;
// The conversation that holds a tenth of the history (opened and paged).
constexpr int kBusyConversation = kFirstFriend;
} // namespace Ids

} // namespace Bench
