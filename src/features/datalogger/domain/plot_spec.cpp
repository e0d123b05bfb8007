/*
 * Describes a plot of the plot column and converts plots and logged samples to JSON. fromJson is
 * strict: any present, non-null field of the wrong type rejects the whole plot, while missing or
 * null optional fields take defaults. Channel lists pass through channelSet on reading, so
 * duplicates in a document are dropped. Equality then compares the channels as sets and ignores
 * their order.
 */
#include "features/datalogger/domain/plot_spec.h"

#include <QSet>

#include "core/utils/number_text.h"

namespace oskro {

QStringList PlotSpec::channelSet(const QStringList& names) {
  QStringList out;
  QSet<QString> seen;
  for (const auto& n : names)
    if (!seen.contains(n)) {
      seen.insert(n);
      out << n;
    }
  return out;
}

bool PlotSpec::operator==(const PlotSpec& other) const {
  // ratio uses exact double equality, so 0.33 and a value computed to nearly 0.33 differ.
  if (id != other.id || title != other.title || ratio != other.ratio || lastFilter != other.lastFilter) return false;
  // Equal sizes plus containment prove set equality only because selectedChannels holds no
  // duplicates.
  if (selectedChannels.size() != other.selectedChannels.size()) return false;
  for (const auto& c : selectedChannels)
    if (!other.selectedChannels.contains(c)) return false;
  return true;
}

QString PlotSpec::toString() const {
  return QStringLiteral("PlotSpec(id: %1, title: %2, selectedChannels: {%3}, ratio: %4, lastFilter: %5)")
      .arg(id, title, selectedChannels.join(QStringLiteral(", ")), doubleText(ratio), lastFilter);
}

nlohmann::ordered_json PlotSpec::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["id"] = id.toStdString();
  j["title"] = title.toStdString();
  auto channels = nlohmann::ordered_json::array();
  for (const auto& c : selectedChannels) channels.push_back(c.toStdString());
  j["selectedChannels"] = std::move(channels);
  j["ratio"] = ratio;
  j["lastFilter"] = lastFilter.toStdString();
  return j;
}

std::optional<PlotSpec> PlotSpec::fromJson(const nlohmann::ordered_json& o) {
  if (!o.is_object()) return std::nullopt;
  const auto id = o.find("id");
  const auto title = o.find("title");
  if (id == o.end() || !id->is_string() || title == o.end() || !title->is_string()) return std::nullopt;
  PlotSpec p;
  p.id = QString::fromStdString(id->get<std::string>());
  p.title = QString::fromStdString(title->get<std::string>());
  if (const auto c = o.find("selectedChannels"); c != o.end() && !c->is_null()) {
    if (!c->is_array()) return std::nullopt;
    QStringList names;
    for (const auto& e : *c) {
      if (!e.is_string()) return std::nullopt;
      names << QString::fromStdString(e.get<std::string>());
    }
    p.selectedChannels = channelSet(names);
  }
  // A plot read from JSON without a ratio gets 0.33, while a default-constructed PlotSpec has 0.0.
  p.ratio = 0.33;
  if (const auto r = o.find("ratio"); r != o.end() && !r->is_null()) {
    if (!r->is_number()) return std::nullopt;
    // Integer ratios are accepted and read as doubles, e.g. 1 becomes 1.0.
    p.ratio = r->get<double>();
  }
  if (const auto f = o.find("lastFilter"); f != o.end() && !f->is_null()) {
    if (!f->is_string()) return std::nullopt;
    // An absent lastFilter leaves the empty default text.
    p.lastFilter = QString::fromStdString(f->get<std::string>());
  }
  return p;
}

nlohmann::ordered_json logSampleToJson(const LogSample& sample) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // The time is written as text through logTimeText, using the sample's UTC flag.
  j["t"] = logTimeText(sample.t, sample.isUtc).toStdString();
  // Integer values stay integers in JSON, e.g. 5 rather than 5.0; every other value is read as a
  // double.
  if (const auto* i = std::get_if<qint64>(&sample.v))
    j["v"] = *i;
  else
    j["v"] = std::get<double>(sample.v);
  return j;
}

nlohmann::ordered_json logChannelToJson(const LogChannel& channel) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["channelId"] = channel.channelId;
  j["name"] = channel.name.toStdString();
  auto logs = nlohmann::ordered_json::array();
  // Samples are written in the channel's order.
  for (qsizetype i = 0; i < channel.logs.size(); ++i) logs.push_back(logSampleToJson(channel.logs.at(i)));
  j["logs"] = std::move(logs);
  return j;
}

}  // namespace oskro
