// Blocks of memory that end where a page ends, followed by a page that cannot
// be read (PROT_NONE): a record placed with `atEnd` makes any read past its
// last byte a fault, in a plain build as under AddressSanitizer, and whatever
// follows the record in memory can never be taken for a terminator.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class VoyantaGuardedMemory
{
public:
    VoyantaGuardedMemory() = default;
    VoyantaGuardedMemory(const VoyantaGuardedMemory&) = delete;
    VoyantaGuardedMemory& operator=(const VoyantaGuardedMemory&) = delete;
    ~VoyantaGuardedMemory()
    {
        for (const Mapping& m : m_mappings)
            ::munmap(m.base, m.length);
    }

    // `size` bytes whose last byte is the last readable one, filled with
    // `fill`; nullptr when the mapping failed. The start is aligned only to
    // `align`, so choose 1 for texts and alignof(T) for records.
    void* atEnd(size_t size, size_t align = 1, unsigned char fill = 0)
    {
        const size_t page = size_t(::sysconf(_SC_PAGESIZE));
        size_t offsetInPages = (size + align - 1) / align * align; // room for the block, rounded
        const size_t dataPages = (offsetInPages + page - 1) / page;
        const size_t length = (dataPages + 1) * page;
        void* base = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED)
            return nullptr;
        auto* guard = static_cast<unsigned char*>(base) + dataPages * page;
        if (::mprotect(guard, page, PROT_NONE) != 0) {
            ::munmap(base, length);
            return nullptr;
        }
        m_mappings.push_back({base, length});
        // The block ends at the guard; a start that `align` does not divide
        // moves back, leaving at most align - 1 readable bytes after the block.
        uintptr_t start = reinterpret_cast<uintptr_t>(guard) - size;
        start -= start % align;
        std::memset(reinterpret_cast<void*>(start), fill, size);
        return reinterpret_cast<void*>(start);
    }

    template <typename T>
    T* record(unsigned char fill = 0)
    {
        return static_cast<T*>(atEnd(sizeof(T), alignof(T), fill));
    }

    // A text with its terminator as the last readable byte.
    const char* text(const char* bytes, size_t length)
    {
        auto* block = static_cast<char*>(atEnd(length + 1));
        if (!block)
            return nullptr;
        std::memcpy(block, bytes, length);
        block[length] = '\0';
        return block;
    }

    // A chat push record: one pointer per text of `texts` (a list of
    // QByteArray or the like), each text placed with `text`, then the null
    // that ends the record as the last readable pointer. nullptr when the
    // record's mapping failed; a slot whose text could not be mapped is null.
    template <typename Texts>
    const char** pushRecord(const Texts& texts)
    {
        const size_t length = size_t(texts.size());
        auto** record = static_cast<const char**>(atEnd(sizeof(char*) * (length + 1), alignof(char*)));
        if (!record)
            return nullptr;
        for (size_t i = 0; i < length; ++i)
            record[i] = text(texts[i].constData(), size_t(texts[i].size()));
        record[length] = nullptr;
        return record;
    }

private:
    struct Mapping {
        void* base;
        size_t length;
    };
    std::vector<Mapping> m_mappings;
};
