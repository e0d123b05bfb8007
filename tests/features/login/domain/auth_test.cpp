/*
 * Tests password hashing, the installation settings file and AuthController's login flow, all
 * inside a temporary folder tree. Each fixture test points the standard folders at a fresh
 * temporary directory, clears the key-value store and the auth store, and roots the store at the
 * "hive_boot" path. install() writes an installation settings file holding a salted hash.
 * AuthController::create() then reads the remembered state from the "auth_state_v1" box, and
 * login() checks credentials against the settings and writes the outcome back to that box.
 * TearDown undoes the setup in reverse, so no state reaches the next test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "core/platform/standard_folders.h"
#include "core/storage/kv_store.h"
#include "core/storage/storage_error.h"
#include "core/storage/storage_paths.h"
#include "features/login/data/auth_store.h"
#include "features/login/data/installation_settings.h"
#include "features/login/domain/auth_controller.h"
#include "support/await_sync.h"

namespace oskro {
namespace {

using test::awaitSync;

class AuthTest : public ::testing::Test {
 protected:
  // The standard folders are set first because getPersistentStoragePath resolves against them.
  // Both stores are reset before the new root is set.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform::setStandardFolders(std::make_shared<platform::RootedStandardFolders>(dir.path()));
    KvStore::reset();
    AuthStore::resetForTests();
    KvStore::setRoot(getPersistentStoragePath("hive_boot"));
  }
  // Reverses SetUp. The stores are cleared before the folders are unset, because their files lie
  // under the temporary directory that goes away with the fixture.
  void TearDown() override {
    AuthStore::resetForTests();
    KvStore::reset();
    platform::setStandardFolders(nullptr);
  }
  // Installs "engineer" / " s3cret " (blanks belong to the password).
  void install(const QString& user = "engineer", const QString& password = " s3cret ") {
    InstallationSettings settings;
    settings.username = user;
    // The hash uses the lowest iteration count the type defines, which keeps tests fast. Only the
    // hash goes into the settings, never the plain password.
    settings.password = PasswordHash::create(password, PasswordHash::kMinIterations);
    settings.firmwareServerHost = "fw.example.net";
    settings.updateHost = "https://updates.example.net";
    settings.save();
  }
  // The box's file as the tests expect it on disk: the rooted support folder, then the "hive_boot"
  // storage folder, then the box name with a .json suffix. Tests read this file directly, or block
  // its path to make writes fail.
  QString boxFile() const { return dir.filePath("support/Zelvo Oskro/hive_boot/auth_state_v1.json"); }

  // Owns the rooted folder tree, and takes every file a test wrote with it when the fixture ends.
  QTemporaryDir dir;
};

// Two hashes of the same password get different salts and so different digests, yet each matches
// only that exact string. Another case, a trailing blank, a missing blank and the empty string all
// fail. constantTimeEquals is checked for both differing content and differing length.
TEST(PasswordHash, SaltedDigestMatchesOnlyTheExactPassword) {
  const PasswordHash a = PasswordHash::create("Pa ss", PasswordHash::kMinIterations);
  const PasswordHash b = PasswordHash::create("Pa ss", PasswordHash::kMinIterations);
  EXPECT_EQ(a.salt.size(), PasswordHash::kSaltBytes);
  EXPECT_EQ(a.hash.size(), PasswordHash::kHashBytes);
  EXPECT_NE(a.salt, b.salt);
  EXPECT_NE(a.hash, b.hash);
  EXPECT_TRUE(a.matches("Pa ss"));
  for (const char* wrong : {"pa ss", "Pa ss ", "Pass", ""}) EXPECT_FALSE(a.matches(wrong)) << wrong;
  EXPECT_TRUE(constantTimeEquals("abc", "abc"));
  EXPECT_FALSE(constantTimeEquals("abc", "abd"));
  EXPECT_FALSE(constantTimeEquals("abc", "abcd"));
}

TEST(InstallationSettingsFile, RoundTripsAndRejectsIncompleteDocuments) {
  InstallationSettings settings;
  settings.username = "engineer";
  settings.password = PasswordHash::create("x", PasswordHash::kMinIterations);
  settings.firmwareServerHost = "fw";
  settings.updateHost = "https://u";
  const QByteArray json = settings.toJson();
  // The serialized document must not hold the plain password as a JSON string.
  EXPECT_FALSE(json.contains("\"x\""));
  EXPECT_EQ(InstallationSettings::parse(json), settings);

  const QByteArray salt = QByteArray(16, 's').toBase64();
  const QByteArray hash = QByteArray(32, 'h').toBase64();
  // Builds a document as raw text so each bad case changes a single field. Arguments are spliced
  // in unquoted, so the user argument carries its own quotes, and numbers stay bare.
  auto doc = [&](const QByteArray& version, const QByteArray& user, const QByteArray& iterations,
                 const QByteArray& s, const QByteArray& h, const QByteArray& algorithm = "pbkdf2-sha256") {
    return "{\"version\":" + version + ",\"username\":" + user + ",\"password\":{\"algorithm\":\"" + algorithm +
           "\",\"iterations\":" + iterations + ",\"salt\":\"" + s + "\",\"hash\":\"" + h + "\"}}";
  };
  // The baseline is version 1, a non-blank user, 1000 iterations, a 16-byte salt and a 32-byte
  // hash. It parses, so each case below fails only for the one field it changes.
  EXPECT_TRUE(InstallationSettings::parse(doc("1", "\"u\"", "1000", salt, hash)));
  struct Bad {
    const char* why;
    QByteArray bytes;
  };
  // Every rejection must also fill the error text. The cases cover malformed JSON, a non-object
  // root, an unknown version, a user that is blank or not a string, 999 iterations (just under the
  // accepted 1000), a count far too large, a salt or hash of the wrong length, undecodable base64,
  // and an algorithm other than pbkdf2-sha256.
  for (const Bad& bad : {Bad{"not json", "{"}, Bad{"array", "[]"}, Bad{"version", doc("2", "\"u\"", "1000", salt, hash)},
                         Bad{"blank user", doc("1", "\"  \"", "1000", salt, hash)},
                         Bad{"user not text", doc("1", "7", "1000", salt, hash)},
                         Bad{"few iterations", doc("1", "\"u\"", "999", salt, hash)},
                         Bad{"huge iterations", doc("1", "\"u\"", "99999999999", salt, hash)},
                         Bad{"short salt", doc("1", "\"u\"", "1000", "c2FsdA==", hash)},
                         Bad{"bad base64", doc("1", "\"u\"", "1000", salt, "!!!")},
                         Bad{"short hash", doc("1", "\"u\"", "1000", salt, "aGFzaA==")},
                         Bad{"plain password", doc("1", "\"u\"", "1000", salt, hash, "plain")}}) {
    QString error;
    EXPECT_FALSE(InstallationSettings::parse(bad.bytes, &error)) << bad.why;
    EXPECT_FALSE(error.isEmpty()) << bad.why;
  }
}

TEST_F(AuthTest, LoginTrimsTheUserNameButNotThePasswordAndIsStored) {
  install();
  // With an empty box, the controller starts logged out with no remembered user.
  auto auth = awaitSync(AuthController::create());
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_FALSE(auth->username());

  QSignalSpy changed(auth.get(), &AuthController::changed);
  // The password lacks its surrounding blanks, so it fails: only the user name is trimmed.
  EXPECT_FALSE(awaitSync(auth->login("  engineer ", "s3cret")));
  EXPECT_EQ(auth->errorMessage(), QString("Invalid username or password."));
  EXPECT_FALSE(auth->busy());
  EXPECT_FALSE(awaitSync(auth->login("Engineer", " s3cret ")));  // case matters
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_FALSE(awaitSync(AuthStore::isLoggedIn()));

  // The leading blanks and trailing tab around the user name are trimmed away, while the password
  // keeps its blanks.
  EXPECT_TRUE(awaitSync(auth->login("  engineer\t", " s3cret ")));
  EXPECT_TRUE(auth->isLoggedIn());
  EXPECT_FALSE(auth->busy());
  EXPECT_FALSE(auth->errorMessage());
  EXPECT_EQ(auth->username(), QString("engineer"));
  // Three attempts each emit twice, once when busy turns on and once with the result, so 3 × 2 =
  // 6.
  EXPECT_EQ(changed.count(), 6);  // busy, then the result, for each attempt

  // The state is in the box under "hive_boot" and survives a restart.
  QFile file(boxFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Compared as parsed values, so key order and whitespace in the file do not matter.
  EXPECT_EQ(KvValue::parse(file.readAll().toStdString()), KvValue::parse(R"({"is_logged_in":true,"username":"engineer"})"));
  AuthStore::resetForTests();
  KvStore::reset();
  // Simulates a restart with a different default root. The box is opened explicitly at the
  // "hive_boot" path, so the logged-in state can only come from that folder.
  KvStore::setRoot(getPersistentStoragePath("hive_settings"));
  KvStore::openBox("auth_state_v1", getPersistentStoragePath("hive_boot"));
  auto again = awaitSync(AuthController::create());
  EXPECT_TRUE(again->isLoggedIn());
  EXPECT_EQ(again->username(), QString("engineer"));
}

// The settings hold the password's hash: a save leaves them readable by their owner only,
// also when it replaces a file anyone could read.
TEST(InstallationSettingsFile, SavedForItsOwnerOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("settings/installation.json");
  QDir().mkpath(dir.filePath("settings"));
  QFile wide(path);
  ASSERT_TRUE(wide.open(QIODevice::WriteOnly));
  wide.write("{}");
  wide.close();
  // Makes the existing file readable by group and others before the save replaces it.
  ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther));
  InstallationSettings settings;
  settings.username = "engineer";
  settings.password = PasswordHash::create("x", PasswordHash::kMinIterations);
  settings.save(path);
  // The user bits are masked out because Qt reports them alongside the owner bits for the current
  // user. What remains must be owner read and write only.
  EXPECT_EQ(QFile::permissions(path) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  // No .tmp file may be left beside the target after the save.
  EXPECT_FALSE(QFile::exists(path + ".tmp"));
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(InstallationSettings::parse(saved.readAll()), settings);
}

TEST_F(AuthTest, NoInstallationSettingsAcceptsNoLogin) {
  auto auth = awaitSync(AuthController::create());
  // With no settings file, every login fails with the same message, including empty credentials
  // and a common default pair.
  for (const auto& [user, password] : std::vector<std::pair<QString, QString>>{{"", ""}, {"admin", "admin"}}) {
    EXPECT_FALSE(awaitSync(auth->login(user, password)));
    EXPECT_EQ(auth->errorMessage(), QString("Invalid username or password."));
  }
  // A settings file that is not valid counts as none.
  QDir().mkpath(dir.filePath("support/Zelvo Oskro"));
  QFile file(InstallationSettings::filePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The password is a plain string rather than a hash object, so the file is rejected and the
  // login still fails.
  file.write(R"({"version":1,"username":"admin","password":"admin"})");
  file.close();
  EXPECT_FALSE(awaitSync(auth->login("admin", "admin")));
}

TEST_F(AuthTest, RememberedUserWithoutStoredLoginAndClearError) {
  // A box holding only a user name, with no is_logged_in key, yields a remembered user who is not
  // logged in.
  KvStore::openBox("auth_state_v1")->put("username", "ana");
  auto auth = awaitSync(AuthController::create());
  EXPECT_FALSE(auth->isLoggedIn());
  EXPECT_EQ(auth->username(), QString("ana"));

  QSignalSpy changed(auth.get(), &AuthController::changed);
  // clearError emits only when there is an error to clear. It is silent here, and fires once after
  // the failed login below.
  auth->clearError();
  EXPECT_EQ(changed.count(), 0);
  EXPECT_FALSE(awaitSync(auth->login("ana", "x")));
  changed.clear();
  auth->clearError();
  EXPECT_EQ(changed.count(), 1);
  EXPECT_FALSE(auth->errorMessage());
}

TEST_F(AuthTest, ALoginThatCannotBeStoredFailsVisiblyAndIsNotBusy) {
  install();
  auto auth = awaitSync(AuthController::create());
  // A folder in the way of the box's file: the new state cannot be written.
  ASSERT_TRUE(QDir().mkpath(boxFile() + "/in-the-way"));
  EXPECT_FALSE(awaitSync(auth->login("engineer", " s3cret ")));
  // Removed right away so that the retry at the end can write the box.
  ASSERT_TRUE(QDir(boxFile()).removeRecursively());
  EXPECT_FALSE(auth->busy());
  EXPECT_FALSE(auth->isLoggedIn());
  ASSERT_TRUE(auth->errorMessage());
  // A storage failure surfaces with an "Exception: " prefix instead of the invalid-credentials
  // text.
  EXPECT_TRUE(auth->errorMessage()->startsWith("Exception: ")) << auth->errorMessage()->toStdString();
  // Once the folder is writable again the same login goes through.
  EXPECT_TRUE(awaitSync(auth->login("engineer", " s3cret ")));
}

TEST_F(AuthTest, StartFailsWhenTheBoxCannotBeOpened) {
  QDir().mkpath(QFileInfo(boxFile()).absolutePath());
  QFile file(boxFile());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // A box file that is not valid JSON makes create() throw StorageError rather than start logged
  // out.
  file.write("not json");
  file.close();
  EXPECT_THROW(awaitSync(AuthController::create()), StorageError);
}

}  // namespace
}  // namespace oskro
