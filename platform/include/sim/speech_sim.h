// Control of the speech service stand-in (app-vr-speech). Tests and
// voyanta-sim only; the plug-in never includes this header.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace VoyantaSim {
namespace Speech {

// What a recording contains. By default silence; a tone of `hz`; or the
// samples of a PCM WAV file, repeated or cut to the recording's length. The
// world file (VOYANTA_WORLD) may name them too, under "speech":
// {"sourceFile": "clip.wav", "toneHz": 440}, a relative file name being taken
// from the world file's folder. A call here overrides the world.
void setTone(int hz);                       // 0: silence
void setSourceFile(const QString& wavPath); // empty: none

// What app_vr_speech_test_stop hands out, until set again: the recording
// (None); no path at all (NoPath); the path of a file that was never
// written (NoFile); the path of an empty file (Empty), as a service that
// recorded nothing may give.
enum class RecordFault { None, NoPath, NoFile, Empty };
void setRecordFault(RecordFault fault);
RecordFault recordFault();

// Folder the recordings are written to (under the root setting).
QString recordingsDir();
// Path of the last recording written, empty before the first.
QString lastRecording();
bool isRecording();

// Length in seconds of a PCM WAV clip, or -1 when the file is not one.
double clipSeconds(const QString& wavPath);

// Playback calls so far (paths as given, oldest first), and whether one is
// running now.
QStringList playedFiles();
bool isPlaying();

} // namespace Speech
} // namespace VoyantaSim
