#pragma once

#include "core/platform/platform_services.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

// Named platform services. The program's services own one registry; the host registers the
// native services into it at start, in its order, and tests register fakes into their own. The
// application asks by name. Registering a name again replaces the earlier service.
class PlatformRegistry {
public:
    // Takes no ownership; the service must outlive its use (the host parents them to the app).
    void registerService(const QString& name, PlatformService* service);
    void clear();

    PlatformService* find(const QString& name) const;
    template <typename T>
    T* service(const QString& name) const { return qobject_cast<T*>(find(name)); }

    // Names in registration order.
    QStringList names() const { return m_order; }

    KeyStore* keyStore() const { return service<KeyStore>(QString::fromLatin1(platform_names::keyStore)); }
    FileDialogs* fileDialogs() const { return service<FileDialogs>(QString::fromLatin1(platform_names::fileDialogs)); }

private:
    QHash<QString, QPointer<PlatformService>> m_services;
    QStringList m_order;
};
