// Voice helper: records and plays voice clips through the speech service.
// Created together with the controller, which owns it; no state of its own
// beyond the process-wide playing flag.
#pragma once

#include <QObject>
#include <QString>

class CVoyantaSpeech : public QObject
{
    Q_OBJECT
public:
    static CVoyantaSpeech* instance();
    static void destroyInstance();

    void startSpeech();
    // Ends the recording; the recorded file's path, empty when the service
    // gave none.
    QString stopSpeech();
    // Plays the clip and returns when it has ended. While a clip plays,
    // another request starts nothing.
    void playSpeech(QString path);

    // True while a playback runs.
    static bool isPlaying();

private:
    CVoyantaSpeech();
    ~CVoyantaSpeech() override;

    static CVoyantaSpeech* s_instance;
};
