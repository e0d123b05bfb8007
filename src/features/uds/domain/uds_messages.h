#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace oskro::uds {

// The page's fixed requests, as hexadecimal text.
inline constexpr const char* kReadIdentification = "22 F1 01";
inline constexpr const char* kReadVin = "22 F1 90";
inline constexpr const char* kReadImmobiliser = "22 C0 00";
inline constexpr const char* kReadDtcs = "19 02 0C";
inline constexpr const char* kClearDtcs = "14 FF FF FF";
inline constexpr const char* kReadRatio = "22 DA 40";
inline constexpr const char* kClearRatio = "2E DA 15 00";

// The text without its space characters, read two characters at a time as hexadecimal bytes.
// Nothing when an odd number of characters is left or one is no hexadecimal digit.
std::optional<QByteArray> hexStringToBytes(const QString& text);
// Each byte as two lower-case hexadecimal digits, without separators.
QString hexEncode(const QByteArray& bytes);
// One identification entry: hexEncode of the four identifier bytes, "-", then the three version
// bytes in decimal, zero-padded to three digits and joined by "." (00001a2b-001.002.003).
QString formatVersionBlock(const QByteArray& identifier4, int main, int sub, int patch);
// A number with three significant digits (3.15, 0.100, 12.3, -0.200).
QString formatThreeSignificant(double value);

// Rows of the information table, in their order.
enum InfoRow { kType, kVin, kImmo, kHwel, kBtld, kSwfl1, kSwfl2, kCafd, kInfoRowCount };
// Rows of the ratio table.
enum RatioRow { kRatioStatus, kRatioA, kRatioB, kRatioRowCount };

struct DtcRow {
  QString code;
  QString status;
  QString description;
  bool operator==(const DtcRow&) const = default;
};

struct VinAnswer {
  QString vin;
};
struct ImmobiliserAnswer {
  bool locked = false;
};
struct RatioAnswer {
  QString status;  // "Adapted" or "Not adapted"
  QString ratioA;
  QString ratioB;
};
// The information rows an identification list fills; rows it leaves alone have nothing.
struct IdentificationAnswer {
  std::array<std::optional<QString>, kInfoRowCount> rows;
};
struct DtcAnswer {
  std::vector<DtcRow> rows;
};
// An answer of a shape the page does not show: negative answers, confirmations, manual ones.
struct OtherAnswer {};

using UdsAnswer = std::variant<OtherAnswer, VinAnswer, ImmobiliserAnswer, RatioAnswer, IdentificationAnswer, DtcAnswer>;

// Decodes one answer from the transmission module by its first matching shape.
UdsAnswer decodeUdsAnswer(const QByteArray& message);

}  // namespace oskro::uds
