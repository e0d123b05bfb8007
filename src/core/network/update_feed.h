#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>
#include <array>
#include <chrono>
#include <optional>

namespace oskro {

// A newer release announced by the update feed.
struct AppUpdateInfo {
  QString version;  // as written in the feed
  QString title;    // the item's title, or "Zelvo Oskro " and the version
  QUrl downloadUrl;  // the enclosure's "url" when it is an http or https address, else empty
  bool operator==(const AppUpdateInfo&) const = default;
};

// The feed of an installation's update host (with its scheme).
QUrl appUpdateFeedUrl(const QString& updateHost);

// Four numbers of a version text: "+" counts as ".", every run of non-digits separates,
// missing numbers are 0, numbers past the fourth are dropped. None when a number is too large.
std::optional<std::array<quint64, 4>> parseVersion(const QString& version);
// True when the candidate's four numbers are greater at the first position where they differ.
bool isVersionNewer(const QString& candidate, const QString& current);

// The update the feed announces for the installed version ("1.4.2+36"), or none: a body that
// is not UTF-8 or not XML, no item or enclosure or version, or a version not newer.
std::optional<AppUpdateInfo> parseAppUpdateFeed(const QByteArray& body, const QString& currentVersion);

// Largest feed body read; a longer answer is no feed.
inline constexpr qint64 kMaxFeedBytes = 1024 * 1024;
// How long the feed may take to answer in full.
inline constexpr std::chrono::milliseconds kFeedTimeLimit{15000};

// Asks the feed for an update newer than `version` + "+" + `buildNumber`. Every failure (an
// invalid address, no answer within the time limit, a status other than 200, a body too large
// or not a feed) gives none.
QCoro::Task<std::optional<AppUpdateInfo>> fetchAvailableAppUpdate(QUrl feed, QString version, QString buildNumber);

}  // namespace oskro
