#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace oskro {

// A password kept as a salted PBKDF2-HMAC-SHA256 digest, never as the password itself.
struct PasswordHash {
  static constexpr int kDefaultIterations = 600000;
  static constexpr int kMinIterations = 1000;
  static constexpr int kMaxIterations = 10000000;
  static constexpr int kSaltBytes = 16;
  static constexpr int kHashBytes = 32;

  int iterations = kDefaultIterations;
  QByteArray salt;
  QByteArray hash;

  // A new random salt and the digest of the password exactly as given. Slow by design:
  // call it away from the event loop.
  static PasswordHash create(const QString& password, int iterations = kDefaultIterations);
  // True when the password (as given) gives this digest; compares in constant time.
  // Slow by design: call it away from the event loop.
  bool matches(const QString& password) const;

  bool operator==(const PasswordHash&) const = default;
};

// Equality of two byte strings in time that depends on their lengths only.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// The settings of one installation: the accepted login, the firmware server's host and the
// update host. One JSON file, written by the setup helper and only read by the application:
//
//   <application support>/Zelvo Oskro/installation.json
//   {
//     "version": 1,
//     "username": "engineer",
//     "password": {"algorithm": "pbkdf2-sha256", "iterations": 600000,
//                  "salt": "<base64>", "hash": "<base64>"},
//     "firmwareServerHost": "firmware.example.net",
//     "updateHost": "https://updates.example.net"
//   }
struct InstallationSettings {
  QString username;
  PasswordHash password;
  QString firmwareServerHost;
  QString updateHost;

  static QString fileName() { return QStringLiteral("installation.json"); }
  // The file's place (its folder is not created here).
  static QString filePath();

  // Reads the settings from the bytes of the file; nothing, with the reason in `error`, when
  // they are not a complete, valid settings document.
  static std::optional<InstallationSettings> parse(const QByteArray& bytes, QString* error = nullptr);
  QByteArray toJson() const;

  // The installation's settings, or nothing when the file is missing or invalid.
  static std::optional<InstallationSettings> load(QString* error = nullptr);
  // Replaces the file atomically, readable by its owner only. Throws StorageError.
  void save(const QString& path = filePath()) const;

  bool operator==(const InstallationSettings&) const = default;
};

}  // namespace oskro
