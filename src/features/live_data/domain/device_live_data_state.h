/*
 * Declares the six states DeviceLiveDataBloc publishes as one variant: four empty markers, the
 * received packet and an error message. Every alternative has defaulted memberwise equality, so
 * two states are equal when they are the same alternative with equal members. Each alternative
 * also has a toString that toString(state) reaches through std::visit.
 */
#pragma once

#include <QString>
#include <variant>

#include "model/log/data_logger_data_model.h"

namespace oskro {

// The states of DeviceLiveDataBloc.

struct DeviceLiveDataInitial {
  bool operator==(const DeviceLiveDataInitial&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataState.initial()"); }
};

struct DeviceLiveDataLoading {
  bool operator==(const DeviceLiveDataLoading&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataState.loading()"); }
};

struct DeviceLiveDataStarted {
  bool operator==(const DeviceLiveDataStarted&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataState.started()"); }
};

struct DeviceLiveDataStopped {
  bool operator==(const DeviceLiveDataStopped&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataState.stopped()"); }
};

// Equal only for the same packet object, so every new packet is published.
struct DeviceLiveDataReceived {
  // May hold no packet; its text then reads null.
  DataLoggerPacket data;
  bool operator==(const DeviceLiveDataReceived&) const = default;
  QString toString() const;
};

struct DeviceLiveDataError {
  QString message;
  bool operator==(const DeviceLiveDataError&) const = default;
  QString toString() const { return QStringLiteral("DeviceLiveDataState.error(message: %1)").arg(message); }
};

using DeviceLiveDataState = std::variant<DeviceLiveDataInitial, DeviceLiveDataLoading, DeviceLiveDataStarted,
                                         DeviceLiveDataStopped, DeviceLiveDataReceived, DeviceLiveDataError>;

// Adding an alternative needs a toString on it, or this dispatch stops compiling.
QString toString(const DeviceLiveDataState& state);

// Text of a packet for diagnostics: "DataLoggerDataModel(seqNo: 7, timestamp: 1000, data: [...])".
QString packetText(const DataLoggerPacket& packet);

}  // namespace oskro
