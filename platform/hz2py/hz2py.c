/* Chinese-to-pinyin converter: each Han character with a Mandarin reading
 * becomes its customary syllable (lower case, no tone marks), every other
 * character is copied as it stands. Malformed UTF-8 bytes become '?', so the
 * output is always valid UTF-8. */
#include "hz2py.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

/* The generated reading table (hz2py_table.c). Hidden: the library offers
 * hz2py() alone, like the maker's. */
#define HZ2PY_TABLE extern __attribute__((visibility("hidden")))
HZ2PY_TABLE const size_t hz2py_syllable_count;
HZ2PY_TABLE const char* const hz2py_syllables[];
HZ2PY_TABLE const size_t hz2py_code_count;
HZ2PY_TABLE const uint32_t hz2py_codes[];
HZ2PY_TABLE const uint16_t hz2py_code_syllable[];

typedef struct {
    char* data;
    size_t length;
    size_t capacity;
} buffer_t;

static int buffer_append(buffer_t* buffer, const char* bytes, size_t count)
{
    if (buffer->length + count + 1 > buffer->capacity) {
        size_t capacity = buffer->capacity ? buffer->capacity : 32;
        while (buffer->length + count + 1 > capacity)
            capacity *= 2;
        char* grown = realloc(buffer->data, capacity);
        if (!grown)
            return -1;
        buffer->data = grown;
        buffer->capacity = capacity;
    }
    memcpy(buffer->data + buffer->length, bytes, count);
    buffer->length += count;
    buffer->data[buffer->length] = '\0';
    return 0;
}

/* Decodes one UTF-8 sequence at `text`; returns its length, or 0 when the
 * bytes there are not a well-formed sequence (overlong forms, surrogates and
 * values above U+10FFFF included). */
static size_t decode_utf8(const unsigned char* text, uint32_t* code)
{
    unsigned char lead = text[0];
    size_t length;
    uint32_t value;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000) || value > 0x10FFFF
        || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *code = value;
    return length;
}

static const char* reading_of(uint32_t code)
{
    size_t low = 0;
    size_t high = hz2py_code_count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        if (hz2py_codes[middle] < code)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < hz2py_code_count && hz2py_codes[low] == code) {
        uint16_t syllable = hz2py_code_syllable[low];
        if (syllable < hz2py_syllable_count)
            return hz2py_syllables[syllable];
    }
    return NULL;
}

int hz2py(const char* utf8, char*** out)
{
    if (!out)
        return 0;
    *out = NULL;
    if (!utf8)
        return 0;

    buffer_t whole = {NULL, 0, 0};
    buffer_t initials = {NULL, 0, 0};
    int failed = buffer_append(&whole, "", 0) || buffer_append(&initials, "", 0);

    /* A run of ASCII letters and digits is one word of the initials. */
    int in_word = 0;
    const unsigned char* cursor = (const unsigned char*)utf8;
    while (!failed && *cursor) {
        uint32_t code = 0;
        size_t length = decode_utf8(cursor, &code);
        if (length == 0) {
            failed = buffer_append(&whole, "?", 1);
            in_word = 0;
            cursor += 1;
            continue;
        }
        const char* reading = code >= 0x80 ? reading_of(code) : NULL;
        if (reading) {
            failed = buffer_append(&whole, reading, strlen(reading))
                     || buffer_append(&initials, reading, 1);
            in_word = 0;
        } else {
            failed = buffer_append(&whole, (const char*)cursor, length);
            int alnum = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')
                        || (code >= '0' && code <= '9');
            if (!failed && alnum && !in_word)
                failed = buffer_append(&initials, (const char*)cursor, 1);
            in_word = alnum;
        }
        cursor += length;
    }

    char** strings = failed ? NULL : malloc(2 * sizeof(char*));
    if (!strings) {
        free(whole.data);
        free(initials.data);
        return 0;
    }
    strings[0] = whole.data;
    strings[1] = initials.data;
    *out = strings;
    return 2;
}
