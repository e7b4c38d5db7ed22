/*
 * Builds the request URL from a configured service address. It keeps only the scheme, host and
 * port and puts the service's own path after them.
 */
#include "suggestionurl.h"

#include <QHostAddress>

namespace placehint {

const QString defaultServiceAddress = QStringLiteral("https://suggestions.dadata.ru");

namespace {

bool isLoopback(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    // A host that is not an IP literal parses to a null address and does not count as loopback.
    return !address.isNull() && address.isLoopback();
}

} // namespace

QUrl suggestionUrl(const QString& address)
{
    const QUrl base(address.trimmed(), QUrl::StrictMode);
    if (!base.isValid() || base.host().isEmpty() || !base.userInfo().isEmpty())
        return QUrl();
    const QString scheme = base.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && isLoopback(base.host())))
        return QUrl();
    QUrl url;
    url.setScheme(scheme);
    url.setHost(base.host());
    // port() gives -1 when the address names no port, and setting -1 leaves the port unset.
    url.setPort(base.port());
    url.setPath(QStringLiteral("/suggestions/api/4_1/rs/suggest/address"));
    return url;
}

} // namespace placehint
