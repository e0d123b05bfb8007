/*
 * Builds generated protobuf messages from the option structs declared in the header. Each builder
 * starts from an empty message and calls a setter only for members that hold a value, so an absent
 * member leaves its field unset while a given zero, false or empty value is still set. Text goes
 * through toStdString and bytes through toStd. The envelope builder copies sub-messages that were
 * built earlier into its cases.
 */
#include "core/utils/message_builders.h"

namespace oskro::proto {

namespace {

// The protobuf setters take std::string for bytes fields too; the conversion keeps all size()
// bytes, embedded zero bytes included.
std::string toStd(const QByteArray& bytes) { return bytes.toStdString(); }

}  // namespace

config::DeviceData makeDeviceData(const DeviceDataFields& fields) {
  config::DeviceData data;
  // The test is for presence, not truth: a version of 0 given by the caller is still set.
  if (fields.version) data.set_version(*fields.version);
  if (fields.zozSerialNo) data.set_zozserialno(fields.zozSerialNo->toStdString());
  if (fields.config) data.set_config(toStd(*fields.config));
  if (fields.dynamicAdaptationBackup) {
    data.set_dynamicadaptationbackup(toStd(*fields.dynamicAdaptationBackup));
  }
  if (fields.dynamicAdaptation) data.set_dynamicadaptation(toStd(*fields.dynamicAdaptation));
  if (fields.valveAdaptation) data.set_valveadaptation(toStd(*fields.valveAdaptation));
  if (fields.transmissionConfig) data.set_transmissionconfig(toStd(*fields.transmissionConfig));
  if (fields.staticAdaptation) data.set_staticadaptation(toStd(*fields.staticAdaptation));
  return data;
}

firmware_server::GetSerialNumberResp makeGetSerialNumberResp(const GetSerialNumberRespFields& fields) {
  firmware_server::GetSerialNumberResp resp;
  // deviceMode is not optional, so it is always set; a caller that names no mode gets the enum's
  // value-initialised value, number 0.
  resp.set_devicemode(fields.deviceMode);
  if (fields.serialNo) resp.set_serialno(fields.serialNo->toStdString());
  if (fields.deviceUsbVID) resp.set_deviceusbvid(*fields.deviceUsbVID);
  if (fields.deviceUsbPID) resp.set_deviceusbpid(*fields.deviceUsbPID);
  return resp;
}

firmware_server::GetFirmwareVersionsResp makeGetFirmwareVersionsResp(const QString& version) {
  firmware_server::GetFirmwareVersionsResp resp;
  resp.set_version(version.toStdString());
  return resp;
}

firmware_server::ReceivePacketFromZoz makeReceivePacketFromZoz(const QByteArray& data) {
  firmware_server::ReceivePacketFromZoz packet;
  packet.set_data(toStd(data));
  return packet;
}

firmware_server::ShowEulaResp makeShowEulaResp(const ShowEulaRespFields& fields) {
  firmware_server::ShowEulaResp resp;
  if (fields.eulaAccepted) resp.set_eulaaccepted(*fields.eulaAccepted);
  if (fields.offroadAccepted) resp.set_offroadaccepted(*fields.offroadAccepted);
  return resp;
}

firmware_server::SoftwareServerResponse makeSoftwareServerResponse(
    const SoftwareServerResponseFields& fields) {
  firmware_server::SoftwareServerResponse response;
  // Each assignment copies the whole sub-message. Because every later case replaces an earlier
  // one, the order of these statements decides which case a response carries.
  if (fields.getSerialNumber) *response.mutable_getserialnumber() = *fields.getSerialNumber;
  if (fields.getFirmwareVersion) *response.mutable_getfirmwareversion() = *fields.getFirmwareVersion;
  if (fields.receivePacketFromZoz) {
    *response.mutable_receivepacketfromzoz() = *fields.receivePacketFromZoz;
  }
  if (fields.reconnect) *response.mutable_reconnect() = *fields.reconnect;
  if (fields.showEula) *response.mutable_showeula() = *fields.showEula;
  return response;
}

}  // namespace oskro::proto
