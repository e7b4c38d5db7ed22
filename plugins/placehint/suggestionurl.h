#pragma once

#include <QString>
#include <QUrl>

namespace placehint {

// The service address the plug-in uses unless its settings name another.
extern const QString defaultServiceAddress;

// The request URL for a service address (scheme, host and port; the path is the service's own).
// The key travels with every request, so an address is refused, giving an empty URL, unless it
// is HTTPS or plain HTTP to this very machine.
QUrl suggestionUrl(const QString& address);

} // namespace placehint
