/*
 * Reads an update feed in RSS style. fetchAvailableAppUpdate downloads the document under a size
 * cap and a time limit, and parseAppUpdateFeed decodes it as UTF-8. readFirstItem then takes the
 * version, url and title from the first item's enclosure and title children. The version is
 * compared numerically with the installed one through parseVersion and isVersionNewer. Any failure
 * along the way yields no update rather than an error.
 */
#include "core/network/update_feed.h"

#include <QCoro/QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QXmlStreamReader>

#include "core/base/timing.h"

namespace oskro {

namespace {

// Namespace processing is off, so prefixes are stripped by hand: "a:version" gives "version".
QStringView localName(QStringView qualified) {
  const qsizetype colon = qualified.lastIndexOf(QLatin1Char(':'));
  return colon < 0 ? qualified : qualified.mid(colon + 1);
}

struct FeedItem {
  std::optional<QString> version;
  QString url;
  std::optional<QString> title;
};

// The first "item" anywhere, its first "enclosure" child and first "title" child; none when the
// document is not well-formed XML or has no item.
std::optional<FeedItem> readFirstItem(const QString& text) {
  QXmlStreamReader xml(text);
  xml.setNamespaceProcessing(false);
  std::optional<FeedItem> item;
  // depth counts the open elements; itemDepth and titleDepth record the depth at which the item
  // and the title being collected were opened, and are -1 when there is none.
  int itemDepth = -1;
  int depth = 0;
  bool enclosureSeen = false;
  int titleDepth = -1;
  QString titleText;
  bool done = false;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      const QStringView name = localName(xml.qualifiedName());
      if (done) continue;
      if (!item && name == QLatin1String("item")) {
        item = FeedItem{};
        itemDepth = depth;
      } else if (item && depth == itemDepth + 1) {
        if (name == QLatin1String("enclosure") && !enclosureSeen) {
          enclosureSeen = true;
          for (const auto& attribute : xml.attributes()) {
            const QStringView attributeName = localName(attribute.qualifiedName());
            if (attributeName == QLatin1String("version") && !item->version) item->version = attribute.value().toString();
            if (attributeName == QLatin1String("url") && item->url.isEmpty()) item->url = attribute.value().toString();
          }
        } else if (name == QLatin1String("title") && !item->title && titleDepth < 0) {
          titleDepth = depth;
          titleText.clear();
        }
      }
    } else if (token == QXmlStreamReader::Characters) {
      if (!done && titleDepth > 0) titleText += xml.text();
    } else if (token == QXmlStreamReader::EndElement) {
      if (!done && titleDepth == depth) {
        item->title = titleText.trimmed();
        titleDepth = -1;
      }
      // Closing the item ends the matching, but the rest of the document is still read, so a later
      // syntax error makes the whole result none.
      if (!done && item && depth == itemDepth) done = true;
      --depth;
    }
  }
  if (xml.hasError()) return std::nullopt;
  if (item && !enclosureSeen) return std::nullopt;
  return item;
}

}  // namespace

QUrl appUpdateFeedUrl(const QString& updateHost) {
  QString host = updateHost.trimmed();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  // Trailing slashes are removed so that the appended path is joined by exactly one slash.
  return QUrl(host + QStringLiteral("/oskro/installer/appcast.xml"), QUrl::StrictMode);
}

std::optional<std::array<quint64, 4>> parseVersion(const QString& version) {
  QString text = version;
  text.replace(QLatin1Char('+'), QLatin1Char('.'));
  static const QRegularExpression nonDigits(QStringLiteral("[^0-9]+"));
  const QStringList parts = text.split(nonDigits, Qt::SkipEmptyParts);
  std::array<quint64, 4> numbers{0, 0, 0, 0};
  for (int i = 0; i < parts.size() && i < 4; ++i) {
    bool ok = false;
    numbers[i] = parts[i].toULongLong(&ok);
    // The split leaves only digits, so toULongLong fails only when a run of digits exceeds the
    // quint64 range.
    if (!ok) return std::nullopt;
  }
  return numbers;
}

bool isVersionNewer(const QString& candidate, const QString& current) {
  const auto a = parseVersion(candidate);
  const auto b = parseVersion(current);
  if (!a || !b) return false;
  for (int i = 0; i < 4; ++i)
    if ((*a)[i] != (*b)[i]) return (*a)[i] > (*b)[i];
  return false;
}

std::optional<AppUpdateInfo> parseAppUpdateFeed(const QByteArray& body, const QString& currentVersion) {
  // Stateless decoding checked with hasError rejects a body with any invalid UTF-8 byte instead of
  // replacing that byte.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(body);
  if (decoder.hasError()) return std::nullopt;
  const std::optional<FeedItem> item = readFirstItem(text);
  if (!item || !item->version) return std::nullopt;
  if (!parseVersion(*item->version) || !isVersionNewer(*item->version, currentVersion)) return std::nullopt;
  AppUpdateInfo info;
  info.version = *item->version;
  // A missing or empty title falls back to a fixed prefix followed by the version.
  info.title = item->title && !item->title->isEmpty() ? *item->title : QStringLiteral("Zelvo Oskro ") + info.version;
  const QUrl url(item->url, QUrl::StrictMode);
  if (url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
      !url.host().isEmpty())
    info.downloadUrl = url;
  return info;
}

QCoro::Task<std::optional<AppUpdateInfo>> fetchAvailableAppUpdate(QUrl feed, QString version, QString buildNumber) {
  if (!feed.isValid() || feed.isRelative() ||
      (feed.scheme() != QLatin1String("http") && feed.scheme() != QLatin1String("https")))
    co_return std::nullopt;
  QNetworkAccessManager manager;
  QNetworkRequest request(feed);
  request.setTransferTimeout(timing::scaledMs(kFeedTimeLimit));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QPointer<QNetworkReply> reply = manager.get(request);
  // A body past the cap ends the answer at once.
  QObject::connect(reply.data(), &QNetworkReply::downloadProgress, reply.data(), [r = reply.data()](qint64 received, qint64) {
    // The cap is checked on every progress report, so an over-long body is stopped even when no
    // total size was announced.
    if (received > kMaxFeedBytes) r->abort();
  });
  QTimer limit;
  limit.setSingleShot(true);
  // The transfer timeout only catches stalls; this timer bounds the whole answer and aborts even a
  // slow but steady transfer.
  QObject::connect(&limit, &QTimer::timeout, reply.data(), [r = reply.data()] { r->abort(); });
  timing::start(limit, kFeedTimeLimit);
  // An abort also emits finished, so the wait ends in every case.
  if (!reply->isFinished()) co_await qCoro(reply.data(), &QNetworkReply::finished);
  limit.stop();
  std::optional<AppUpdateInfo> found;
  if (reply && reply->error() == QNetworkReply::NoError &&
      reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200) {
    // Reading one byte past the cap tells an oversized body apart from one of exactly
    // kMaxFeedBytes.
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (body.size() <= kMaxFeedBytes) found = parseAppUpdateFeed(body, version + QLatin1Char('+') + buildNumber);
  }
  if (reply) {
    reply->abort();
    reply->deleteLater();
  }
  co_return found;
}

}  // namespace oskro
