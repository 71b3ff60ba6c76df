/*
 * Writes PCM samples to disk as they arrive, behind a 44-byte header that is written twice.
 * Opening puts down a header with a data size of zero, appending writes whole frames and counts
 * their bytes, and finishing goes back to the start to write the header again with that count. The
 * header length must stay the same both times, or the second one would not fit exactly over the
 * first.
 */
#include "core/base/wav_file.h"

#include "core/base/errors.h"

#include <QtEndian>

#include <limits>

namespace {

void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putU16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

int frameBytes(const WavFormat& format) { return format.channels * (format.bitsPerSample / 8); }

} // namespace

QByteArray wavHeader(const WavFormat& format, quint32 dataBytes)
{
    const auto blockAlign = static_cast<quint16>(frameBytes(format));
    QByteArray out;
    out.reserve(44);
    out.append("RIFF", 4);
    // The RIFF size leaves out its own 8-byte start: 44 - 8 = 36 header bytes, plus the samples.
    putU32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, static_cast<quint16>(format.channels));
    putU32(out, static_cast<quint32>(format.sampleRate));
    putU32(out, static_cast<quint32>(format.sampleRate) * blockAlign);
    putU16(out, blockAlign);
    putU16(out, static_cast<quint16>(format.bitsPerSample));
    out.append("data", 4);
    putU32(out, dataBytes);
    return out;
}

WavWriter::~WavWriter() { abandon(); }

void WavWriter::open(const QString& path, const WavFormat& format)
{
    abandon();
    m_format = format;
    m_pending.clear();
    m_dataBytes = 0;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || m_file.write(wavHeader(format, 0)) != 44 || !m_file.flush())
        throw FileSystemError(QStringLiteral("无法创建录音文件"));
}

void WavWriter::append(const QByteArray& samples)
{
    if (!m_file.isOpen())
        return;
    m_pending.append(samples);
    const int frame = frameBytes(m_format);
    // Only whole frames go out, so the file never ends inside one through a split buffer: with
    // 4-byte frames, 7 pending bytes give 4 to write and 3 to keep.
    const qsizetype whole = frame > 0 ? m_pending.size() - m_pending.size() % frame : 0;
    if (whole == 0)
        return;
    // RIFF sizes are 32-bit: past that the rest is dropped rather than wrapping the header.
    const quint64 room = std::numeric_limits<quint32>::max() - 36 - m_dataBytes;
    const qsizetype take = static_cast<qsizetype>(std::min<quint64>(room - room % frame, whole));
    if (take > 0 && m_file.write(m_pending.constData(), take) != take)
        throw FileSystemError(QStringLiteral("无法写入录音文件"));
    m_dataBytes += static_cast<quint32>(take);
    // Removes `whole`, not `take`: samples beyond the size limit are discarded here instead of
    // piling up in memory.
    m_pending.remove(0, whole);
}

void WavWriter::finish()
{
    if (!m_file.isOpen())
        return;
    const bool ok = m_file.seek(0) && m_file.write(wavHeader(m_format, m_dataBytes)) == 44 && m_file.flush();
    // Closed before the failure is thrown, so the writer is no longer open either way.
    m_file.close();
    if (!ok)
        throw FileSystemError(QStringLiteral("无法写入录音文件"));
}

void WavWriter::abandon()
{
    if (m_file.isOpen())
        m_file.close();
    m_pending.clear();
}
