// Feeds arbitrary bytes to the update feed reader as a feed body. Every input gives no offer,
// or an offer whose version is newer than the installed one, whose title is not empty and
// whose download address, when there is one, is an http or https address.
#include "core/network/update_feed.h"

#include <cstdint>
#include <cstdlib>

using namespace oskro;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QString installed = QStringLiteral("1.4.2+36");
  const std::optional<AppUpdateInfo> info = parseAppUpdateFeed(body, installed);
  if (!info) return 0;
  if (!isVersionNewer(info->version, installed) || info->title.isEmpty()) std::abort();
  if (!info->downloadUrl.isEmpty() && info->downloadUrl.scheme() != QLatin1String("http") &&
      info->downloadUrl.scheme() != QLatin1String("https"))
    std::abort();
  return 0;
}
