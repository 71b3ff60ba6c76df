#pragma once

// A PCM WAV file written while its samples arrive: the header goes first with zero sizes and is
// completed by `finish`, so a recording that never finishes is recognisably incomplete.

#include <QByteArray>
#include <QFile>
#include <QString>

struct WavFormat {
    int sampleRate = 16000;
    int channels = 1;
    int bitsPerSample = 16;
};

// The 44-byte header of a PCM WAV file holding `dataBytes` bytes of samples.
QByteArray wavHeader(const WavFormat& format, quint32 dataBytes);

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file; fails with FileSystemError.
    void open(const QString& path, const WavFormat& format);
    // Appends samples; a trailing half sample is kept back until its rest arrives.
    void append(const QByteArray& samples);
    // Completes the header and closes the file.
    void finish();
    // Closes the file without completing it.
    void abandon();

    bool isOpen() const { return m_file.isOpen(); }
    quint32 dataBytes() const { return m_dataBytes; }

private:
    QFile m_file;
    WavFormat m_format;
    QByteArray m_pending;
    quint32 m_dataBytes = 0;
};
