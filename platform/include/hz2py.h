// Chinese-to-pinyin converter (libhz2py.so.0).
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Converts NUL-terminated UTF-8 text to pinyin: each Chinese character becomes
// its most common reading, lower case, without tone marks (u-umlaut written
// "v"), the syllables joined without separator; every other character,
// ASCII letters and digits included, is copied as it stands, and malformed
// UTF-8 bytes become '?'. Returns the number of strings produced (0 for a null
// text or when memory runs out, *out then NULL) and fills *out with a heap
// array of that many heap strings; the caller frees each string and the array
// with free(). The first string is the pinyin of the whole text, the second
// its initials (the first letter of each syllable and of each run of ASCII
// letters and digits).
// Example: "Zhang三 2" gives "Zhangsan 2" and "Zs2".
int hz2py(const char* utf8, char*** out);

#ifdef __cplusplus
}
#endif
