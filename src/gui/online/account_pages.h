#pragma once

class PageFactories;

// Registers the pages whose content belongs to the signed-in account (offline courses, report,
// notes, membership and orders …) for the tools menu and the offline banner.
void registerAccountPages(PageFactories& pages);
