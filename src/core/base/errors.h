#pragma once

#include <QString>
#include <exception>
#include <string>

// Failures are exceptions. Each carries the text meant for the learner.
class VeldmarkError : public std::exception {
public:
    explicit VeldmarkError(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) {}
    const char* what() const noexcept override { return m_utf8.c_str(); }
    const QString& message() const { return m_message; }

private:
    QString m_message;
    std::string m_utf8;
};

// A store refused an operation; the message is the sentence to show.
class StateError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

// A record or file could not be read as its format requires.
class FormatError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

// The file system failed (open, write, rename, copy ...).
class FileSystemError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

// A stored value had the wrong JSON kind (an object where a list belongs, a text in a list of
// integers ...). Stores report it like a format error; it is kept apart so callers can tell.
class TypeError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};

// The media player refused a command or could not play a file; the message says which.
class PlaybackError : public VeldmarkError {
public:
    using VeldmarkError::VeldmarkError;
};
