// What every fuzz target shares: the plug-in started once per process, as the
// head unit starts it, on a root of its own, with the stand-in platform; and a
// reader that cuts a fuzz input into the values a record is made of.
//
// The handlers run on the calling thread, which is the HMI thread here: that
// is where the blocking delivery runs them too, with the record valid for the
// whole call. Records are built in heap blocks of exactly their size, so that
// AddressSanitizer catches a read past a field or past a record.
#pragma once

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class CVoyantaCtrl;

namespace FuzzHost {

// Starts everything on the first call (root, stand-ins, controller).
CVoyantaCtrl* controller();

// Runs what the handlers set in motion (answers of the account client) so
// that nothing piles up between inputs.
void settle();

// Heap blocks that live until the end of one input.
class Arena
{
public:
    // A zeroed block of exactly `size` bytes.
    void* allocate(size_t size);
    template <typename T>
    T* make()
    {
        return static_cast<T*>(allocate(sizeof(T)));
    }
    // A NUL-terminated copy of `text` in a block of its own.
    const char* text(const QByteArray& text);

private:
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

// Takes values from the front of the input; past its end everything reads
// as zero or empty.
class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool atEnd() const { return m_pos >= m_size; }
    uint8_t byte();
    int32_t int32();
    // Up to the next NUL (consumed) or the end.
    QByteArray text();
    // Exactly `n` raw bytes (zeros past the end), for fixed-width fields that
    // need not hold a terminator.
    void fill(char* field, size_t n);
    // The rest of the input.
    QByteArray rest();

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace FuzzHost
