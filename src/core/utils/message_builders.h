#pragma once

#include "device_backup.pb.h"
#include "firmware_server.pb.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace oskro::proto {

// Builders for the messages the application makes in one step. Each takes its fields
// as named members (designated initialisers) and sets only the ones given.

struct DeviceDataFields {
  std::optional<quint32> version{};
  std::optional<QString> zozSerialNo{};
  std::optional<QByteArray> config{};
  std::optional<QByteArray> dynamicAdaptationBackup{};
  std::optional<QByteArray> dynamicAdaptation{};
  std::optional<QByteArray> valveAdaptation{};
  std::optional<QByteArray> transmissionConfig{};
  std::optional<QByteArray> staticAdaptation{};
};
config::DeviceData makeDeviceData(const DeviceDataFields& fields);

struct GetSerialNumberRespFields {
  firmware_server::GetSerialNumberResp::DeviceMode deviceMode{};
  std::optional<QString> serialNo{};
  std::optional<quint32> deviceUsbVID{};
  std::optional<quint32> deviceUsbPID{};
};
firmware_server::GetSerialNumberResp makeGetSerialNumberResp(const GetSerialNumberRespFields& fields);

firmware_server::GetFirmwareVersionsResp makeGetFirmwareVersionsResp(const QString& version);
firmware_server::ReceivePacketFromZoz makeReceivePacketFromZoz(const QByteArray& data);

struct ShowEulaRespFields {
  std::optional<bool> eulaAccepted{};
  std::optional<bool> offroadAccepted{};
};
firmware_server::ShowEulaResp makeShowEulaResp(const ShowEulaRespFields& fields);

// A response envelope; when several cases are given the last one in this order wins,
// as setting a case clears the one set before.
struct SoftwareServerResponseFields {
  std::optional<firmware_server::GetSerialNumberResp> getSerialNumber{};
  std::optional<firmware_server::GetFirmwareVersionsResp> getFirmwareVersion{};
  std::optional<firmware_server::ReceivePacketFromZoz> receivePacketFromZoz{};
  std::optional<firmware_server::ReconnectResp> reconnect{};
  std::optional<firmware_server::ShowEulaResp> showEula{};
};
firmware_server::SoftwareServerResponse makeSoftwareServerResponse(
    const SoftwareServerResponseFields& fields);

}  // namespace oskro::proto
