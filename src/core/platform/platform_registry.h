#pragma once

#include "core/platform/platform_services.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

// Named platform services. The host registers the native ones at start, in its order; the
// application asks by name. Registering a name again replaces the earlier service.
class PlatformRegistry {
public:
    static PlatformRegistry& instance();

    // Takes no ownership; the service must outlive its use (the host parents them to the app).
    void registerService(const QString& name, PlatformService* service);
    void unregisterService(const QString& name);
    void clear();

    PlatformService* find(const QString& name) const;
    template <typename T>
    T* service(const QString& name) const { return qobject_cast<T*>(find(name)); }

    // Names in registration order.
    QStringList names() const { return m_order; }

    static KeyStore* keyStore() { return instance().service<KeyStore>(platform_names::keyStore); }
    static FileDialogs* fileDialogs() { return instance().service<FileDialogs>(platform_names::fileDialogs); }

private:
    QHash<QString, QPointer<PlatformService>> m_services;
    QStringList m_order;
};
