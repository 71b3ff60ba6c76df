/*
 * Maps names to service pointers it does not own, keeping the registration order alongside.
 */
#include "core/platform/platform_registry.h"

void PlatformRegistry::registerService(const QString& name, PlatformService* service)
{
    // A name registered again moves to the end instead of appearing twice.
    m_order.removeAll(name);
    m_order.append(name);
    m_services.insert(name, service);
}

void PlatformRegistry::clear()
{
    m_order.clear();
    m_services.clear();
}

PlatformService* PlatformRegistry::find(const QString& name) const
{
    auto it = m_services.constFind(name);
    // Also null once the service has been destroyed, since QPointer clears itself.
    return it == m_services.cend() ? nullptr : it->data();
}
