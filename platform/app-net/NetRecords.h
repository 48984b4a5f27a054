// Native answer and push records, built for one callback and freed right
// after it returns. Every node and every text is a heap block of its own, so
// a client that keeps a pointer past its callback reads freed memory (and a
// sanitizer build says so).
#pragma once

#include "NetWorld.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace AppNet {

// What the service answers to one request, before it is laid out natively.
struct Answer {
    enum Shape { Text, Organizations, Friends, Contacts, Nothing };
    int id = 0;   // login-callback id
    int code = 2; // response code
    Shape shape = Text;
    QString text; // result text (Text, Organizations, Friends)
    QVector<Group> groups;
    QVector<Friend> friends;
    QVector<Contact> contacts; // empty: the record is null
};

class NativeRecord
{
public:
    NativeRecord() = default;
    ~NativeRecord();
    NativeRecord(const NativeRecord&) = delete;
    NativeRecord& operator=(const NativeRecord&) = delete;

    static void buildAnswer(const Answer& answer, NativeRecord* out);
    // Push ids 0..11: slot array; 12: the text itself; 13, 14: a result record.
    static void buildPush(int id, const QStringList& slotTexts, NativeRecord* out);

    void* data() const { return m_data; }

private:
    void* allocate(size_t size);
    const char* copyText(const QString& text);

    void* m_data = nullptr;
    std::vector<void*> m_blocks;
};

// Copies UTF-8 into a fixed field, cut at a character boundary so that the
// field always holds valid, NUL-terminated UTF-8. Returns false when cut.
bool copyUtf8Field(char* field, size_t fieldSize, const QString& text);

} // namespace AppNet
