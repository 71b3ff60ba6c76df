#pragma once

#include <QString>

// The learning service's base URL, fixed at build time (CMake cache variable
// VELDMARK_SERVICE_URL) and checked every time it is read.
class AppConfig {
public:
    AppConfig() = delete;

    // The compiled-in URL, normalised. Throws StateError when it is not an absolute http(s) URL.
    static QString apiBaseUrl();

    // An absolute http or https URL with a host, with one trailing "/" removed.
    // Throws StateError(invalidUrlMessage()) otherwise.
    static QString normalized(const QString& configured);

    static QString invalidUrlMessage();
};
