// Speech service (libapp-vr-speech.so.0): voice clip recording and playback.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Starts a recording; a recording already running is restarted.
void app_vr_speech_test_start(void);
// Ends the recording and writes it as a WAV file of the recording's length.
// Returns the file's path, owned by the service until the next recording;
// null when no recording was running or the file could not be written.
const char* app_vr_speech_test_stop(void);
// Plays the clip (path in Latin-1); returns when playback has ended (at
// once for a file that is not a readable WAV clip).
void app_vr_speech_test_play(const char* path);

#ifdef __cplusplus
}
#endif
