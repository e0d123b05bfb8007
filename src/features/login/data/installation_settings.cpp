/*
 * Reads, writes and checks the installation settings file, which holds the one accepted login as a
 * salted PBKDF2-SHA256 digest plus two host names. parse validates the JSON step by step and
 * reports the first rule broken through the optional error string, and toJson writes the same
 * shape back. load reads the file at filePath and hands its bytes to parse, while save writes it
 * atomically. PasswordHash::create and matches both hash through derive.
 */
#include "features/login/data/installation_settings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <nlohmann/json.hpp>

#include "core/platform/standard_folders.h"
#include "core/storage/atomic_file.h"
#include "core/storage/storage_error.h"

namespace oskro {

namespace {

using Json = nlohmann::ordered_json;

// Hashes the password's UTF-8 bytes, so the same text gives the same digest on every platform. The
// output is kHashBytes (32) long.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
  return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                            PasswordHash::kHashBytes);
}

// Yields nothing when the value is not a JSON string or is not strict base64; a decoding error
// aborts instead of skipping bad characters.
std::optional<QByteArray> base64(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  return *decoded;
}

std::optional<InstallationSettings> fail(QString* error, const QString& reason) {
  if (error) *error = reason;
  return std::nullopt;
}

QString text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

PasswordHash PasswordHash::create(const QString& password, int iterations) {
  PasswordHash result;
  result.iterations = iterations;
  result.salt.resize(kSaltBytes);
  QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(result.salt.data()),
                                       reinterpret_cast<quint32*>(result.salt.data() + kSaltBytes));
  result.hash = derive(password, result.salt, iterations);
  return result;
}

bool PasswordHash::matches(const QString& password) const {
  // A hash with an iteration count outside the accepted range or a digest of the wrong length
  // matches nothing, and no digest is derived for it.
  if (iterations < kMinIterations || iterations > kMaxIterations || hash.size() != kHashBytes) return false;
  return constantTimeEquals(derive(password, salt, iterations), hash);
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
  // Only the length check returns early. After that every byte pair is XORed into diff, so the
  // timing does not show where the first difference lies.
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

QString InstallationSettings::filePath() {
  return QDir(platform::standardFolders().applicationSupport()).filePath(QStringLiteral("Zelvo Oskro/") + fileName());
}

std::optional<InstallationSettings> InstallationSettings::parse(const QByteArray& bytes, QString* error) {
  // With exceptions off, bad JSON is marked as discarded instead of throwing.
  const Json doc = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail(error, QStringLiteral("not a JSON object"));
  const auto version = doc.find("version");
  // The version must be the integer 1; 1.0 or "1" is rejected.
  if (version == doc.end() || !version->is_number_integer() || version->get<long long>() != 1)
    return fail(error, QStringLiteral("unknown version"));
  InstallationSettings settings;
  settings.username = text(doc, "username");
  // A name made only of spaces is rejected, but the name is kept untrimmed, and
  // validateCredentials compares it exactly.
  if (settings.username.trimmed().isEmpty()) return fail(error, QStringLiteral("no user name"));
  const auto password = doc.find("password");
  if (password == doc.end() || !password->is_object()) return fail(error, QStringLiteral("no password"));
  if (text(*password, "algorithm") != QStringLiteral("pbkdf2-sha256"))
    return fail(error, QStringLiteral("unknown password algorithm"));
  const auto iterations = password->find("iterations");
  if (iterations == password->end() || !iterations->is_number_integer() ||
      iterations->get<long long>() < PasswordHash::kMinIterations ||
      iterations->get<long long>() > PasswordHash::kMaxIterations)
    return fail(error, QStringLiteral("password iterations out of range"));
  // The cast cannot narrow, because the value was just checked to lie between 1000 and 10000000.
  settings.password.iterations = static_cast<int>(iterations->get<long long>());
  const auto salt = password->contains("salt") ? base64(password->at("salt")) : std::nullopt;
  const auto hash = password->contains("hash") ? base64(password->at("hash")) : std::nullopt;
  // Salts as short as 8 bytes are accepted, though create makes 16. The hash must be exactly 32
  // bytes, the length derive produces.
  if (!salt || salt->size() < 8) return fail(error, QStringLiteral("password salt missing or too short"));
  if (!hash || hash->size() != PasswordHash::kHashBytes) return fail(error, QStringLiteral("password hash missing"));
  settings.password.salt = *salt;
  settings.password.hash = *hash;
  // Both hosts are optional: missing or non-string values become empty strings.
  settings.firmwareServerHost = text(doc, "firmwareServerHost");
  settings.updateHost = text(doc, "updateHost");
  return settings;
}

QByteArray InstallationSettings::toJson() const {
  Json doc;
  doc["version"] = 1;
  doc["username"] = username.toStdString();
  Json pw;
  pw["algorithm"] = "pbkdf2-sha256";
  pw["iterations"] = password.iterations;
  pw["salt"] = password.salt.toBase64().toStdString();
  pw["hash"] = password.hash.toBase64().toStdString();
  doc["password"] = std::move(pw);
  doc["firmwareServerHost"] = firmwareServerHost.toStdString();
  doc["updateHost"] = updateHost.toStdString();
  // ordered_json keeps the keys in insertion order; the dump is indented two spaces and ends with
  // a newline.
  return QByteArray::fromStdString(doc.dump(2)) + '\n';
}

std::optional<InstallationSettings> InstallationSettings::load(QString* error) {
  QFile file(filePath());
  if (!file.open(QIODevice::ReadOnly)) return fail(error, file.fileName() + QStringLiteral(": ") + file.errorString());
  // The file is a few hundred bytes; anything far larger is not ours.
  if (file.size() > 64 * 1024) return fail(error, file.fileName() + QStringLiteral(": file too large"));
  return parse(file.readAll(), error);
}

void InstallationSettings::save(const QString& path) const {
  const QFileInfo info(path);
  // The target folder is created first, since filePath does not create it.
  if (!QDir().mkpath(info.absolutePath()))
    throw StorageError(QStringLiteral("Cannot create folder ") + info.absolutePath());
  // Owner-only from the first byte: the temporary file is restricted before it is written.
  writeFileAtomically(path, toJson(), {}, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace oskro
